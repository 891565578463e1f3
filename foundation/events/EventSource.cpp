#include "foundation/events/EventSource.h"

#include "foundation/events/BasicEventSynchronizer.h"

#include <algorithm>
#include <limits>

namespace Tolvex {

EventSource::EventSource() : order_(std::make_shared<TurnOrder>()) {}

std::uint64_t EventSource::TurnOrder::LimitFor(const BasicEventSynchronizer* queue) const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    for (const auto& entry : oldest_)
        if (entry.first != queue)
            limit = std::min(limit, entry.second);
    return limit;
}

void EventSource::TurnOrder::EndTurn(BasicEventSynchronizer* queue, std::uint64_t oldestLeft)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (oldestLeft == 0)
        oldest_.erase(queue);
    else
        oldest_[queue] = oldestLeft;
    // Posting is cheap and a queue has one hop at a time, however often it
    // is asked. Under the lock: a queue leaves (under it) before it is gone.
    for (const auto& entry : oldest_)
        entry.first->PostTurn();
}

void EventSource::TurnOrder::Leave(BasicEventSynchronizer* queue)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (oldest_.erase(queue) == 0)
        return;
    for (const auto& entry : oldest_)
        entry.first->PostTurn();
}

} // namespace Tolvex
