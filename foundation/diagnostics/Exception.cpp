#include "foundation/diagnostics/Exception.h"

namespace Tolvex {

Exception::Exception() : message_("Unknown exception")
{
    TraceMessage();
}

Exception::Exception(const char* message) : message_(message)
{
    TraceMessage();
}

Exception::Exception(const std::string& message) : message_(message)
{
    TraceMessage();
}

Exception::Exception(const Exception& other) : std::exception(other), message_(other.message_)
{
    TraceMessage();
}

Exception& Exception::operator=(const Exception& other)
{
    message_ = other.message_;
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return message_.c_str();
}

void Exception::TraceMessage()
{
    // Built from the C string, so a message with an embedded NUL is traced up
    // to it, as what() returns it.
    trace_.Write(std::string(message_.c_str()));
}

} // namespace Tolvex
