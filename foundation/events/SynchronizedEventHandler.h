// A handler in delivery mode 2 with its own Tolvex::EventSynchronizer: the
// bound callback runs on the GUI thread while a raising worker thread waits.
// Construct it on the GUI thread; never destroy or join a worker on the GUI
// thread while that worker is blocked in a raise through it.
#pragma once

#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSynchronizer.h"

namespace Sylvarn {

template <class E>
class SynchronizedEventHandler : public EventHandler<E> {
public:
    SynchronizedEventHandler() : EventHandler<E>(EventHandler<E>::Synchronized, new Tolvex::EventSynchronizer) {}
    SynchronizedEventHandler(const SynchronizedEventHandler&) = default;
    SynchronizedEventHandler& operator=(const SynchronizedEventHandler&) = default;
    ~SynchronizedEventHandler() override = default;
};

} // namespace Sylvarn
