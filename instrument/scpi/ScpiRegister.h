// An instrument enable register that can be queried and set ("*SRE",
// "*ESE", "STAT:OPER:ENABle", ...). It is an IBitManipulator, so setting one
// bit costs one query and one write. A register that says nothing (its read
// ends before a byte came) is set on 0; an answer cut short, or a query
// refused or given up, leaves the write out.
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

    // The owner's QueryValue of the header followed by "?": 0 while the owner
    // is closed, for an answer that is not whole and for one that is no integer.
    std::uint32_t Read() override;
    // Writes the header, a blank and the value as an unsigned decimal number;
    // nothing while the owner is closed.
    void Write(std::uint32_t value) override;

    const std::string& Command() const { return command_; }

protected:
    // A bit operation writes back only what it read whole, or 0 for a
    // register that said nothing: the front of a cut answer ("3" of "32")
    // would clear the bits that did not arrive.
    bool ReadForUpdate(std::uint32_t& value) override;

private:
    ScpiPort* owner_;
    std::string command_;
};

} // namespace Tolvex
