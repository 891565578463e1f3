/*
 * Builds bit and field operations out of the whole-word Read and Write that a derived class
 * supplies. An operation that changes part of the word gets it through ReadForUpdate, alters a
 * local copy and writes the whole copy back; a false return ends it with nothing written. Assign
 * writes without reading. The read and the write are separate steps, so callers sharing a word
 * must keep others out between them.
 */
#include "instrument/registers/BitManipulator.h"

#include "foundation/threads/Thread.h"

namespace Tolvex {

namespace {
// Long enough for the slowest register logic we drive to latch an edge.
constexpr int ToggleSettleMicroseconds = 10;
} // namespace

template <class Word>
bool BasicBitManipulator<Word>::IsBitSet(int bit)
{
    return (Read() & Bits::Bit<Word>(bit)) != 0;
}

template <class Word>
bool BasicBitManipulator<Word>::ReadForUpdate(Word& value)
{
    value = Read();
    return true;
}

template <class Word>
bool BasicBitManipulator<Word>::UpdateBit(int bit, bool value)
{
    Word v{};
    if (!ReadForUpdate(v))
        return false;
    Write(value ? (v | Bits::Bit<Word>(bit)) : (v & ~Bits::Bit<Word>(bit)));
    return true;
}

template <class Word>
void BasicBitManipulator<Word>::SetBit(int bit, bool value)
{
    UpdateBit(bit, value);
}

template <class Word>
void BasicBitManipulator<Word>::SetBit(int bit)
{
    SetBit(bit, true);
}

template <class Word>
void BasicBitManipulator<Word>::ClearBit(int bit)
{
    SetBit(bit, false);
}

template <class Word>
bool BasicBitManipulator<Word>::Toggle(int bit)
{
    // Read twice, as SetBit(bit, !IsBitSet(bit)) would; either read may veto.
    Word v{};
    // With bit 3 of 0x08, the first read finds the bit set, so UpdateBit is asked to clear it,
    // reads again and writes 0x00.
    if (!ReadForUpdate(v) || !UpdateBit(bit, (v & Bits::Bit<Word>(bit)) == 0))
        return false;
    Thread::Delay(ToggleSettleMicroseconds);
    return true;
}

template <class Word>
void BasicBitManipulator<Word>::ToggleBit(int bit)
{
    Toggle(bit);
}

template <class Word>
void BasicBitManipulator<Word>::PulseBit(int bit)
{
    // A first toggle that wrote nothing leaves the second none to undo.
    if (Toggle(bit))
        Toggle(bit);
}

template <class Word>
Word BasicBitManipulator<Word>::Field(int shift, int width)
{
    // Shifting first puts the field at bit 0, where the mask fits: 0xABCD with shift 8 and width 4
    // gives 0xB.
    return Bits::ShiftRight(Read(), shift) & Bits::Mask<Word>(width);
}

template <class Word>
void BasicBitManipulator<Word>::SetField(int shift, int width, Word value)
{
    const Word m = Bits::Mask<Word>(width);
    Word v{};
    // Shift 4, width 4 and value 0x1A on 0xFFFF: the value is cut to 0xA, bits 4 to 7 are cleared,
    // and 0xFFAF is written.
    if (ReadForUpdate(v))
        Write(Bits::ShiftLeft<Word>(value & m, shift) | (v & ~Bits::ShiftLeft(m, shift)));
}

template <class Word>
void BasicBitManipulator<Word>::KeepBits(Word mask)
{
    Word v{};
    if (ReadForUpdate(v))
        Write(v & mask);
}

template <class Word>
Word BasicBitManipulator<Word>::Value()
{
    return Read();
}

template <class Word>
BasicBitManipulator<Word>& BasicBitManipulator<Word>::Assign(Word value)
{
    Write(value);
    return *this;
}

// The member bodies are visible only in this file, so another word type needs its own line here or
// its users fail to link.
template class BasicBitManipulator<std::uint32_t>;
template class BasicBitManipulator<std::uint64_t>;

} // namespace Tolvex
