// Tolvex::EventThunker: the queue of thunked handlers. A raise from a worker
// thread only posts the hop; a raise on the GUI thread delivers everything
// queued so far, its own event last, before it returns.
#pragma once

#include "foundation/events/BasicEventSynchronizer.h"
#include "foundation/events/Thunker.h"

#include <memory>

namespace Tolvex {

class EventThunker : public BasicEventSynchronizer {
public:
    // Create on the GUI thread: the hop delivers on the creating thread.
    // A queue of a source of its own.
    EventThunker();
    // A queue of the source: kept in order with the source's other queues.
    explicit EventThunker(const EventSource& source);
    ~EventThunker() override;

    bool Deliver(Sylvarn::PendingEvent* pending) override;
    // A new, empty queue of the same kind and the same source.
    Sylvarn::EventSynchronizerIntf* Create() override;

    Thunker& GetThunker() { return *thunker_; }

protected:
    void PostTurn() override;

private:
    explicit EventThunker(std::shared_ptr<EventSource::TurnOrder> order);

    std::unique_ptr<Thunker> thunker_;
};

} // namespace Tolvex
