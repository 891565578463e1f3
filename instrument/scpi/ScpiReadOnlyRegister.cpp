#include "instrument/scpi/ScpiReadOnlyRegister.h"

#include "foundation/text/NumberConvert.h"
#include "instrument/registers/BitManipulator.h"
#include "instrument/scpi/ScpiPort.h"

namespace Tolvex {

std::uint32_t ScpiReadOnlyRegister::ParseAnswer(const std::string& answer)
{
    // Parsed wide so that an answer above 2^31 (a register read back after
    // writing all 32 bits) keeps its bits instead of failing to 0.
    return static_cast<std::uint32_t>(StringToInt64(answer, 0));
}

ScpiReadOnlyRegister::ScpiReadOnlyRegister(ScpiPort* owner, const std::string& command)
    : owner_(owner), command_(command)
{
}

std::uint32_t ScpiReadOnlyRegister::Read()
{
    return ParseAnswer(owner_->QueryValue(command_));
}

bool ScpiReadOnlyRegister::IsBitSet(int bit)
{
    return (Read() & Bits::Bit32(bit)) != 0;
}

std::uint32_t ScpiReadOnlyRegister::BitField(int shift, int width)
{
    return Bits::ShiftRight32(Read(), shift) & Bits::Mask32(width);
}

} // namespace Tolvex
