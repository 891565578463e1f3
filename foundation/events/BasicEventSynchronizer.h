// Common part of the event queues that deliver on the GUI thread: a locked
// first-in-first-out list of pending events, drained one by one outside the
// lock so that a callback may raise further events through the same queue.
// An exception that leaves a callback is caught at the delivery, written to
// the diagnostic trace, and the next event is delivered.
//
// A delivery run delivers only the events that were queued when it started:
// events raised from other threads meanwhile wait for the run their own hop
// brings, so a source that raises as fast as the GUI thread delivers (a
// service request answered by a slow fetch) can't keep the GUI thread inside
// one run, and the window paints between runs. A run that a hop brings is
// one turn of the event loop and ends, too, once it has delivered for
// kTurnBudget (after one event at least): it posts the hop again and the next
// turn goes on with the rest, in order, so that a backlog that grew while
// the GUI thread was slower than its source is worked off in short turns with
// painting and input between them. A run asked for on the GUI thread (a raise
// there) has no budget: its caller counts on the delivery before it returns.
// A queue belongs to one source, the object that raises through it
// (EventSource). Across the queues of one source, a turn delivers nothing
// raised after the oldest event that another of its queues' turn left
// behind; that queue's next turn comes first, so that what one source raised
// arrives in the order it was raised (a scan's completion after its last
// discoveries). Queues of other sources are not held: one instrument's
// backlog does not delay another's events by more than the turn it shares
// the event loop with.
// The list holds at most kPendingLimit events; a raise beyond it is dropped,
// and the next run writes to the trace how many were.
#pragma once

#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSource.h"
#include "foundation/events/Thunker.h"
#include "foundation/threads/Mutex.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Tolvex {

class BasicEventSynchronizer : public Sylvarn::EventSynchronizerIntf {
public:
    // The most events a queue holds for delivery. Enough for any burst a
    // bench makes; an unpaced storm would otherwise grow without end.
    static constexpr std::size_t kPendingLimit = 10000;
    // What Enqueue gives for a record it did not queue.
    static constexpr uint64_t kDeliveredAtOnce = 0;
    static constexpr uint64_t kDropped = std::numeric_limits<uint64_t>::max();
    // How long one turn of the event loop delivers before it leaves the rest
    // to the next: well below a frame, so that the window stays fluid.
    static constexpr std::chrono::milliseconds kTurnBudget{4};
    using TurnClock = std::function<std::chrono::steady_clock::time_point()>;

    // Frees the events still queued without delivering them.
    ~BasicEventSynchronizer() override;
    BasicEventSynchronizer(const BasicEventSynchronizer&) = delete;
    BasicEventSynchronizer& operator=(const BasicEventSynchronizer&) = delete;

    // Delivers the events queued before the call, in the order of queueing
    // (and those that its callbacks raise on this thread), with no budget.
    void DeliverPending();
    // Queues the record when the thunker can hop threads, else delivers it at
    // once. Returns the record's sequence number, kDeliveredAtOnce, or
    // kDropped when the list was full (the record is freed).
    virtual uint64_t Enqueue(Sylvarn::PendingEvent* pending, ThunkerIntf& thunker);

    // Whether the event with this sequence number has been delivered (or
    // discarded) and its callback has returned.
    bool IsDelivered(uint64_t sequence) const;
    // Test and benchmark hook: how many events wait for delivery.
    std::size_t PendingCountForTest() const;

    // Test hook: the clock a turn measures its budget with (the steady
    // clock when empty), so that a callback takes the time a test chooses.
    // Read on the GUI thread only.
    void SetTurnClockForTest(TurnClock clock);

protected:
    // A queue of the source whose order this is (never null).
    explicit BasicEventSynchronizer(std::shared_ptr<EventSource::TurnOrder> order);
    // For Create: the new queue keeps the source.
    const std::shared_ptr<EventSource::TurnOrder>& Order() const { return order_; }
    // Bound to a thunker's notification: a turn when a hop brought it, else
    // a run as DeliverPending's.
    void OnNotification(ThunkNotification& notification);
    // Posts the hop that brings the next turn.
    virtual void PostTurn() = 0;
    // Runs on the GUI thread after every delivery run.
    virtual void RunEnded() {}
    // Leaves the order of turns of its source's queues: the first thing a
    // derived queue's destructor does, while PostTurn still works.
    void LeaveTurnOrder();

private:
    friend class EventSource::TurnOrder; // gives queues their turns

    struct Entry {
        std::unique_ptr<Sylvarn::PendingEvent> pending;
        uint64_t sequence;
        uint64_t stamp; // the order of raising across queues, process-wide
    };

    // Delivers what was queued when it began; with a budget, stops once the
    // budget is spent or at an event raised after the oldest another queue
    // of its source left. The stamp of the oldest event it left of that, or 0.
    uint64_t Run(bool budgeted);

    const std::shared_ptr<EventSource::TurnOrder> order_;
    TurnClock turnClock_;
    mutable Mutex lock_;
    std::deque<Entry> pending_;
    std::vector<uint64_t> inFlight_; // callbacks running now, nested runs included
    uint64_t nextSequence_ = 1;
    std::size_t dropped_ = 0; // since the last run began
};

} // namespace Tolvex
