// A handler in delivery mode 2 with its own Tolvex::EventSynchronizer: the
// bound callback runs on the GUI thread while a raising worker thread waits.
// Construct it on the GUI thread; never destroy or join a worker on the GUI
// thread while that worker is blocked in a raise through it. Made with the
// source that raises through it, its events keep their order with the
// source's other queued events (a copy's queue too); made without, it is a
// source of its own.
#pragma once

#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSynchronizer.h"

namespace Sylvarn {

template <class E>
class SynchronizedEventHandler : public EventHandler<E> {
public:
    SynchronizedEventHandler() : EventHandler<E>(EventHandler<E>::Synchronized, new Tolvex::EventSynchronizer) {}
    explicit SynchronizedEventHandler(const Tolvex::EventSource& source)
        : EventHandler<E>(EventHandler<E>::Synchronized, new Tolvex::EventSynchronizer(source))
    {
    }
    SynchronizedEventHandler(const SynchronizedEventHandler&) = default;
    SynchronizedEventHandler& operator=(const SynchronizedEventHandler&) = default;
    ~SynchronizedEventHandler() override = default;
};

} // namespace Sylvarn
