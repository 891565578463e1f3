/*
 * Keeps a host-side copy of each value: Write stores it, then calls the virtual Flush, which for
 * the multiplexed register sends selector and value as two word writes.
 */
#include "instrument/registers/ShadowRegister.h"

namespace Tolvex {

ShadowRegisterBase::ShadowRegisterBase(IAddressingSpace* space, std::int32_t index, std::uint32_t shadow)
    : Register(space, index), shadow_(shadow)
{
}

ShadowRegisterBase::ShadowRegisterBase(const std::string& name, IAddressingSpace* space, std::int32_t index,
                                       std::uint32_t shadow)
    : Register(name, space, index), shadow_(shadow)
{
}

void ShadowRegisterBase::Write(std::uint32_t value)
{
    // Flush takes no argument and works from the shadow, so storing afterwards would send the
    // previous value.
    shadow_ = value;
    Flush();
}

MultiplexedShadowRegister::MultiplexedShadowRegister(IAddressingSpace* space, std::int32_t index,
                                                     std::uint32_t shadow, std::uint32_t selector)
    : ShadowRegisterBase(space, index, shadow), selector_(selector)
{
}

MultiplexedShadowRegister::MultiplexedShadowRegister(const std::string& name, IAddressingSpace* space,
                                                     std::int32_t index, std::uint32_t shadow,
                                                     std::uint32_t selector)
    : ShadowRegisterBase(name, space, index, shadow), selector_(selector)
{
}

void MultiplexedShadowRegister::Flush()
{
    // Both writes go to the same word, so no other write to it may come between them; Commit sends
    // the value without the selector.
    WriteWord(selector_);
    WriteWord(Shadow());
}

} // namespace Tolvex
