// Tolvex::Exception: the exception class of the framework's own code. Every
// construction (copies included) writes the message to the diagnostic trace.
#pragma once

#include "foundation/diagnostics/Trace.h"

#include <exception>
#include <string>

namespace Tolvex {

class Exception : public virtual std::exception {
public:
    Exception();
    // The pointer must not be null.
    explicit Exception(const char* message);
    explicit Exception(const std::string& message);
    Exception(const Exception& other);
    // Takes the message only; assignment traces nothing.
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const char* what() const noexcept override;

private:
    void TraceMessage();

    std::string message_;
    Trace trace_{true, 5};
};

} // namespace Tolvex
