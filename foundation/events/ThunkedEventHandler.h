// A handler in delivery mode 1 with its own Tolvex::EventThunker: the bound
// callback runs on the GUI thread, at once when the event is raised there.
// Construct it on the GUI thread. Made with the source that raises through
// it, its events keep their order with the source's other queued events (a
// copy's queue too); made without, it is a source of its own.
#pragma once

#include "foundation/events/EventHandler.h"
#include "foundation/events/EventThunker.h"

namespace Sylvarn {

template <class E>
class ThunkedEventHandler : public EventHandler<E> {
public:
    ThunkedEventHandler() : EventHandler<E>(EventHandler<E>::Thunked, new Tolvex::EventThunker) {}
    explicit ThunkedEventHandler(const Tolvex::EventSource& source)
        : EventHandler<E>(EventHandler<E>::Thunked, new Tolvex::EventThunker(source))
    {
    }
    ThunkedEventHandler(const ThunkedEventHandler&) = default;
    ThunkedEventHandler& operator=(const ThunkedEventHandler&) = default;
    ~ThunkedEventHandler() override = default;
};

} // namespace Sylvarn
