// A field of adjacent bits of a register, read and written as a number.
// A width of 32 covers the whole register.
#pragma once

#include "instrument/registers/Register.h"

#include <cstdint>

namespace Tolvex {

class RegisterBitGroup {
public:
    // The register is not owned and must outlive the group.
    RegisterBitGroup(Register* reg, std::int32_t shift, std::int32_t width);
    virtual ~RegisterBitGroup() = default;

    // Bits of the value beyond the width are dropped; the register's other bits stay.
    virtual void Write(std::uint32_t value);
    virtual std::uint32_t Read();

    bool IsBitSet(int bit);
    std::uint32_t Value() { return Read(); }
    void SetBit(int bit, bool value);
    RegisterBitGroup& Assign(std::uint32_t value);

    std::int32_t Shift() const { return shift_; }
    std::int32_t Width() const { return width_; }
    std::uint32_t Mask() const { return mask_; }
    std::uint32_t ClearMask() const { return clearMask_; }

private:
    Register* register_;
    std::int32_t shift_;
    std::int32_t width_;
    std::uint32_t mask_;
    std::uint32_t clearMask_;
};

class ReadOnlyRegisterBitGroup {
public:
    ReadOnlyRegisterBitGroup(ReadOnlyRegister* reg, std::int32_t shift, std::int32_t width);
    virtual ~ReadOnlyRegisterBitGroup() = default;

    virtual std::uint32_t Read();

    bool IsBitSet(int bit);
    std::uint32_t Value() { return Read(); }

    std::int32_t Shift() const { return shift_; }
    std::int32_t Width() const { return width_; }
    std::uint32_t Mask() const { return mask_; }
    std::uint32_t ClearMask() const { return clearMask_; }

private:
    ReadOnlyRegister* register_;
    std::int32_t shift_;
    std::int32_t width_;
    std::uint32_t mask_;
    std::uint32_t clearMask_;
};

} // namespace Tolvex
