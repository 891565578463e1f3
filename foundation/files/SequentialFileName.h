// Numbered file names: prefix + infix + zero-padded counter + suffix, for
// example shot000.png, shot001.png, ...
#pragma once

#include <cstdint>
#include <string>

namespace Tolvex {

class SequentialFileName {
public:
    SequentialFileName(const std::string& prefix, const std::string& suffix);
    SequentialFileName(const std::string& prefix, const std::string& suffix, const std::string& infix);
    // digits is the width of the number (negative counts as 0); with wrap the
    // counter returns to 0 at 10^digits. Widths beyond what a 32-bit counter
    // reaches never wrap.
    SequentialFileName(const std::string& prefix, const std::string& suffix, const std::string& infix,
                       int digits, bool wrap);

    // A counter wider than the field is written in full.
    std::string Name() const;
    void Advance();
    void UpdateModulus();

private:
    std::uint32_t counter_ = 0;
    std::string prefix_;
    std::string suffix_;
    std::string infix_;
    int digits_ = 3;
    bool wrap_ = false;
    std::uint64_t modulus_ = 1000; // 64 bits so that widths up to 19 digits stay exact
};

} // namespace Tolvex
