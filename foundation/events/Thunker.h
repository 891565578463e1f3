// The thread hop of the event queues: a notification that runs on the GUI
// thread, at once when asked there, otherwise through the queued slot of a
// Dispatcher.
//
// The notification says which of the two it is: a run asked for on the GUI
// thread must deliver before the asking call returns, while a run that a hop
// brings is one turn of the event loop, which the queue may end early and
// continue in the next turn.
#pragma once

#include "foundation/events/Dispatcher.h"
#include "foundation/events/EventHandler.h"

namespace Tolvex {

class ThunkNotification : public Sylvarn::NotifyEvent {
public:
    ThunkNotification() = default;
    explicit ThunkNotification(bool isTurn) : turn(isTurn) {}

    bool turn = false; // brought by a hop
};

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
    // The run a hop brings (the dispatcher's slot calls it).
    void FireTurn();

    // The owning queue binds its delivery here.
    Sylvarn::StdEventHandler<ThunkNotification>& Notification() { return notification_; }
    Dispatcher& GetDispatcher() { return dispatcher_; }

private:
    // Declared first so that it is destroyed last: the dispatcher goes first,
    // and with it every hop still posted.
    Sylvarn::StdEventHandler<ThunkNotification> notification_;
    Dispatcher dispatcher_;
};

} // namespace Tolvex
