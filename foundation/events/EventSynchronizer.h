// Tolvex::EventSynchronizer: the queue of synchronized handlers. A raise from
// a worker thread returns once the GUI thread has delivered that event; a
// raise on the GUI thread delivers at once.
#pragma once

#include "foundation/events/BasicEventSynchronizer.h"
#include "foundation/events/Synchronizer.h"

#include <memory>

namespace Tolvex {

class EventSynchronizer : public BasicEventSynchronizer {
public:
    // Create on the GUI thread: the hop delivers on the creating thread.
    // A queue of a source of its own.
    EventSynchronizer();
    // A queue of the source: kept in order with the source's other queues.
    explicit EventSynchronizer(const EventSource& source);
    ~EventSynchronizer() override;

    // May throw Tolvex::Exception when the wait is aborted (Synchronizer).
    bool Deliver(Sylvarn::PendingEvent* pending) override;
    // A new, empty queue of the same kind and the same source.
    Sylvarn::EventSynchronizerIntf* Create() override;

    Synchronizer& GetSynchronizer() { return *synchronizer_; }

protected:
    void PostTurn() override;
    // Wakes the raisers, so that those whose events were delivered return.
    void RunEnded() override;

private:
    explicit EventSynchronizer(std::shared_ptr<EventSource::TurnOrder> order);

    std::unique_ptr<Synchronizer> synchronizer_;
};

} // namespace Tolvex
