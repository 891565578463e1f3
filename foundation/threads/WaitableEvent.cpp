#include "foundation/threads/WaitableEvent.h"

#include <Poco/Exception.h>

#include <chrono>

namespace Tolvex {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up (a wait must never end
// before its time), never negative.
long Remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<long>(left) : 0;
}

} // namespace

Event::Event(bool manualReset, bool initiallySignalled) : manualReset_(manualReset)
{
    if (initiallySignalled)
        Set();
}

Event::~Event()
{
    DetachOwners();
}

bool Event::Set()
{
    MutexLock guard(lock_);
    try {
        system_.set();
        signalled_ = true;
    } catch (const Poco::Exception&) {
        signalled_ = false;
    }
    NotifySignalled();
    return signalled_;
}

bool Event::Reset()
{
    MutexLock guard(lock_);
    signalled_ = false;
    try {
        system_.reset();
    } catch (const Poco::Exception&) {
        return false;
    }
    return true;
}

bool Event::Wait(int milliseconds)
{
    const bool waitsForever = milliseconds == -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        {
            MutexLock guard(lock_);
            if (signalled_) {
                if (!manualReset_) {
                    signalled_ = false;
                    try {
                        system_.reset();
                    } catch (const Poco::Exception&) {
                        // The flag is the state; a stale wake-up only makes a
                        // waiter look again.
                    }
                }
                return true;
            }
        }
        if (!waitsForever && milliseconds <= 0)
            return false;
        try {
            if (waitsForever) {
                system_.wait();
            } else {
                const long left = Remaining(deadline);
                if (left == 0 || !system_.tryWait(left)) {
                    MutexLock guard(lock_);
                    // A set that raced with the time-out still counts.
                    if (!signalled_)
                        return false;
                }
            }
        } catch (const Poco::Exception&) {
            return false;
        }
    }
}

bool Event::IsSignalled() const
{
    return signalled_;
}

bool Event::Probe()
{
    const bool signalled = Wait(1);
    if (signalled && !manualReset_) {
        // Put back the signal that the wait consumed; owners already know.
        MutexLock guard(lock_);
        try {
            system_.set();
            signalled_ = true;
        } catch (const Poco::Exception&) {
            signalled_ = false;
        }
        return signalled_;
    }
    return signalled;
}

} // namespace Tolvex
