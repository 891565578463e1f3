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
    EventThunker();
    ~EventThunker() override;

    bool Deliver(Sylvarn::PendingEvent* pending) override;
    Sylvarn::EventSynchronizerIntf* Create() override;

    Thunker& GetThunker() { return *thunker_; }

protected:
    void PostTurn() override;

private:
    std::unique_ptr<Thunker> thunker_;
};

} // namespace Tolvex
