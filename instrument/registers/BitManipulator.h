// Bit and bit-field operations on a 32-bit or 64-bit value that is read and
// written whole. The value may live in memory, in a hardware word or in an
// instrument register behind a SCPI command; every operation reads it anew.
//
// Shifts and widths outside the value's width never reach the C++ shift
// operator: a shift of 32 or more (64 for the wide interface) moves every bit
// out, a width of 32 or more selects the whole value, a width of 0 or less
// selects nothing. Bit numbers are taken modulo the width (bit 33 is bit 1).
#pragma once

#include <cstdint>

namespace Tolvex {

namespace Bits {

constexpr std::uint32_t Mask32(int width)
{
    return width <= 0 ? 0u : width >= 32 ? ~0u : (std::uint32_t{1} << width) - 1u;
}
constexpr std::uint64_t Mask64(int width)
{
    return width <= 0 ? 0u : width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1u;
}
constexpr std::uint32_t ShiftLeft32(std::uint32_t value, int shift)
{
    return shift < 0 || shift >= 32 ? 0u : value << shift;
}
constexpr std::uint32_t ShiftRight32(std::uint32_t value, int shift)
{
    return shift < 0 || shift >= 32 ? 0u : value >> shift;
}
constexpr std::uint64_t ShiftLeft64(std::uint64_t value, int shift)
{
    return shift < 0 || shift >= 64 ? 0u : value << shift;
}
constexpr std::uint64_t ShiftRight64(std::uint64_t value, int shift)
{
    return shift < 0 || shift >= 64 ? 0u : value >> shift;
}
// The single bit, bit number modulo 32 (or 64); negative numbers wrap the same way.
constexpr std::uint32_t Bit32(int bit)
{
    return std::uint32_t{1} << (static_cast<unsigned>(bit) & 31u);
}
constexpr std::uint64_t Bit64(int bit)
{
    return std::uint64_t{1} << (static_cast<unsigned>(bit) & 63u);
}

} // namespace Bits

class IBitManipulator {
public:
    virtual ~IBitManipulator() = default;

    virtual std::uint32_t Read() = 0;
    virtual void Write(std::uint32_t value) = 0;

    bool IsBitSet(int bit);
    void SetBit(int bit, bool value);
    void SetBit(int bit);
    void ClearBit(int bit);
    // Leaves the bit inverted for at least 10 microseconds before returning,
    // so that a following write is seen by hardware as a separate edge.
    void ToggleBit(int bit);
    // Two toggles 10 microseconds apart: the bit ends as it began.
    void PulseBit(int bit);
    std::uint32_t Field(int shift, int width);
    void SetField(int shift, int width, std::uint32_t value);
    void KeepBits(std::uint32_t mask);
    std::uint32_t Value();
    IBitManipulator& Assign(std::uint32_t value);
};

class MemoryBitManipulator : public IBitManipulator {
public:
    explicit MemoryBitManipulator(std::uint32_t value = 0) : value_(value) {}

    std::uint32_t Read() override { return value_; }
    void Write(std::uint32_t value) override { value_ = value; }

private:
    std::uint32_t value_;
};

// Works on a word it does not own; the word may be memory-mapped hardware.
class PtrBitManipulator : public IBitManipulator {
public:
    explicit PtrBitManipulator(volatile std::uint32_t* word) : word_(word) {}

    std::uint32_t Read() override { return *word_; }
    void Write(std::uint32_t value) override { *word_ = value; }

private:
    volatile std::uint32_t* word_;
};

class IBitManipulator64 {
public:
    virtual ~IBitManipulator64() = default;

    virtual std::uint64_t Read() = 0;
    virtual void Write(std::uint64_t value) = 0;

    bool IsBitSet(int bit);
    void SetBit(int bit, bool value);
    void SetBit(int bit);
    void ClearBit(int bit);
    void ToggleBit(int bit);
    void PulseBit(int bit);
    std::uint64_t Field(int shift, int width);
    void SetField(int shift, int width, std::uint64_t value);
    void KeepBits(std::uint64_t mask);
    std::uint64_t Value();
    IBitManipulator64& Assign(std::uint64_t value);
};

class MemoryBitManipulator64 : public IBitManipulator64 {
public:
    explicit MemoryBitManipulator64(std::uint64_t value = 0) : value_(value) {}

    std::uint64_t Read() override { return value_; }
    void Write(std::uint64_t value) override { value_ = value; }

private:
    std::uint64_t value_;
};

class PtrBitManipulator64 : public IBitManipulator64 {
public:
    explicit PtrBitManipulator64(volatile std::uint64_t* word) : word_(word) {}

    std::uint64_t Read() override { return *word_; }
    void Write(std::uint64_t value) override { *word_ = value; }

private:
    volatile std::uint64_t* word_;
};

} // namespace Tolvex
