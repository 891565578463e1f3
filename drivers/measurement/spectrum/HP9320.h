// Tolvex::HP9320: the N9320B, which speaks the N9010A's commands but does not
// ask for service: the end of a segment's sweep is found by polling the
// status byte on a software timer every 200 ms, on the timer's own thread,
// while a sweep is awaited. 461 points per trace.
//
// The timer thread and the caller's thread share the acquisition state,
// which the acquisition's lock guards; every step holds the instrument mutex
// across its commands and queries, and the completed trace is raised with
// neither lock held, so that no lock is held while the GUI thread is waited
// for. AcquireTrace switches the timer off before it resets the state, and
// Close before it ends the acquisition; the destructor stops the timer
// thread before anything else of the driver goes.
#pragma once

#include "drivers/measurement/spectrum/HP9010.h"
#include "foundation/threads/SoftwareTimer.h"

namespace Tolvex {

class HP9320 : public HP9010 {
public:
    static constexpr int kPollPeriodMs = 200;

    // Construct on the GUI thread; the timer thread starts, idle.
    HP9320();
    ~HP9320() override;

    // Stops the polling and ends an acquisition under way, without an
    // event, then closes the session.
    void Close() override;
    std::int32_t TracePoints() override;
    void AcquireTrace(std::int32_t trace, std::uint64_t segments) override;
    // Arms the operation-complete bit into bit 5 of the status byte, starts
    // one sweep and polls for its end.
    void StartSweep(std::int32_t trace) override;

protected:
    // Test hook: the polling timer, whose progress a test waits on.
    const SoftwareTimer& PollTimerForTest() const { return timer_; }

private:
    // On the timer thread.
    void OnTimerTick(Sylvarn::NotifyEvent& event);

    SoftwareTimer timer_{false};
};

} // namespace Tolvex
