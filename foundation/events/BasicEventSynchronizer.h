// Common part of the event queues that deliver on the GUI thread: a locked
// first-in-first-out list of pending events, drained one by one outside the
// lock so that a callback may raise further events through the same queue.
// An exception that leaves a callback is caught at the delivery, written to
// the diagnostic trace, and the next event is delivered.
#pragma once

#include "foundation/events/EventHandler.h"
#include "foundation/events/Thunker.h"
#include "foundation/threads/Mutex.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Tolvex {

class BasicEventSynchronizer : public Sylvarn::EventSynchronizerIntf {
public:
    // Frees the events still queued without delivering them.
    ~BasicEventSynchronizer() override;
    BasicEventSynchronizer(const BasicEventSynchronizer&) = delete;
    BasicEventSynchronizer& operator=(const BasicEventSynchronizer&) = delete;

    // Delivers every queued event, in the order of queueing.
    virtual void DeliverPending();
    // Queues the record when the thunker can hop threads, else delivers it at
    // once. Returns the record's sequence number (0 when it was delivered).
    virtual uint64_t Enqueue(Sylvarn::PendingEvent* pending, ThunkerIntf& thunker);

    // Whether the event with this sequence number has been delivered (or
    // discarded) and its callback has returned.
    bool IsDelivered(uint64_t sequence) const;

protected:
    BasicEventSynchronizer() = default;
    // Bound to a thunker's notification; runs DeliverPending.
    void OnNotification(Sylvarn::Event& event);

private:
    struct Entry {
        std::unique_ptr<Sylvarn::PendingEvent> pending;
        uint64_t sequence;
    };

    mutable Mutex lock_;
    std::deque<Entry> pending_;
    std::vector<uint64_t> inFlight_; // callbacks running now, nested runs included
    uint64_t nextSequence_ = 1;
};

} // namespace Tolvex
