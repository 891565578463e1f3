/*
 * Sends short diagnostic texts to the debugger output when the writer is enabled and its current
 * level does not exceed the process-wide threshold. The Write overloads build a line and end in
 * Output, which makes the deciding check and adds the prefix. The current level is the top of a
 * locked stack, or the constructor's level when the stack is empty. POCO's root logger is a
 * separate path: its level and file channel are set here, but no trace text goes through it.
 */
#include "foundation/diagnostics/Trace.h"

#include "foundation/files/CommandLineArguments.h"
#include "platform/os/Os.h"

#include <Poco/AutoPtr.h>
#include <Poco/FileChannel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Path.h>

#include <iomanip>

namespace Tolvex {

namespace {

std::atomic<uint32_t> globalLevel{0};

} // namespace

void SetGlobalTraceLevel(int level)
{
    globalLevel.store(static_cast<uint32_t>(level), std::memory_order_relaxed);
}

uint32_t GlobalTraceLevel()
{
    return globalLevel.load(std::memory_order_relaxed);
}

void WriteDebugMessage(const Poco::Message& message)
{
    Platform::OutputDebugString(message.getText());
}

std::string TraceLogFilePath(const std::string& directory)
{
    if (directory.empty())
        return "log.txt";
    Poco::Path path(directory);
    // Turns the last component into a directory; without this, "/opt/app" would give
    // "/opt/log.txt" instead of "/opt/app/log.txt".
    path.makeDirectory();
    path.setFileName("log.txt");
    return path.toString();
}

void OpenTraceLogFile()
{
    // The AutoPtr takes over the initial reference and the logger adds its own, so the channel
    // outlives this function.
    Poco::AutoPtr<Poco::FileChannel> channel(new Poco::FileChannel(TraceLogFilePath(ExecutableDirectory())));
    Poco::Logger::root().setChannel(channel);
}

Trace::Trace(bool enabled, uint32_t level)
    : enabled_(enabled), defaultLevel_(level), rootLogger_(Poco::Logger::get(""))
{
}

Trace::~Trace() = default;

void Trace::PushLevel(uint32_t level)
{
    {
        MutexLock guard(lock_);
        levels_.push_back(level);
    }
    rootLogger_.setLevel(PriorityForLevel(level));
}

// On an empty stack nothing is removed, and the root logger gets the default level's priority. The
// guard's block ends first because Level() takes the same lock.
void Trace::PopLevel()
{
    {
        MutexLock guard(lock_);
        if (!levels_.empty())
            levels_.pop_back();
    }
    rootLogger_.setLevel(PriorityForLevel(Level()));
}

uint32_t Trace::Level() const
{
    MutexLock guard(lock_);
    return levels_.empty() ? defaultLevel_ : levels_.back();
}

// With the threshold at 5, level 5 passes and level 7 does not; at the initial 0 only level 0
// passes.
bool Trace::IsTraceable() const
{
    return GlobalTraceLevel() >= Level();
}

bool Trace::IsActive() const
{
    return enabled_ && IsTraceable();
}

int Trace::PriorityForLevel(uint32_t level)
{
    switch (level) {
    case 1:
        return Poco::Message::PRIO_CRITICAL;
    case 2:
        return Poco::Message::PRIO_WARNING;
    case 7:
        return Poco::Message::PRIO_DEBUG;
    case 10:
        return Poco::Message::PRIO_TRACE;
    default:
        return Poco::Message::PRIO_INFORMATION;
    }
}

void Trace::Output(const std::string& text)
{
    if (!IsActive())
        return;
    const std::string line = prefix_.empty() ? text : prefix_ + " | " + text;
    const auto priority = static_cast<Poco::Message::Priority>(PriorityForLevel(Level()));
    WriteDebugMessage(Poco::Message(source_, line, priority));
}

void Trace::Write(const std::string& text)
{
    Output(text);
}

void Trace::Write(const std::ostringstream& stream)
{
    Output(stream.str());
}

void Trace::Write(const std::stringstream& stream)
{
    Output(stream.str());
}

void Trace::Write(const std::string& name, const std::string& value)
{
    if (!IsActive())
        return;
    Output(name + " " + value);
}

// Without this overload a string literal would pick the bool one, since pointer to bool beats a
// conversion to std::string. Null writes the name and a trailing blank.
void Trace::Write(const std::string& name, const char* value)
{
    if (!IsActive())
        return;
    Output(name + " " + (value != nullptr ? value : ""));
}

void Trace::Write(const std::string& name, bool value)
{
    if (!IsActive())
        return;
    Output(name + (value ? " true" : " false"));
}

// Octal and hex show a negative value's bit pattern at its own width: int32_t -1 in base 16 gives
// "[0xffffffff]", in base 10 "[-1]".
template <typename T>
void Trace::WriteNumber(const std::string& name, T value, int base)
{
    if (!IsActive())
        return;
    std::ostringstream text;
    text << name;
    if (base == 8)
        text << " [0" << std::oct << value << "]";
    else if (base == 16)
        text << " [0x" << std::hex << value << "]";
    else
        text << " [" << std::dec << value << "]";
    Output(text.str());
}

void Trace::Write(const std::string& name, uint64_t value, int base)
{
    WriteNumber(name, value, base);
}

void Trace::Write(const std::string& name, int32_t value, int base)
{
    WriteNumber(name, value, base);
}

void Trace::Write(const std::string& name, int64_t value, int base)
{
    WriteNumber(name, value, base);
}

void Trace::WriteFloating(const std::string& name, double value, int precision)
{
    if (!IsActive())
        return;
    std::ostringstream text;
    text << name << " [" << std::setprecision(precision) << value << "]";
    Output(text.str());
}

// Widened to double, 0.1f is 0.10000000149...; seven digits print it as 0.1.
void Trace::Write(const std::string& name, float value)
{
    WriteFloating(name, value, 7);
}

void Trace::Write(const std::string& name, double value)
{
    WriteFloating(name, value, 14);
}

void Trace::OpenLogFile()
{
    OpenTraceLogFile();
}

ScopeTrace::ScopeTrace(const std::string& name) : name_(name)
{
    trace_.Write("+" + name_);
}

// The threshold is tested again here, so a change during the scope can leave one line of the pair
// out.
ScopeTrace::~ScopeTrace()
{
    trace_.Write("-" + name_);
}

SharedScopeTrace::SharedScopeTrace(Trace& trace, const std::string& name) : name_(name), trace_(trace)
{
    trace_.Write("+" + name_);
}

SharedScopeTrace::~SharedScopeTrace()
{
    trace_.Write("-" + name_);
}

} // namespace Tolvex
