/*
 * Blocks raising threads on one condition variable until their own event is delivered, an abort
 * comes or the object goes away. BeginSynchronize posts the hop and waits; EndSynchronize wakes
 * the waiters, and each rechecks its own condition. The flags and counters are guarded by lock_.
 */
#include "foundation/events/Synchronizer.h"

#include "foundation/diagnostics/Exception.h"

namespace Tolvex {

Synchronizer::Synchronizer() : thunker_(std::make_unique<Thunker>()) {}

Synchronizer::~Synchronizer()
{
    std::unique_lock<std::mutex> guard(lock_);
    destroyed_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return waiters_ == 0; });
}

bool Synchronizer::BeginSynchronize(const std::function<bool()>& delivered)
{
    if (!thunker_->CanThunk())
        return true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (abortPending_ || destroyed_) {
            ++abortAcknowledged_;
            changed_.notify_all();
            return false;
        }
    }
    // No lock is held here: on the GUI thread Thunk runs the callbacks.
    if (!thunker_->Thunk())
        return false;

    std::unique_lock<std::mutex> guard(lock_);
    ++waiters_;
    // EndSynchronize notifies under lock_, so a delivery that ends between this check and the
    // sleep still wakes the waiter.
    changed_.wait(guard, [&] { return abortPending_ || destroyed_ || delivered(); });
    --waiters_;
    // Copied while locked: once the lock is released the destructor may finish, so no member is
    // read after that.
    const bool aborted = abortPending_;
    const bool destroyed = destroyed_;
    // One waiter uses up the abort: with three waiting, one throws and the others wait on for
    // their events.
    if (aborted) {
        abortPending_ = false;
        ++abortAcknowledged_;
    }
    changed_.notify_all();
    guard.unlock();
    if (aborted)
        throw Exception("class Tolvex::Synchronizer::BeginSynchronize");
    return !destroyed;
}

void Synchronizer::EndSynchronize()
{
    if (!thunker_->CanThunk())
        return;
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
}

void Synchronizer::Abort(bool wait)
{
    std::unique_lock<std::mutex> guard(lock_);
    abortPending_ = true;
    changed_.notify_all();
    if (waiters_ > 0 || !wait)
        return;
    const uint64_t seen = abortAcknowledged_;
    changed_.wait(guard, [&] { return abortAcknowledged_ != seen || destroyed_; });
}

bool Synchronizer::IsIdle() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return waiters_ == 0;
}

} // namespace Tolvex
