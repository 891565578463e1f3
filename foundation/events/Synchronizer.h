// Tolvex::Synchronizer: makes a raising worker thread wait until the GUI
// thread has delivered its event. Any number of raisers may wait at once;
// each is released by the delivery of its own event (never by a delivery
// run that ended before its event was delivered), by Abort, or by the
// destruction of the synchronizer.
#pragma once

#include "foundation/events/Thunker.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Tolvex {

class Synchronizer {
public:
    // Create on the GUI thread.
    Synchronizer();
    // Releases every waiting raiser (its raise returns false) and waits until
    // they have left.
    virtual ~Synchronizer();
    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

    // Runs on the raising thread after its event was queued. Posts the hop
    // and waits until `delivered` holds. Returns true when it waited for the
    // delivery; false when nothing was posted (raised on the GUI thread, where
    // the delivery has happened inside the call, or nothing bound), while an
    // abort is pending, or when the synchronizer is being destroyed.
    // A waiting raiser that meets an abort throws Tolvex::Exception
    // "class Tolvex::Synchronizer::BeginSynchronize"; its event is still
    // delivered.
    bool BeginSynchronize(const std::function<bool()>& delivered);
    // Runs on the GUI thread after each delivery run.
    void EndSynchronize();
    // Aborts the wait of a waiting raiser. With no raiser waiting the abort
    // stays pending until one waits (raises meanwhile return without
    // waiting); with wait, the call returns once the next raiser has seen it.
    void Abort(bool wait);
    // False exactly while a raiser waits.
    bool IsIdle() const;

    Thunker& GetThunker() { return *thunker_; }

private:
    std::unique_ptr<Thunker> thunker_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int waiters_ = 0;
    bool abortPending_ = false;
    uint64_t abortAcknowledged_ = 0;
    bool destroyed_ = false;
};

} // namespace Tolvex
