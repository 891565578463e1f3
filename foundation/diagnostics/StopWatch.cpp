/*
 * Measures time in seconds as the performance counter divided by the frequency read at
 * construction. Start times form a stack, so measurements nest: Stop ends the latest one, while
 * Elapsed reads it and leaves it running.
 */
#include "foundation/diagnostics/StopWatch.h"

#include "foundation/diagnostics/Exception.h"
#include "platform/os/Os.h"

namespace Tolvex {

StopWatch::StopWatch()
{
    Frequency(frequency_);
}

StopWatch& StopWatch::operator=(const StopWatch& other)
{
    // Only the frequency is read again; start times already on this object's stack stay, and the
    // other's are not taken.
    if (this != &other)
        Frequency(frequency_);
    return *this;
}

StopWatch::~StopWatch() = default;

double StopWatch::Now() const
{
    return Seconds(frequency_);
}

void StopWatch::Start()
{
    starts_.push_back(Now());
}

double StopWatch::Stop()
{
    if (starts_.empty())
        return 0.0;
    // Starts at 2.0 and 5.0 with stops at 6.0 and 9.0 give 1.0, then 7.0.
    const double elapsed = Now() - starts_.back();
    starts_.pop_back();
    return elapsed;
}

double StopWatch::Elapsed() const
{
    if (starts_.empty())
        return 0.0;
    return Now() - starts_.back();
}

void StopWatch::Delay(int microseconds) const
{
    // Spins on the counter without sleeping; zero or a negative count returns at once.
    const double end = Now() + static_cast<double>(microseconds) / 1000000.0;
    while (Now() < end) {
    }
}

double StopWatch::TicksPerMicrosecond() const
{
    return static_cast<double>(frequency_) / 1000000.0;
}

bool StopWatch::Frequency(uint64_t& frequency)
{
    frequency = 1;
    frequency = QueryFrequency();
    // Seconds divides by this value, so zero must not get past construction.
    if (frequency == 0)
        throw Exception("Performance timer unavailable!");
    return true;
}

double StopWatch::Seconds(uint64_t frequency)
{
    return static_cast<double>(QueryCounter()) / static_cast<double>(frequency);
}

uint64_t StopWatch::QueryFrequency()
{
    return static_cast<uint64_t>(Platform::PerformanceFrequency());
}

uint64_t StopWatch::QueryCounter()
{
    return static_cast<uint64_t>(Platform::PerformanceCounter());
}

} // namespace Tolvex
