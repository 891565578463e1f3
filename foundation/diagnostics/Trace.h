// Diagnostic trace: short texts for the debugger output, filtered by each
// writer's switch and level against one process-wide threshold. Trace levels
// map to POCO message priorities; pushing or popping a level also sets the
// level of POCO's root logger.
#pragma once

#include "foundation/threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <sstream>
#include <string>

namespace Poco {
class Logger;
class Message;
} // namespace Poco

namespace Tolvex {

// The threshold starts at 0; the bit pattern is stored, so -1 admits every
// level. Read and written without ordering: a thread may see a change late.
void SetGlobalTraceLevel(int level);
uint32_t GlobalTraceLevel();

// Hands the message's text to the debugger output.
void WriteDebugMessage(const Poco::Message& message);

// Routes POCO's root logger to "log.txt" in the executable's directory (in
// the working directory when that directory is unknown). Trace texts do not
// go there, only what is logged through the root logger.
void OpenTraceLogFile();
// The log file's path for a directory ("log.txt" alone for an empty one).
std::string TraceLogFilePath(const std::string& directory);

class Trace {
public:
    Trace(bool enabled, uint32_t level);
    virtual ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    // Prefix and source are meant to be set before the writer is shared.
    void SetPrefix(const std::string& prefix) { prefix_ = prefix; }
    std::string Prefix() const { return prefix_; }
    void SetSource(const std::string& source) { source_ = source; }
    std::string Source() const { return source_; }

    void PushLevel(uint32_t level);
    void PopLevel();
    uint32_t Level() const;

    bool IsTraceable() const;
    bool IsActive() const;

    static int PriorityForLevel(uint32_t level);

    void Write(const std::string& text);
    void Write(const std::ostringstream& stream);
    void Write(const std::stringstream& stream);
    void Write(const std::string& name, const std::string& value);
    void Write(const std::string& name, const char* value);
    void Write(const std::string& name, bool value);
    // Base 8 writes "[0..]", base 16 "[0x..]" in lower case, any other base
    // decimal.
    void Write(const std::string& name, uint64_t value, int base);
    void Write(const std::string& name, int32_t value, int base);
    void Write(const std::string& name, int64_t value, int base);
    // At most 7 (float) or 14 (double) significant digits.
    void Write(const std::string& name, float value);
    void Write(const std::string& name, double value);

    void OpenLogFile();

private:
    void Output(const std::string& text);
    template <typename T>
    void WriteNumber(const std::string& name, T value, int base);
    void WriteFloating(const std::string& name, double value, int precision);

    std::atomic<bool> enabled_;
    std::string prefix_;
    const uint32_t defaultLevel_;
    mutable Mutex lock_; // the level stack only
    std::deque<uint32_t> levels_;
    std::string source_;
    Poco::Logger& rootLogger_;
};

// Writes "+name" when a scope is entered and "-name" when it is left.
class ScopeTrace {
public:
    explicit ScopeTrace(const std::string& name);
    ~ScopeTrace();
    ScopeTrace(const ScopeTrace&) = delete;
    ScopeTrace& operator=(const ScopeTrace&) = delete;

private:
    std::string name_;
    Trace trace_{true, 5};
};

// As ScopeTrace, through a writer that must outlive it.
class SharedScopeTrace {
public:
    SharedScopeTrace(Trace& trace, const std::string& name);
    ~SharedScopeTrace();
    SharedScopeTrace(const SharedScopeTrace&) = delete;
    SharedScopeTrace& operator=(const SharedScopeTrace&) = delete;

private:
    std::string name_;
    Trace& trace_;
};

} // namespace Tolvex
