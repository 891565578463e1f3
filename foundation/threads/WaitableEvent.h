// Tolvex::Event: a manual-reset or auto-reset event that tells its owners
// (wait sets) when it is signalled.
#pragma once

#include "foundation/threads/Mutex.h"
#include "foundation/threads/SyncObject.h"

#include <Poco/Event.h>

#include <atomic>

namespace Tolvex {

class Event : public SyncObject {
public:
    // Throws Poco::SystemException "cannot create event" when the system
    // event can't be created.
    Event(bool manualReset, bool initiallySignalled);
    ~Event() override;

    // Signals the event and tells the owners (also after a failure).
    // Returns false when the system event could not be signalled.
    bool Set();
    // Clears the event; owners are not told.
    bool Reset();
    // An auto-reset event is consumed by the one wait that gets it; a
    // manual-reset event lets every waiter through until Reset. Two sets
    // before one wait count as one signal.
    bool Wait(int milliseconds) override;
    bool IsSignalled() const override;
    // Waits up to 1 ms for the event without consuming it.
    bool Probe();

    bool IsManualReset() const { return manualReset_; }

private:
    const bool manualReset_;
    // Wakes waiters; the flag below is the state. It is manual-reset so that
    // every waiter wakes and re-checks the flag under the lock: only one of
    // them can take an auto-reset signal, the others go back to waiting.
    Poco::Event system_{Poco::Event::EVENT_MANUALRESET};
    Mutex lock_;
    std::atomic<bool> signalled_{false};
};

} // namespace Tolvex
