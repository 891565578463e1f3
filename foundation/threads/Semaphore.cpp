/*
 * Keeps a capped count under a lock, paired with an event that wakes waiters. Release raises the
 * count and sets the event; Wait takes the event first, then the lock, and sets the event again
 * while counts remain.
 */
#include "foundation/threads/Semaphore.h"

#include <algorithm>
#include <chrono>

namespace Tolvex {

// Both arguments are compared as unsigned, so an initial -1 with a maximum of 5 starts at 5.
Semaphore::Semaphore(int initial, int maximum)
    : maximum_(static_cast<uint32_t>(maximum)),
      count_(std::min(static_cast<uint32_t>(initial), static_cast<uint32_t>(maximum)))
{
    if (count_ != 0) {
        available_.Set();
        NotifySignalled();
    }
}

Semaphore::~Semaphore()
{
    DetachOwners();
}

bool Semaphore::Release(int n)
{
    if (n < 1)
        return false;
    MutexLock guard(lock_);
    // Summed in 64 bits so that the cap sees the true total: 4294967295 plus 1 would wrap to 0 in
    // 32 bits.
    const uint64_t sum = static_cast<uint64_t>(count_) + static_cast<uint64_t>(n);
    count_ = static_cast<uint32_t>(std::min<uint64_t>(sum, maximum_));
    available_.Set();
    NotifySignalled();
    return true;
}

bool Semaphore::Wait(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const bool forever = milliseconds == -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        int wait = -1;
        if (!forever) {
            // Rounded up, so that 0.4 ms left waits 1 ms instead of only testing.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        if (!available_.Wait(wait))
            return false;
        MutexLock guard(lock_);
        // The signal can outlive the count it stood for: another waiter may
        // have taken that count between this wake-up and the lock.
        if (count_ == 0) {
            available_.Reset();
            // A zero wait has had its one test; a longer one loops with what is left of its
            // deadline.
            if (!forever && wait == 0)
                return false;
            continue;
        }
        --count_;
        if (count_ != 0) {
            // Pass the signal on so that the next waiter gets a count too.
            available_.Set();
            NotifySignalled();
        } else {
            available_.Reset();
        }
        return true;
    }
}

bool Semaphore::IsSignalled() const
{
    MutexLock guard(lock_);
    return count_ != 0;
}

uint32_t Semaphore::Count() const
{
    MutexLock guard(lock_);
    return count_;
}

void Semaphore::Clear()
{
    MutexLock guard(lock_);
    count_ = 0;
    available_.Reset();
}

void Semaphore::Notify()
{
    available_.Set();
    NotifySignalled();
}

} // namespace Tolvex
