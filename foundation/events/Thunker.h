// The thread hop of the event queues: a notification that runs on the GUI
// thread, at once when asked there, otherwise through the queued slot of a
// Dispatcher.
#pragma once

#include "foundation/events/Dispatcher.h"
#include "foundation/events/EventHandler.h"

namespace Tolvex {

class ThunkerIntf {
public:
    virtual ~ThunkerIntf() = default;
    // True when the notification was posted for later; false when it ran now
    // or cannot run.
    virtual bool Thunk() = 0;
    // Runs the notification now, on the calling thread.
    virtual void Fire() = 0;
    virtual bool CanThunk() const { return true; }
};

class Thunker : public ThunkerIntf {
public:
    Thunker();
    ~Thunker() override;
    Thunker(const Thunker&) = delete;
    Thunker& operator=(const Thunker&) = delete;

    bool Thunk() override;
    void Fire() override;

    // The owning queue binds its delivery here.
    Sylvarn::StdEventHandler<Sylvarn::Event>& Notification() { return notification_; }
    Dispatcher& GetDispatcher() { return dispatcher_; }

private:
    // Declared first so that it is destroyed last: the dispatcher goes first,
    // and with it every hop still posted.
    Sylvarn::StdEventHandler<Sylvarn::Event> notification_;
    Dispatcher dispatcher_;
};

} // namespace Tolvex
