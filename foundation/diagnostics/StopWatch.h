// Tolvex::StopWatch: intervals on the high-resolution counter, with a stack
// of start times for nested measurements and a busy-wait delay for short
// hardware delays.
#pragma once

#include <cstdint>
#include <deque>

namespace Tolvex {

class StopWatch {
public:
    // Throws Tolvex::Exception "Performance timer unavailable!" when the
    // counter frequency reads as 0.
    StopWatch();
    StopWatch(const StopWatch& other) = default;
    // Queries the frequency again; the own start times stay.
    StopWatch& operator=(const StopWatch& other);
    virtual ~StopWatch();

    double Now() const;
    void Start();
    // Seconds since the most recent Start, which is consumed; 0 when none.
    double Stop();
    // As Stop without consuming.
    double Elapsed() const;
    // Spins (never sleeps) for the given microseconds.
    void Delay(int microseconds) const;
    double TicksPerMicrosecond() const;

    // Sets frequency to 1, then to the counter frequency; throws as the
    // constructor when that is 0. Returns true.
    static bool Frequency(uint64_t& frequency);
    static double Seconds(uint64_t frequency);
    static uint64_t QueryFrequency();
    static uint64_t QueryCounter();

private:
    std::deque<double> starts_;
    uint64_t frequency_ = 1;
};

} // namespace Tolvex
