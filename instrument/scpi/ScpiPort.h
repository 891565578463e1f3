// Tolvex::ScpiPort: what a status register needs of the connection it
// belongs to. The connection (ScpiBase) implements it; the registers call
// through it, so a driver's override of Query or Write serves them too.
#pragma once

#include <string>

namespace Tolvex {

class ScpiPort {
public:
    virtual std::string Query(const std::string& command, bool raw) = 0;
    // Query for a value: the answer when whole, else an empty text (see
    // ScpiBase::QueryValue), through the connection's Query.
    virtual std::string QueryValue(const std::string& command) = 0;
    // Whether the calling thread's last answer from this connection is whole.
    virtual bool LastAnswerWhole() const = 0;
    // Whether it was no answer at all: a time-out or an error before any byte.
    virtual bool LastAnswerSilent() const = 0;
    virtual void Write(const std::string& command) = 0;

protected:
    // Not deleted through this interface: the connection owns its registers.
    ~ScpiPort() = default;
};

} // namespace Tolvex
