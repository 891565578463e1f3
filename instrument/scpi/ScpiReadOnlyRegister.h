// An instrument status register that can only be queried ("*STB?",
// "STAT:QUES:EVENt?", ...). Every read is one query round trip through the
// owning connection, so a connection's override of Query is used.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvex {

class ScpiPort;

class ScpiReadOnlyRegister {
public:
    // The owner is not owned; the command is the complete query, "?" included.
    ScpiReadOnlyRegister(ScpiPort* owner, const std::string& command);
    virtual ~ScpiReadOnlyRegister() = default;
    ScpiReadOnlyRegister(const ScpiReadOnlyRegister&) = delete;
    ScpiReadOnlyRegister& operator=(const ScpiReadOnlyRegister&) = delete;

    // The owner's QueryValue of the command: 0 while the owner is closed, for
    // an answer that is not whole (cut by a time-out, or a failed read) and
    // for one that is no integer.
    std::uint32_t Read();
    bool IsBitSet(int bit);
    std::uint32_t BitField(int shift, int width);

    const std::string& Command() const { return command_; }

    // A register answer as an unsigned 32-bit value; 0 when it is no integer.
    static std::uint32_t ParseAnswer(const std::string& answer);

private:
    ScpiPort* owner_;
    std::string command_;
};

} // namespace Tolvex
