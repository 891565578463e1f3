#include "foundation/events/BasicEventSynchronizer.h"

#include <algorithm>

namespace Tolvex {

BasicEventSynchronizer::~BasicEventSynchronizer() = default;

uint64_t BasicEventSynchronizer::Enqueue(Sylvarn::PendingEvent* pending, ThunkerIntf& thunker)
{
    std::unique_ptr<Sylvarn::PendingEvent> record(pending);
    if (thunker.CanThunk()) {
        MutexLock guard(lock_);
        const uint64_t sequence = nextSequence_++;
        pending_.push_back(Entry{std::move(record), sequence});
        return sequence;
    }
    record->handler->Dispatch(*record->event);
    return 0;
}

void BasicEventSynchronizer::DeliverPending()
{
    for (;;) {
        Entry entry;
        {
            MutexLock guard(lock_);
            if (pending_.empty())
                return;
            entry = std::move(pending_.front());
            pending_.pop_front();
            inFlight_.push_back(entry.sequence);
        }
        struct Done {
            BasicEventSynchronizer& queue;
            uint64_t sequence;
            ~Done()
            {
                MutexLock guard(queue.lock_);
                auto& running = queue.inFlight_;
                running.erase(std::find(running.begin(), running.end(), sequence));
            }
        } done{*this, entry.sequence};
        entry.pending->handler->Dispatch(*entry.pending->event);
    }
}

bool BasicEventSynchronizer::IsDelivered(uint64_t sequence) const
{
    MutexLock guard(lock_);
    if (!pending_.empty() && pending_.front().sequence <= sequence)
        return false;
    return std::none_of(inFlight_.begin(), inFlight_.end(), [sequence](uint64_t s) { return s <= sequence; });
}

void BasicEventSynchronizer::OnNotification(Sylvarn::Event&)
{
    DeliverPending();
}

} // namespace Tolvex
