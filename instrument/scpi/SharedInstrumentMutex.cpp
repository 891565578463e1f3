#include "instrument/scpi/SharedInstrumentMutex.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace Tolvex {

// A recursive lock handed over in the order its waiters came. A wait is an
// entry in the queue, left by the waiter itself once it takes the lock; a
// release gives the lock to the thread of the first entry, which holds it
// from then on (depth 0 until its wait takes it). So a thread that waits
// again from inside its own wait's step (a GUI thread processing its events)
// takes what was handed to its outer wait, and the outer wait gets the next
// hand-over.
class SharedInstrumentMutex::Lockable {
public:
    // Takes the lock for the calling thread. A wait that has to wait asks
    // for its thread's step; false when the step answered false and giving
    // up was allowed.
    bool Acquire(const StepForThread& stepForThread, bool mayGiveUp)
    {
        const std::thread::id me = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(lock_);
        if (owner_ == me || owner_ == std::thread::id()) {
            owner_ = me;
            ++depth_;
            return true;
        }
        waiting_.push_back(me);
        const auto mine = [&] { return owner_ == me; };
        const WaitStep step = stepForThread ? stepForThread() : WaitStep();
        for (;;) {
            if (!step) {
                handedOver_.wait(guard, mine);
                break;
            }
            if (handedOver_.wait_for(guard, std::chrono::milliseconds(1), mine))
                break;
            guard.unlock();
            const bool goOn = step();
            guard.lock();
            if (mine())
                break;
            if (!goOn && mayGiveUp) {
                LeaveQueue(me);
                return false;
            }
        }
        LeaveQueue(me);
        ++depth_;
        return true;
    }

    // Takes the lock unless another thread holds it. One handed to a waiter
    // that has not taken it yet is taken over: the waiter keeps its place
    // and gets it at the next hand-over.
    bool TryAcquire()
    {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ != me && depth_ > 0)
            return false;
        owner_ = me;
        ++depth_;
        return true;
    }

    void Release()
    {
        // Notified under the lock: once the waiter can take it, this thread
        // no longer touches the object, which the waiter may be the last to
        // keep.
        std::lock_guard<std::mutex> guard(lock_);
        if (--depth_ > 0)
            return;
        if (waiting_.empty()) {
            owner_ = std::thread::id();
            return;
        }
        owner_ = waiting_.front();
        handedOver_.notify_all();
    }

    bool HeldByAnother()
    {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(lock_);
        return owner_ != std::thread::id() && owner_ != me;
    }

private:
    void LeaveQueue(std::thread::id me) { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), me)); }

    std::mutex lock_;
    std::condition_variable handedOver_;
    std::thread::id owner_;              // none while free
    int depth_ = 0;                      // 0 while handed over and not taken yet
    std::deque<std::thread::id> waiting_; // one entry per wait, in arrival order
};

SharedInstrumentMutex::SharedInstrumentMutex() : own_(std::make_shared<Lockable>()), current_(own_) {}

SharedInstrumentMutex::~SharedInstrumentMutex() = default;

void SharedInstrumentMutex::SetWaiting(StepForThread stepForThread)
{
    stepForThread_ = std::move(stepForThread);
}

std::shared_ptr<SharedInstrumentMutex::Lockable> SharedInstrumentMutex::LockOf(const std::string& instrumentName)
{
    struct Instruments {
        Poco::FastMutex lock;
        std::map<std::string, std::weak_ptr<Lockable>> locks; // under lock
    };
    // Never destroyed: a connection that lives until the end of the process
    // still closes after the statics are gone.
    static Instruments* const instruments = new Instruments;

    Poco::FastMutex::ScopedLock guard(instruments->lock);
    // Instruments no connection shares any more are forgotten.
    for (auto it = instruments->locks.begin(); it != instruments->locks.end();)
        it = it->second.expired() ? instruments->locks.erase(it) : std::next(it);
    std::weak_ptr<Lockable>& entry = instruments->locks[instrumentName];
    std::shared_ptr<Lockable> shared = entry.lock();
    if (!shared) {
        shared = std::make_shared<Lockable>();
        entry = shared;
    }
    return shared;
}

std::shared_ptr<SharedInstrumentMutex::Lockable> SharedInstrumentMutex::Current() const
{
    Poco::FastMutex::ScopedLock guard(binding_);
    return current_;
}

bool SharedInstrumentMutex::LockCurrent(bool mayGiveUp)
{
    for (;;) {
        // The copy keeps the lock alive while this thread waits for it.
        const std::shared_ptr<Lockable> target = Current();
        if (!target->Acquire(stepForThread_, mayGiveUp))
            return false;
        {
            Poco::FastMutex::ScopedLock guard(binding_);
            if (target == current_) {
                ++depth_;
                return true;
            }
        }
        // Its holder shared another lock meanwhile: that one is wanted now.
        target->Release();
    }
}

bool SharedInstrumentMutex::Lock()
{
    return LockCurrent(false);
}

bool SharedInstrumentMutex::LockOrGiveUp()
{
    return LockCurrent(true);
}

bool SharedInstrumentMutex::Unlock()
{
    std::shared_ptr<Lockable> target;
    {
        // Only the holding thread shares another lock, so current_ is the
        // lock this thread holds.
        Poco::FastMutex::ScopedLock guard(binding_);
        target = current_;
        --depth_;
    }
    target->Release();
    return true;
}

bool SharedInstrumentMutex::IsLocked()
{
    return Current()->HeldByAnother();
}

void SharedInstrumentMutex::Share(const std::string& instrumentName)
{
    const std::shared_ptr<Lockable> next = instrumentName.empty() ? own_ : LockOf(instrumentName);
    {
        // Nobody holds it: nothing to move, and nothing to wait for. A thread
        // that is taking the old lock finds it no longer current and follows.
        Poco::FastMutex::ScopedLock guard(binding_);
        if (depth_ == 0) {
            current_ = next;
            return;
        }
    }
    Lock();
    std::shared_ptr<Lockable> previous;
    int depth = 0;
    {
        Poco::FastMutex::ScopedLock guard(binding_);
        previous = current_;
        depth = depth_;
    }
    if (next != previous) {
        // Holds of the new lock first: nobody gets between the two. The own
        // lock comes before an instrument's: going back to it from one only
        // tries it, which never waits on a lock order. No thread holds it for
        // longer than a glance meanwhile (one that waited for it while it was
        // current and gives it up at once).
        for (int i = 0; i < depth; ++i) {
            if (next != own_)
                next->Acquire(stepForThread_, false);
            else
                while (!next->TryAcquire())
                    std::this_thread::yield();
        }
        {
            Poco::FastMutex::ScopedLock guard(binding_);
            current_ = next;
        }
        for (int i = 0; i < depth; ++i)
            previous->Release();
    }
    Unlock();
}

} // namespace Tolvex
