// Tolvex::SoftwareTimer: a worker thread that raises a notification once per
// period while it is enabled. The tick goes through a thunked handler, so the
// bound callback runs on the GUI thread. Construct it on the GUI thread.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/threads/Mutex.h"
#include "foundation/threads/Thread.h"

#include <atomic>
#include <cstdint>

namespace Tolvex {

class SoftwareTimer : public Thread {
public:
    // With skipFirst, the first period that elapses while enabled raises
    // nothing. The timer is disabled, with a period of 1000 ms, and its
    // thread runs.
    explicit SoftwareTimer(bool skipFirst);
    ~SoftwareTimer() override;

    // Milliseconds; takes effect at the next wait. Periods below 1 ms wait
    // 1 ms.
    void SetPeriod(int milliseconds);
    int Period() const;
    // A disabled timer looks at the flag every millisecond, so it ticks one
    // period after the first wait that follows enabling.
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // How far the loop has gone, so that a caller can wait for it instead of
    // for a time: the waits that ran their full time (the 1 ms polls while
    // disabled included), and of those the periods that elapsed while enabled
    // (the skipped first one included). Each is counted before anything is
    // raised for it.
    std::uint64_t ElapsedWaits() const { return elapsedWaits_.load(); }
    std::uint64_t ElapsedPeriods() const { return elapsedPeriods_.load(); }

    Sylvarn::ThunkedEventHandler<Sylvarn::NotifyEvent> tick;

protected:
    void Execute() override;

private:
    std::atomic<int> period_{1000};
    std::atomic<bool> enabled_{false};
    std::atomic<std::uint64_t> elapsedWaits_{0};
    std::atomic<std::uint64_t> elapsedPeriods_{0};
    mutable Mutex lock_;
    bool skipNext_; // timer thread only
};

} // namespace Tolvex
