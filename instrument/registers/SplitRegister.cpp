/*
 * Write sends the low register first, then the high one; Read shifts and ORs the two back
 * together.
 */
#include "instrument/registers/SplitRegister.h"

namespace Tolvex {

SplitRegister::SplitRegister(IAddressingSpace* space, std::int32_t lowIndex, std::int32_t highIndex)
    : low_(space, lowIndex), high_(space, highIndex)
{
}

std::uint32_t SplitRegister::Read()
{
    // Low 0x5678 and high 0x1234 give 0x12345678.
    return low_.Read() | (high_.Read() << 16);
}

void SplitRegister::Write(std::uint32_t value)
{
    low_.Write(value);
    high_.Write(value >> 16);
}

SplitRegister& SplitRegister::Assign(std::uint32_t value)
{
    Write(value);
    return *this;
}

} // namespace Tolvex
