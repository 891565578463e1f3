// Tolvex::EventSource: one object that raises events through queues (a
// session with its driver, a discovery), and so the order its queues keep
// among themselves. What one source raises arrives in the order it was
// raised, across its queues: a scan's completion after its last discoveries,
// an answer after its command. Another source's events are no part of that
// order and go on in their own queues' turns, so one instrument's flood of
// events does not hold back another's.
//
// The owner declares the source before its handlers and hands it to each
// (Sylvarn::ThunkedEventHandler, Sylvarn::SynchronizedEventHandler). The
// queues keep the order they share alive: a queue may outlive the source.
// A queue made without a source is a source of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Tolvex {

class BasicEventSynchronizer;

class EventSource {
public:
    // The order the queues of one source share: which of them a turn left
    // events behind in (cut by its budget, or held for another queue's older
    // events), each with the stamp of its oldest such event. A turn delivers
    // nothing raised after the oldest event another queue of its source left.
    class TurnOrder {
    public:
        // The stamp no event of the queue's turn may pass: the oldest event
        // another queue of the source left; the largest stamp when none did.
        std::uint64_t LimitFor(const BasicEventSynchronizer* queue) const;
        // Records what the queue's turn left (0: nothing), then gives every
        // queue of the source with events left a turn: the one with the
        // oldest delivers, the others wait for it again.
        void EndTurn(BasicEventSynchronizer* queue, std::uint64_t oldestLeft);
        // Forgets the queue: the queues held for its events go on without
        // them. The first thing a queue's destructor does.
        void Leave(BasicEventSynchronizer* queue);

    private:
        mutable std::mutex lock_;
        std::map<BasicEventSynchronizer*, std::uint64_t> oldest_; // under lock_
    };

    EventSource();
    // A copy would have to be either the same source or a new one; a copied
    // owner must choose, so there is no copy.
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // For the queues of this source.
    const std::shared_ptr<TurnOrder>& Order() const { return order_; }

private:
    std::shared_ptr<TurnOrder> order_;
};

} // namespace Tolvex
