// Tolvex::SharedInstrumentMutex: the instrument mutex of one connection. While
// the connection is open on an instrument it locks the recursive lock that
// every connection to that instrument in the process shares (found by the
// instrument's canonical resource name), so that a write and its read, or a
// longer sequence, of one connection never has another connection's command
// or read between its steps: two drivers of one instrument, the two outputs
// of one generator, a discovery's probe. While closed it locks a lock of its
// own.
//
// It is one object for the connection's whole life, so a Mutex& taken from
// it at any time keeps meaning "this connection's instrument" across Close
// and an Open on another resource.
//
// Share moves the calling thread's holds to the other lock: the thread holds
// the new lock as often as it held the old one, and a thread waiting for this
// mutex meanwhile ends up holding the new lock. Lock order: a closed
// connection's own lock before an instrument's lock. So a thread that holds
// an instrument's lock does not open a connection, nor lock a closed one,
// that another thread may be opening at the same time.
#pragma once

#include "foundation/threads/Mutex.h"

#include <Poco/Mutex.h>

#include <memory>
#include <string>

namespace Tolvex {

class SharedInstrumentMutex final : public Mutex {
public:
    SharedInstrumentMutex();
    ~SharedInstrumentMutex() override;

    bool Lock() override;
    bool Unlock() override;
    // True when another thread holds the lock this mutex stands for now,
    // through any connection.
    bool IsLocked() override;

    // From now on stands for the lock of the instrument with this canonical
    // name, or for a lock of its own when the name is empty. Locks this
    // mutex first, so it may be called with or without it held.
    void Share(const std::string& instrumentName);

private:
    struct Lockable;

    // The lock every connection to the instrument shares while one of them
    // holds it; made at the first.
    static std::shared_ptr<Lockable> LockOf(const std::string& instrumentName);
    std::shared_ptr<Lockable> Current() const;

    const std::shared_ptr<Lockable> own_;
    mutable Poco::FastMutex binding_; // guards current_ and depth_, held only briefly
    std::shared_ptr<Lockable> current_;
    // How often the holding thread holds current_ through this mutex.
    int depth_ = 0;
};

} // namespace Tolvex
