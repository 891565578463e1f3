/*
 * Presents a run of bits in a register as a number starting at bit 0. The constructors work out
 * the masks once, and later accesses combine them with a fresh read of the register. Bit numbers
 * count from the field's lowest bit, not the register's.
 */
#include "instrument/registers/RegisterBitGroup.h"

#include "instrument/registers/BitManipulator.h"

namespace Tolvex {

// Shift 8 and width 4 give the mask 0xF and the clear mask 0xFFFFF0FF.
RegisterBitGroup::RegisterBitGroup(Register* reg, std::int32_t shift, std::int32_t width)
    : register_(reg),
      shift_(shift),
      width_(width),
      mask_(Bits::Mask32(width)),
      clearMask_(~Bits::ShiftLeft32(Bits::Mask32(width), shift))
{
}

void RegisterBitGroup::Write(std::uint32_t value)
{
    // With that field, writing 0x15 over 0x1234 keeps 0x1034, adds 0x500 and stores 0x1534.
    register_->Write((register_->Read() & clearMask_) | Bits::ShiftLeft32(value & mask_, shift_));
}

std::uint32_t RegisterBitGroup::Read()
{
    return Bits::ShiftRight32(register_->Read(), shift_) & mask_;
}

bool RegisterBitGroup::IsBitSet(int bit)
{
    return (Read() & Bits::Bit32(bit)) != 0;
}

// Reads the register twice, here for the field and in Write for the bits around it. A bit from the
// width up to 31 is masked off there, leaving the field as it was.
void RegisterBitGroup::SetBit(int bit, bool value)
{
    const std::uint32_t v = Read();
    Write(value ? (v | Bits::Bit32(bit)) : (v & ~Bits::Bit32(bit)));
}

RegisterBitGroup& RegisterBitGroup::Assign(std::uint32_t value)
{
    Write(value);
    return *this;
}

ReadOnlyRegisterBitGroup::ReadOnlyRegisterBitGroup(ReadOnlyRegister* reg, std::int32_t shift,
                                                   std::int32_t width)
    : register_(reg),
      shift_(shift),
      width_(width),
      mask_(Bits::Mask32(width)),
      clearMask_(~Bits::ShiftLeft32(Bits::Mask32(width), shift))
{
}

std::uint32_t ReadOnlyRegisterBitGroup::Read()
{
    return Bits::ShiftRight32(register_->Read(), shift_) & mask_;
}

bool ReadOnlyRegisterBitGroup::IsBitSet(int bit)
{
    return (Read() & Bits::Bit32(bit)) != 0;
}

} // namespace Tolvex
