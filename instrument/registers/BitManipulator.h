// Bit and bit-field operations on a 32-bit or 64-bit value that is read and
// written whole. The value may live in memory, in a hardware word or in an
// instrument register behind a SCPI command; every operation reads it anew.
//
// Shifts and widths outside the value's width never reach the C++ shift
// operator: a shift of 32 or more (64 for the wide interface) moves every bit
// out, a width of 32 or more selects the whole value, a width of 0 or less
// selects nothing. Bit numbers are taken modulo the width (bit 33 is bit 1).
//
// One template serves both widths; the operations are compiled once, for
// the 32-bit and the 64-bit word, in BitManipulator.cpp.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Tolvex {

namespace Bits {

template <class Word>
constexpr int Width = std::numeric_limits<Word>::digits;

template <class Word>
constexpr Word Mask(int width)
{
    static_assert(std::is_unsigned<Word>::value, "bit operations work on unsigned words");
    return width <= 0 ? Word{0} : width >= Width<Word> ? static_cast<Word>(~Word{0})
                                                       : static_cast<Word>((Word{1} << width) - 1u);
}
template <class Word>
constexpr Word ShiftLeft(Word value, int shift)
{
    return shift < 0 || shift >= Width<Word> ? Word{0} : static_cast<Word>(value << shift);
}
template <class Word>
constexpr Word ShiftRight(Word value, int shift)
{
    return shift < 0 || shift >= Width<Word> ? Word{0} : static_cast<Word>(value >> shift);
}
// The single bit, bit number modulo the width; negative numbers wrap the same way.
template <class Word>
constexpr Word Bit(int bit)
{
    return static_cast<Word>(Word{1} << (static_cast<unsigned>(bit) & static_cast<unsigned>(Width<Word> - 1)));
}

constexpr std::uint32_t Mask32(int width) { return Mask<std::uint32_t>(width); }
constexpr std::uint64_t Mask64(int width) { return Mask<std::uint64_t>(width); }
constexpr std::uint32_t ShiftLeft32(std::uint32_t value, int shift) { return ShiftLeft(value, shift); }
constexpr std::uint32_t ShiftRight32(std::uint32_t value, int shift) { return ShiftRight(value, shift); }
constexpr std::uint64_t ShiftLeft64(std::uint64_t value, int shift) { return ShiftLeft(value, shift); }
constexpr std::uint64_t ShiftRight64(std::uint64_t value, int shift) { return ShiftRight(value, shift); }
constexpr std::uint32_t Bit32(int bit) { return Bit<std::uint32_t>(bit); }
constexpr std::uint64_t Bit64(int bit) { return Bit<std::uint64_t>(bit); }

} // namespace Bits

template <class Word>
class BasicBitManipulator {
public:
    virtual ~BasicBitManipulator() = default;

    virtual Word Read() = 0;
    virtual void Write(Word value) = 0;

    bool IsBitSet(int bit);
    void SetBit(int bit, bool value);
    void SetBit(int bit);
    void ClearBit(int bit);
    // Leaves the bit inverted for at least 10 microseconds before returning,
    // so that a following write is seen by hardware as a separate edge.
    void ToggleBit(int bit);
    // Two toggles 10 microseconds apart: the bit ends as it began.
    void PulseBit(int bit);
    Word Field(int shift, int width);
    void SetField(int shift, int width, Word value);
    void KeepBits(Word mask);
    Word Value();
    BasicBitManipulator& Assign(Word value);

protected:
    // The read of a read-modify-write (SetBit, ClearBit, ToggleBit, PulseBit,
    // SetField, KeepBits): Read. False leaves the value unwritten, for a
    // register whose read can come back incomplete.
    virtual bool ReadForUpdate(Word& value);

private:
    // Each tells whether it wrote.
    bool UpdateBit(int bit, bool value);
    bool Toggle(int bit);
};

template <class Word>
class BasicMemoryBitManipulator : public BasicBitManipulator<Word> {
public:
    explicit BasicMemoryBitManipulator(Word value = 0) : value_(value) {}

    Word Read() override { return value_; }
    void Write(Word value) override { value_ = value; }

private:
    Word value_;
};

// Works on a word it does not own; the word may be memory-mapped hardware.
template <class Word>
class BasicPtrBitManipulator : public BasicBitManipulator<Word> {
public:
    explicit BasicPtrBitManipulator(volatile Word* word) : word_(word) {}

    Word Read() override { return *word_; }
    void Write(Word value) override { *word_ = value; }

private:
    volatile Word* word_;
};

extern template class BasicBitManipulator<std::uint32_t>;
extern template class BasicBitManipulator<std::uint64_t>;

using IBitManipulator = BasicBitManipulator<std::uint32_t>;
using MemoryBitManipulator = BasicMemoryBitManipulator<std::uint32_t>;
using PtrBitManipulator = BasicPtrBitManipulator<std::uint32_t>;

using IBitManipulator64 = BasicBitManipulator<std::uint64_t>;
using MemoryBitManipulator64 = BasicMemoryBitManipulator<std::uint64_t>;
using PtrBitManipulator64 = BasicPtrBitManipulator<std::uint64_t>;

} // namespace Tolvex
