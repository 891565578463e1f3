#include "foundation/files/TimeStampLogger.h"

#include "foundation/files/FileUtils.h"

#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

namespace Tolvex {

TimeStampLoggerImpl::TimeStampLoggerImpl() : TimeStampLoggerImpl(5000, "tsLog.txt") {}

TimeStampLoggerImpl::TimeStampLoggerImpl(uint64_t maximum, const std::string& fileName)
    : fileName_(fileName), maximum_(maximum)
{
}

TimeStampLoggerImpl::~TimeStampLoggerImpl() = default;

void TimeStampLoggerImpl::Enable()
{
    enabled_ = true;
    PrintStatus();
}

void TimeStampLoggerImpl::Disable()
{
    enabled_ = false;
    PrintStatus();
}

bool TimeStampLoggerImpl::IsEnabled() const
{
    return enabled_;
}

void TimeStampLoggerImpl::Start()
{
    if (enabled_)
        stopWatch_.Start();
}

void TimeStampLoggerImpl::StampAbsolute()
{
    if (enabled_ && count_ < maximum_)
        Append(stopWatch_.Now());
}

void TimeStampLoggerImpl::StampElapsed()
{
    if (enabled_ && count_ < maximum_)
        Append(stopWatch_.Stop());
}

void TimeStampLoggerImpl::Append(double stamp)
{
    ++count_;
    stamps_.push_back(stamp);
}

void TimeStampLoggerImpl::Save()
{
    if (!enabled_)
        return;
    std::cout << "saving " << count_ << " entries into file: " << fileName_ << std::endl;

    std::ostringstream text;
    text << std::fixed << std::setprecision(6);
    for (double stamp : stamps_)
        text << stamp << '\n';
    // A crash or a full disk must not leave a half-written file behind, and
    // two processes saving the same log at once must not share a temporary file.
    if (!WriteFileAtomically(fileName_, text.str())) {
        std::cout << "error: cannot write time stamps to file: " << fileName_ << std::endl;
        return;
    }
    stamps_.clear();
    count_ = 0;
}

void TimeStampLoggerImpl::PrintStatus()
{
    if (enabled_) {
        std::cout << "Time stamp: Enable" << std::endl;
        std::cout << "Log file name: " << fileName_ << std::endl;
    } else {
        std::cout << "Time stamp: Disable" << std::endl;
    }
}

ITimeStampLogger& GetTimeStampLogger()
{
    // Both live until the end of the process; the instance is destroyed at
    // exit without saving.
    static std::mutex lock;
    static std::unique_ptr<TimeStampLoggerImpl> instance;
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance = std::make_unique<TimeStampLoggerImpl>();
    return *instance;
}

} // namespace Tolvex
