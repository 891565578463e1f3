/*
 * Gives access to one word of an address space, whole or by bit. The bit operations go through the
 * virtual Read and Write, so a derived register that overrides those two keeps IsBitSet and SetBit
 * working on its own value.
 */
#include "instrument/registers/Register.h"

#include "instrument/registers/BitManipulator.h"

namespace Tolvex {

namespace {
std::string TabbedName(const std::string& name)
{
    return name.empty() ? name : "\t" + name;
}
} // namespace

MemoryCell::MemoryCell(IAddressingSpace* space, std::int32_t index) : space_(space), index_(index) {}

MemoryCell::MemoryCell(const std::string& name, IAddressingSpace* space, std::int32_t index)
    : space_(space), index_(index), name_(TabbedName(name))
{
}

std::uint32_t ReadOnlyRegister::Read()
{
    return ReadWord();
}

bool ReadOnlyRegister::IsBitSet(int bit)
{
    return (Read() & Bits::Bit32(bit)) != 0;
}

void Register::Write(std::uint32_t value)
{
    WriteWord(value);
}

void Register::SetBit(int bit, bool value)
{
    // In an invalid space this reads 0 and the write below is ignored.
    const std::uint32_t v = Read();
    Write(value ? (v | Bits::Bit32(bit)) : (v & ~Bits::Bit32(bit)));
}

Register& Register::Assign(std::uint32_t value)
{
    Write(value);
    return *this;
}

} // namespace Tolvex
