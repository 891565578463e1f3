#include "instrument/scpi/SharedInstrumentMutex.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Tolvex {

// A recursive lock handed over in the order its waiters came. A wait is an
// entry in the queue, left by the waiter itself on every way out of its wait:
// with the lock, given up, or by an exception out of its step. A release
// reserves the lock for the first entry whose thread is not inside its step
// and wakes it; it takes the lock from there. An entry inside its step (a
// GUI thread processing its events, which may need what another waiter
// holds) is passed over and keeps its place: it gets the lock at a later
// release, or at once when the lock is free as its step returns. So a thread
// that waits again from inside its own step (a call nested in the GUI
// thread's processing) is served before its outer wait, and nobody waits for
// the code a step runs.
//
// Abandoned reads keep the lock (Keep), beside whoever holds it: a release
// then reserves it only for a waiter that passes those keeps (see Asker),
// and the end of a keep hands it over. A keep is no hold: its read runs on
// the I/O thread, which owns nothing here.
class SharedInstrumentMutex::Lockable {
public:
    // Takes the lock for the calling thread. A wait that has to wait asks
    // for its thread's step; false when the wait was given up (its step
    // answered false, or it was no longer wanted once the lock came) and
    // giving up was allowed. An exception out of the step leaves the wait
    // and passes on.
    bool Acquire(const StepForThread& stepForThread, bool mayGiveUp, const Asker& asker)
    {
        const std::thread::id me = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(lock_);
        if (owner_ == me || IsFreeFor(asker)) {
            Take(me);
            return true;
        }
        Waiter waiter{&asker};
        waiting_.push_back(&waiter);
        const auto mine = [&] { return reserved_ == &waiter || IsFreeFor(asker); };
        try {
            const WaitStep step = stepForThread ? stepForThread() : WaitStep();
            waiter.withStep = static_cast<bool>(step);
            const auto givenUp = [&] { return mayGiveUp && step.wanted && !step.wanted(); };
            for (;;) {
                if (!step) {
                    handedOver_.wait(guard, [&] { return mine() || givenUp(); });
                    if (givenUp()) {
                        Leave(waiter);
                        return false;
                    }
                    break;
                }
                if (!handedOver_.wait_for(guard, std::chrono::milliseconds(1), mine)) {
                    // A wait given up already calls nothing out.
                    if (givenUp()) {
                        Leave(waiter);
                        return false;
                    }
                    waiter.inStep = true;
                    guard.unlock();
                    bool goOn = true;
                    try {
                        goOn = step.run();
                    } catch (...) {
                        guard.lock();
                        waiter.inStep = false;
                        throw;
                    }
                    guard.lock();
                    waiter.inStep = false;
                    // Given up inside the step: that holds even when the
                    // lock came free meanwhile.
                    if (!goOn && mayGiveUp) {
                        Leave(waiter);
                        return false;
                    }
                    if (!mine())
                        continue;
                }
                // The lock is there; a wait given up since the last step
                // leaves it to the next waiter.
                if (givenUp()) {
                    Leave(waiter);
                    return false;
                }
                break;
            }
        } catch (...) {
            Leave(waiter);
            throw;
        }
        Dequeue(waiter);
        reserved_ = nullptr; // this waiter's, or none as the lock was free
        Take(me);
        return true;
    }

    // Takes the lock unless another thread holds it. One reserved for a
    // waiter that has not taken it yet is taken over: the waiter keeps its
    // place and gets it at the next hand-over.
    bool TryAcquire()
    {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ != me && owner_ != std::thread::id())
            return false;
        reserved_ = nullptr;
        Take(me);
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
        owner_ = std::thread::id();
        HandOver();
    }

    // Held by another thread, reserved for a waiter, or kept by another
    // connection's abandoned read.
    bool HeldByAnother(const SharedInstrumentMutex* connection)
    {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(lock_);
        return (owner_ != std::thread::id() && owner_ != me) || reserved_ != nullptr ||
               std::any_of(keptBy_.begin(), keptBy_.end(), [&](const auto* k) { return k != connection; });
    }

    // A read of the connection was abandoned while it runs: kept from now
    // on, beside whoever holds the lock.
    void Keep(const SharedInstrumentMutex* connection)
    {
        std::lock_guard<std::mutex> guard(lock_);
        keptBy_.push_back(connection);
    }

    // That read has ended: with nobody holding the lock, it goes on.
    void EndKeep(const SharedInstrumentMutex* connection)
    {
        std::lock_guard<std::mutex> guard(lock_);
        keptBy_.erase(std::find(keptBy_.begin(), keptBy_.end(), connection));
        HandOverIfFree();
    }

    bool Kept()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return !keptBy_.empty();
    }

    // A waiter may pass the keeps now (its connection is being destroyed):
    // a free lock goes to it.
    void AskersChanged()
    {
        std::lock_guard<std::mutex> guard(lock_);
        HandOverIfFree();
    }

    // Plain waits ask again whether they are still wanted.
    void Wake()
    {
        std::lock_guard<std::mutex> guard(lock_);
        handedOver_.notify_all();
    }

    WaitsForTest Waiting()
    {
        std::lock_guard<std::mutex> guard(lock_);
        WaitsForTest waits;
        waits.queued = waiting_.size();
        waits.withStep = static_cast<std::size_t>(
            std::count_if(waiting_.begin(), waiting_.end(), [](const Waiter* w) { return w->withStep; }));
        waits.keptForAbandonedReads = keptBy_.size();
        return waits;
    }

private:
    // One wait, on the waiting thread's stack while it is queued.
    struct Waiter {
        const Asker* asker;
        bool withStep = false; // runs a step while it waits
        bool inStep = false;   // running it now, without the lock
    };

    // Neither held nor reserved, and not kept but as the asker passes.
    bool IsFreeFor(const Asker& asker) const
    {
        return owner_ == std::thread::id() && reserved_ == nullptr && asker.Passes(keptBy_);
    }

    void Take(std::thread::id me)
    {
        owner_ = me;
        ++depth_;
    }

    // Reserves the released lock for the first waiter not inside its step
    // that passes the keeps; with none, the lock stays free for whoever
    // comes first.
    void HandOver()
    {
        const auto next = std::find_if(waiting_.begin(), waiting_.end(),
                                       [this](const Waiter* w) { return !w->inStep && w->asker->Passes(keptBy_); });
        reserved_ = next != waiting_.end() ? *next : nullptr;
        if (reserved_ != nullptr)
            handedOver_.notify_all();
    }

    void HandOverIfFree()
    {
        if (owner_ == std::thread::id() && reserved_ == nullptr)
            HandOver();
    }

    void Dequeue(Waiter& waiter) { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &waiter)); }

    // Out of the queue without the lock: what was reserved for the waiter
    // goes on to the next.
    void Leave(Waiter& waiter)
    {
        Dequeue(waiter);
        if (reserved_ == &waiter) {
            reserved_ = nullptr;
            if (owner_ == std::thread::id())
                HandOver();
        }
    }

    std::mutex lock_;
    std::condition_variable handedOver_;
    std::thread::id owner_;         // none while free or reserved
    int depth_ = 0;
    Waiter* reserved_ = nullptr;    // the waiter a release chose, until it takes the lock
    std::deque<Waiter*> waiting_;   // one entry per wait, in arrival order
    // The connection of each abandoned read that keeps the lock.
    std::vector<const SharedInstrumentMutex*> keptBy_;
};

bool SharedInstrumentMutex::Asker::Passes(const std::vector<const SharedInstrumentMutex*>& keptBy) const
{
    if (closing || connection->passKept_)
        return true;
    return std::all_of(keptBy.begin(), keptBy.end(), [this](const auto* k) { return k == connection; });
}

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

bool SharedInstrumentMutex::LockCurrent(bool mayGiveUp, bool closing)
{
    const Asker asker{this, closing};
    for (;;) {
        // The copy keeps the lock alive while this thread waits for it.
        const std::shared_ptr<Lockable> target = Current();
        if (!target->Acquire(stepForThread_, mayGiveUp, asker))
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
    return LockCurrent(false, false);
}

bool SharedInstrumentMutex::LockOrGiveUp()
{
    return LockCurrent(true, false);
}

bool SharedInstrumentMutex::LockToClose()
{
    return LockCurrent(false, true);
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
    return Current()->HeldByAnother(this);
}

SharedInstrumentMutex::WaitsForTest SharedInstrumentMutex::WaitingForTest() const
{
    return Current()->Waiting();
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
        int taken = 0;
        try {
            for (; taken < depth; ++taken) {
                if (next != own_)
                    next->Acquire(stepForThread_, false, Asker{this, false});
                else
                    while (!next->TryAcquire())
                        std::this_thread::yield();
            }
        } catch (...) {
            // Out of the wait's step: the thread keeps what it held before.
            for (int i = 0; i < taken; ++i)
                next->Release();
            Unlock();
            throw;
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

SharedInstrumentMutex::AbandonedReadKeep SharedInstrumentMutex::KeepForAbandonedRead()
{
    const std::shared_ptr<Lockable> kept = Current();
    kept->Keep(this);
    // The keep ends with the last copy of the token, on whichever thread
    // lets it go. The token points at this mutex, only as the key of the
    // keep (and so that it tests true).
    return AbandonedReadKeep(this, [kept](const void* connection) {
        kept->EndKeep(static_cast<const SharedInstrumentMutex*>(connection));
    });
}

bool SharedInstrumentMutex::KeptForAbandonedRead() const
{
    return Current()->Kept();
}

void SharedInstrumentMutex::WakeWaits()
{
    Current()->Wake();
}

void SharedInstrumentMutex::PassAbandonedReads()
{
    passKept_ = true;
    Current()->AskersChanged();
}

} // namespace Tolvex
