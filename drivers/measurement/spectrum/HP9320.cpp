#include "drivers/measurement/spectrum/HP9320.h"

namespace Tolvex {

namespace {

constexpr int kEventSummaryMask = 0x20; // bit 5 of the status byte

} // namespace

HP9320::HP9320()
{
    // The analyser asks for nothing; a service request it sends anyway changes nothing.
    ServiceRequestEvent.Disconnect();
    timer_.SetPeriod(kPollPeriodMs);
    timer_.tick.Connect(this, &HP9320::OnTimerTick);
    // Ticks run on the timer's thread, which talks to the analyser itself.
    if (timer_.tick.Mode() != 0)
        timer_.tick.SetMode(0);
}

HP9320::~HP9320()
{
    BeginDestruction();
    // No tick may run on a driver that is going.
    timer_.Stop(true);
}

void HP9320::Close()
{
    // Polling a closed session reads nothing, and after a reopen it would
    // take the next finished sweep for this acquisition's. Under the
    // acquisition's locks: a tick in flight finishes first. Refused, as the
    // session's close is, from inside a read of this session.
    if (IsInsideOwnRead())
        return;
    Acquisition().Cancel([this] { timer_.SetEnabled(false); });
    HP9010::Close();
}

std::int32_t HP9320::TracePoints()
{
    return 461;
}

void HP9320::AcquireTrace(std::int32_t trace, std::uint64_t segments)
{
    // Under the acquisition's locks: a tick in flight finishes first, and
    // none starts on the state being reset.
    Acquisition().Acquire(trace, segments, [this] { timer_.SetEnabled(false); });
}

void HP9320::StartSweep(std::int32_t trace)
{
    MutexLock lock(InstrumentMutex());
    timer_.SetEnabled(false);
    Acquisition().SetTraceIndex(trace);
    IsOperationComplete();
    ReadEventStatus(); // clears the event status register
    EventStatusEnableRegister.Assign(1); // operation complete only
    Write(":INIT:IMM");
    RequestOperationComplete();
    timer_.SetEnabled(true);
}

void HP9320::OnTimerTick(Sylvarn::NotifyEvent&)
{
    Acquisition().OnSweepEnd([this] {
        const int status = ReadStatusByte();
        const bool polling = timer_.IsEnabled();
        if ((status & kEventSummaryMask) == 0 || !polling || !IsOperationComplete())
            return false;
        ReadEventStatus();
        timer_.SetEnabled(false);
        return true;
    });
}

} // namespace Tolvex
