// References to one bit of a register, usable like a bool.
#pragma once

#include "instrument/registers/Register.h"

#include <cstdint>

namespace Tolvex {

class RegisterBit {
public:
    // The register is not owned and must outlive the reference.
    RegisterBit(Register* reg, std::int32_t bit) : register_(reg), bit_(bit) {}
    // A copy refers to the same bit.
    RegisterBit(const RegisterBit&) = default;
    // Assignment between references writes: bitA = bitB sets bitA's bit to
    // bitB's value, as assignment between the bools they stand for would. It
    // never makes bitA refer to another register.
    RegisterBit& operator=(const RegisterBit& other)
    {
        Assign(other.IsSet());
        return *this;
    }

    bool IsSet() const { return register_->IsBitSet(bit_); }
    explicit operator bool() const { return IsSet(); }
    void Set() { register_->SetBit(bit_, true); }
    void Clear() { register_->SetBit(bit_, false); }
    void Toggle() { register_->SetBit(bit_, !IsSet()); }
    void Pulse()
    {
        Toggle();
        Toggle();
    }
    void Assign(bool value) { register_->SetBit(bit_, value); }
    RegisterBit& operator=(bool value)
    {
        Assign(value);
        return *this;
    }

private:
    Register* register_;
    std::int32_t bit_;
};

class ReadOnlyRegisterBit {
public:
    ReadOnlyRegisterBit(ReadOnlyRegister* reg, std::int32_t bit) : register_(reg), bit_(bit) {}

    bool IsSet() const { return register_->IsBitSet(bit_); }
    explicit operator bool() const { return IsSet(); }

private:
    ReadOnlyRegister* register_;
    std::int32_t bit_;
};

} // namespace Tolvex
