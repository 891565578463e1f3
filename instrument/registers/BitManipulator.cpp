#include "instrument/registers/BitManipulator.h"

#include "foundation/threads/Thread.h"

namespace Tolvex {

namespace {
// Long enough for the slowest register logic we drive to latch an edge.
constexpr int ToggleSettleMicroseconds = 10;
} // namespace

bool IBitManipulator::IsBitSet(int bit)
{
    return (Read() & Bits::Bit32(bit)) != 0;
}

void IBitManipulator::SetBit(int bit, bool value)
{
    std::uint32_t v = Read();
    v = value ? (v | Bits::Bit32(bit)) : (v & ~Bits::Bit32(bit));
    Write(v);
}

void IBitManipulator::SetBit(int bit)
{
    SetBit(bit, true);
}

void IBitManipulator::ClearBit(int bit)
{
    SetBit(bit, false);
}

void IBitManipulator::ToggleBit(int bit)
{
    SetBit(bit, !IsBitSet(bit));
    Thread::Delay(ToggleSettleMicroseconds);
}

void IBitManipulator::PulseBit(int bit)
{
    ToggleBit(bit);
    ToggleBit(bit);
}

std::uint32_t IBitManipulator::Field(int shift, int width)
{
    return Bits::ShiftRight32(Read(), shift) & Bits::Mask32(width);
}

void IBitManipulator::SetField(int shift, int width, std::uint32_t value)
{
    const std::uint32_t m = Bits::Mask32(width);
    Write(Bits::ShiftLeft32(value & m, shift) | (Read() & ~Bits::ShiftLeft32(m, shift)));
}

void IBitManipulator::KeepBits(std::uint32_t mask)
{
    Write(Read() & mask);
}

std::uint32_t IBitManipulator::Value()
{
    return Read();
}

IBitManipulator& IBitManipulator::Assign(std::uint32_t value)
{
    Write(value);
    return *this;
}

bool IBitManipulator64::IsBitSet(int bit)
{
    return (Read() & Bits::Bit64(bit)) != 0;
}

void IBitManipulator64::SetBit(int bit, bool value)
{
    std::uint64_t v = Read();
    v = value ? (v | Bits::Bit64(bit)) : (v & ~Bits::Bit64(bit));
    Write(v);
}

void IBitManipulator64::SetBit(int bit)
{
    SetBit(bit, true);
}

void IBitManipulator64::ClearBit(int bit)
{
    SetBit(bit, false);
}

void IBitManipulator64::ToggleBit(int bit)
{
    SetBit(bit, !IsBitSet(bit));
    Thread::Delay(ToggleSettleMicroseconds);
}

void IBitManipulator64::PulseBit(int bit)
{
    ToggleBit(bit);
    ToggleBit(bit);
}

std::uint64_t IBitManipulator64::Field(int shift, int width)
{
    return Bits::ShiftRight64(Read(), shift) & Bits::Mask64(width);
}

void IBitManipulator64::SetField(int shift, int width, std::uint64_t value)
{
    const std::uint64_t m = Bits::Mask64(width);
    Write(Bits::ShiftLeft64(value & m, shift) | (Read() & ~Bits::ShiftLeft64(m, shift)));
}

void IBitManipulator64::KeepBits(std::uint64_t mask)
{
    Write(Read() & mask);
}

std::uint64_t IBitManipulator64::Value()
{
    return Read();
}

IBitManipulator64& IBitManipulator64::Assign(std::uint64_t value)
{
    Write(value);
    return *this;
}

} // namespace Tolvex
