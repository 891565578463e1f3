/*
 * Runs a worker loop that waits one period, counts it and raises the tick if still enabled. The
 * setters only store values, which the loop reads on its next pass.
 */
#include "foundation/threads/SoftwareTimer.h"

namespace Tolvex {

SoftwareTimer::SoftwareTimer(bool skipFirst) : Thread("SoftwareTimer"), skipNext_(skipFirst)
{
    Start();
}

SoftwareTimer::~SoftwareTimer()
{
    // Joined here, before the members that the loop uses are destroyed.
    Stop(true);
}

void SoftwareTimer::SetPeriod(int milliseconds)
{
    MutexLock guard(lock_);
    period_ = milliseconds;
}

int SoftwareTimer::Period() const
{
    MutexLock guard(lock_);
    return period_;
}

void SoftwareTimer::SetEnabled(bool enabled)
{
    MutexLock guard(lock_);
    enabled_ = enabled;
}

bool SoftwareTimer::IsEnabled() const
{
    MutexLock guard(lock_);
    return enabled_;
}

void SoftwareTimer::Execute()
{
    while (!IsStopRequested()) {
        // A zero or negative time-out would spin or never end.
        const int period = period_ > 0 ? period_.load() : 1;
        if (Wait(enabled_ ? period : 1) != WaitTimeout)
            continue;
        ++elapsedWaits_;
        // Read again after the wait, so that disabling in mid-period drops that tick.
        if (!IsEnabled())
            continue;
        ++elapsedPeriods_;
        if (skipNext_) {
            skipNext_ = false;
            continue;
        }
        tick.Raise(Sylvarn::NotifyEvent());
    }
}

} // namespace Tolvex
