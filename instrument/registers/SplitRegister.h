// A 32-bit value spread over two 16-bit hardware registers.
#pragma once

#include "instrument/registers/Register.h"

#include <cstdint>

namespace Tolvex {

class SplitRegister {
public:
    SplitRegister(IAddressingSpace* space, std::int32_t lowIndex, std::int32_t highIndex);
    virtual ~SplitRegister() = default;

    virtual std::uint32_t Read();
    // The low register gets the whole value: its hardware keeps the low 16 bits.
    virtual void Write(std::uint32_t value);

    std::uint32_t Value() { return Read(); }
    SplitRegister& Assign(std::uint32_t value);

protected:
    Register& Low() { return low_; }
    Register& High() { return high_; }

private:
    Register low_;
    Register high_;
};

} // namespace Tolvex
