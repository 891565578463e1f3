// Recursive lock shared by the synchronisation objects, the event queues, the
// trace and the software timer.
//
// The operations are virtual so that a lock can stand for another one that
// changes over its life (an instrument's lock, shared by every connection to
// the instrument while it is open) and still be held through a Mutex&.
#pragma once

#include "foundation/threads/Noncopyable.h"

#include <Poco/Mutex.h>

namespace Tolvex {

class Mutex : private Noncopyable {
public:
    Mutex() = default;
    virtual ~Mutex() = default;

    // Blocks until the lock is held; the holder may lock again.
    virtual bool Lock();
    virtual bool Unlock();
    // True when another thread holds the lock. The holder itself gets false,
    // because the lock is recursive and its own try succeeds.
    virtual bool IsLocked();

private:
    Poco::Mutex mutex_; // Poco::Mutex is recursive
};

// Holds a Mutex for the lifetime of a scope.
class MutexLock : private Noncopyable {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() { mutex_.Unlock(); }

private:
    Mutex& mutex_;
};

} // namespace Tolvex
