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
// mutex meanwhile ends up holding the new lock. A thread that holds nothing
// only rebinds, so it never waits for the instrument there. Lock order: a
// closed connection's own lock before an instrument's lock. So a thread that
// holds an instrument's lock does not open a connection, nor lock a closed
// one, that another thread may be opening at the same time.
//
// Waiting: the locks are handed over in the order their waiters came, so a
// connection that asks one question after another (a discovery's probe)
// lets a waiting connection in after each. The connection says, per thread,
// what a wait does (SetWaiting): a thread with a wait step waits in bounds of
// 1 ms and runs the step after each bound that passed without the lock (the
// GUI thread processes its events there); LockOrGiveUp ends its wait when
// the step answers false (a scan thread whose owner stops it), Lock and
// Share wait on. A waiter inside its step is passed over by a hand-over and
// keeps its place: the code a step runs may need what a later waiter holds,
// so nobody waits for it. An exception out of a step leaves the wait (the
// lock goes on to the next waiter) and reaches the caller without the lock.
// A wait that may give up looks once more, when the lock has come to it,
// whether it was given up meanwhile (WaitStep::wanted): then it leaves the
// lock to the next waiter rather than take it. A plain wait (no step to run)
// looks too when WakeWaits wakes it, and leaves at once when given up.
//
// Abandoned reads: a read whose caller stopped waiting for it (the caller
// returns, the connection lets the instrument go) may still run in the VISA
// library, and would take the answer to whatever another connection asks
// next. KeepForAbandonedRead keeps the instrument for it, as long as its
// token lives, against the other connections: only a close (LockToClose,
// which sends nothing to the instrument) and the waits of a connection
// being destroyed (PassAbandonedReads) take it meanwhile. The connection's
// own waits pass its keeps: what it sends meanwhile is its own to refuse
// (KeptForAbandonedRead), and nobody waits for it.
#pragma once

#include "foundation/threads/Mutex.h"

#include <Poco/Mutex.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tolvex {

class SharedInstrumentMutex final : public Mutex {
public:
    // What a waiting thread does; both run on it.
    struct WaitStep {
        // After each bound without the lock, with no lock of this mutex
        // held; false when the wait should end without the lock. None: the
        // thread waits plainly, without bounds.
        std::function<bool()> run;
        // When the lock has come to the wait, and when a plain wait is woken
        // (WakeWaits), under the mutex's own lock, so it calls nothing out;
        // false when the wait was given up meanwhile. None: always wanted.
        std::function<bool()> wanted;

        explicit operator bool() const { return static_cast<bool>(run); }
    };
    // Asked once per wait, on the waiting thread: its step, or an empty one
    // for a plain wait.
    using StepForThread = std::function<WaitStep()>;

    SharedInstrumentMutex();
    ~SharedInstrumentMutex() override;

    // Set before any thread uses the mutex.
    void SetWaiting(StepForThread stepForThread);

    // Waits until held, running the thread's step; never gives up.
    bool Lock() override;
    // The same, but false (and not held) once the step answered false.
    bool LockOrGiveUp();
    // Lock for a close: it does not wait for abandoned reads.
    bool LockToClose();
    bool Unlock() override;
    // True when another thread holds the lock this mutex stands for now,
    // through any connection, or another connection's abandoned read keeps
    // it.
    bool IsLocked() override;
    // Test hook: the waits queued now for the lock this mutex stands for,
    // through any connection, how many of them run a step, and how many
    // abandoned reads keep it.
    struct WaitsForTest {
        std::size_t queued = 0;
        std::size_t withStep = 0;
        std::size_t keptForAbandonedReads = 0;
    };
    WaitsForTest WaitingForTest() const;

    // Wakes the plain waits for the lock this mutex stands for now, through
    // any connection, so that they ask whether they are still wanted.
    void WakeWaits();

    // From now on stands for the lock of the instrument with this canonical
    // name, or for a lock of its own when the name is empty. May be called
    // with or without the mutex held.
    void Share(const std::string& instrumentName);

    // Keeps the lock this mutex stands for now while the token lives; its
    // last copy may go on any thread.
    using AbandonedReadKeep = std::shared_ptr<const void>;
    // By the thread that holds the mutex, when its read was abandoned while
    // the VISA read still runs: the token lives as long as that read.
    AbandonedReadKeep KeepForAbandonedRead();
    // Some connection's abandoned read keeps the lock this mutex stands for
    // now: nothing sent to the instrument is safe from it.
    bool KeptForAbandonedRead() const;
    // From now on this connection's waits, those under way included, do not
    // wait for abandoned reads: it is being destroyed, and the program's end
    // must not wait out their time-outs. What it still asks may meet such a
    // read; a destructor's last words are worth less than a prompt end.
    void PassAbandonedReads();

    // Holds the mutex for a scope unless LockOrGiveUp gave up.
    class Hold {
    public:
        explicit Hold(SharedInstrumentMutex& mutex) : mutex_(mutex), held_(mutex.LockOrGiveUp()) {}
        ~Hold()
        {
            if (held_)
                mutex_.Unlock();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        explicit operator bool() const { return held_; }

    private:
        SharedInstrumentMutex& mutex_;
        const bool held_;
    };

    // Holds the mutex for a close's scope (LockToClose).
    class CloseHold {
    public:
        explicit CloseHold(SharedInstrumentMutex& mutex) : mutex_(mutex) { mutex_.LockToClose(); }
        ~CloseHold() { mutex_.Unlock(); }
        CloseHold(const CloseHold&) = delete;
        CloseHold& operator=(const CloseHold&) = delete;

    private:
        SharedInstrumentMutex& mutex_;
    };

private:
    class Lockable;

    // Who asks for the lock, as abandoned reads see it: the connection's own
    // keeps never hold it up; a close, and every wait of a connection being
    // destroyed, pass all keeps.
    struct Asker {
        const SharedInstrumentMutex* connection;
        bool closing;
        bool Passes(const std::vector<const SharedInstrumentMutex*>& keptBy) const;
    };

    // The lock every connection to the instrument shares while one of them
    // holds it; made at the first.
    static std::shared_ptr<Lockable> LockOf(const std::string& instrumentName);
    std::shared_ptr<Lockable> Current() const;
    bool LockCurrent(bool mayGiveUp, bool closing);

    const std::shared_ptr<Lockable> own_;
    StepForThread stepForThread_;
    mutable Poco::FastMutex binding_; // guards current_ and depth_, held only briefly
    std::shared_ptr<Lockable> current_;
    // How often the holding thread holds current_ through this mutex.
    int depth_ = 0;
    std::atomic<bool> passKept_{false}; // set by PassAbandonedReads
};

} // namespace Tolvex
