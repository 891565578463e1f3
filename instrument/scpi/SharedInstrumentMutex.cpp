#include "instrument/scpi/SharedInstrumentMutex.h"

#include <iterator>
#include <map>
#include <thread>

namespace Tolvex {

struct SharedInstrumentMutex::Lockable {
    Poco::Mutex lock; // recursive
};

SharedInstrumentMutex::SharedInstrumentMutex() : own_(std::make_shared<Lockable>()), current_(own_) {}

SharedInstrumentMutex::~SharedInstrumentMutex() = default;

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

bool SharedInstrumentMutex::Lock()
{
    for (;;) {
        // The copy keeps the lock alive while this thread waits for it.
        const std::shared_ptr<Lockable> target = Current();
        target->lock.lock();
        {
            Poco::FastMutex::ScopedLock guard(binding_);
            if (target == current_) {
                ++depth_;
                return true;
            }
        }
        // Its holder shared another lock meanwhile: that one is wanted now.
        target->lock.unlock();
    }
}

bool SharedInstrumentMutex::Unlock()
{
    Lockable* target = nullptr;
    {
        // Only the holding thread shares another lock, so current_ is the
        // lock this thread holds.
        Poco::FastMutex::ScopedLock guard(binding_);
        target = current_.get();
        --depth_;
    }
    target->lock.unlock();
    return true;
}

bool SharedInstrumentMutex::IsLocked()
{
    const std::shared_ptr<Lockable> target = Current();
    if (!target->lock.tryLock())
        return true;
    target->lock.unlock();
    return false;
}

void SharedInstrumentMutex::Share(const std::string& instrumentName)
{
    const std::shared_ptr<Lockable> next = instrumentName.empty() ? own_ : LockOf(instrumentName);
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
        // longer than a glance meanwhile (one that waited for it while the
        // instrument's lock was current and gives it up at once).
        for (int i = 0; i < depth; ++i) {
            if (next != own_)
                next->lock.lock();
            else
                while (!next->lock.tryLock())
                    std::this_thread::yield();
        }
        {
            Poco::FastMutex::ScopedLock guard(binding_);
            current_ = next;
        }
        for (int i = 0; i < depth; ++i)
            previous->lock.unlock();
    }
    Unlock();
}

} // namespace Tolvex
