// An instrument enable register that can be queried and set ("*SRE",
// "*ESE", "STAT:OPER:ENABle", ...). It is an IBitManipulator, so setting one
// bit costs one query and one write.
#pragma once

#include "instrument/registers/BitManipulator.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class ScpiPort;

class ScpiRegister : public IBitManipulator {
public:
    // The owner is not owned; the command is the header without "?".
    ScpiRegister(ScpiPort* owner, const std::string& command);
    ScpiRegister(const ScpiRegister&) = delete;
    ScpiRegister& operator=(const ScpiRegister&) = delete;

    // Queries the header followed by "?"; 0 while the owner is closed, on a
    // time-out and for an answer that is no integer.
    std::uint32_t Read() override;
    // Writes the header, a blank and the value as an unsigned decimal number;
    // nothing while the owner is closed.
    void Write(std::uint32_t value) override;

    const std::string& Command() const { return command_; }

private:
    ScpiPort* owner_;
    std::string command_;
};

} // namespace Tolvex
