// Process-wide recorder of timing points for performance measurements. Does
// nothing until enabled; status and progress go to the standard output. Meant
// to be used from one thread at a time.
#pragma once

#include "foundation/diagnostics/StopWatch.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Tolvex {

class ITimeStampLogger {
public:
    virtual ~ITimeStampLogger() = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
    virtual void StampAbsolute() = 0;
    // Writes every stamp, one per line, and empties the store.
    virtual void Save() = 0;
    virtual void Start() = 0;
    // Seconds since the most recent pending Start (consumed); 0 when none.
    virtual void StampElapsed() = 0;
    virtual void PrintStatus() = 0;
};

class TimeStampLoggerImpl : public ITimeStampLogger {
public:
    TimeStampLoggerImpl();
    TimeStampLoggerImpl(uint64_t maximum, const std::string& fileName);
    ~TimeStampLoggerImpl() override;

    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override;
    void StampAbsolute() override;
    // The file is replaced whole (WriteFileAtomically). When it can't be
    // written, an error line goes to the standard output and the stamps stay
    // stored for a later save.
    void Save() override;
    void Start() override;
    void StampElapsed() override;
    void PrintStatus() override;

private:
    void Append(double stamp);

    uint64_t count_ = 0;
    bool enabled_ = false;
    std::string fileName_;
    StopWatch stopWatch_;
    std::deque<double> stamps_;
    uint64_t maximum_;
};

// The process-wide instance, created on first use.
ITimeStampLogger& GetTimeStampLogger();

} // namespace Tolvex
