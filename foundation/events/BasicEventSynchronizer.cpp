#include "foundation/events/BasicEventSynchronizer.h"

#include "foundation/diagnostics/Trace.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <utility>

namespace Tolvex {

namespace {

void TraceEscaped(const std::string& text)
{
    Trace trace(true, 5);
    trace.Write("Event delivery: a callback threw, the event is dropped: " + text);
}

void TraceDropped(std::size_t count)
{
    Trace trace(true, 5);
    trace.Write("Event delivery: the queue was full (" + std::to_string(BasicEventSynchronizer::kPendingLimit) +
                " events), " + std::to_string(count) + " later event(s) dropped");
}

// An exception must not leave a delivery: on the GUI thread's event loop it
// would end the process, and the events queued behind it (with the raisers
// waiting for them) would never be delivered. The callback's own work is
// lost; the trace tells what it was.
void DispatchCaught(Sylvarn::PendingEvent& pending)
{
    try {
        pending.handler->Dispatch(*pending.event);
    } catch (const Poco::Exception& e) {
        TraceEscaped(e.displayText());
    } catch (const std::exception& e) {
        TraceEscaped(e.what());
    } catch (...) {
        TraceEscaped("an exception of unknown type");
    }
}

// The order of raising across every queue of the process: a stamp only
// needs to grow, and comparing stamps of one source's queues gives the order
// in which that source raised.
std::atomic<uint64_t> nextStamp{1};

} // namespace

BasicEventSynchronizer::BasicEventSynchronizer(std::shared_ptr<EventSource::TurnOrder> order)
    : order_(std::move(order))
{
}

BasicEventSynchronizer::~BasicEventSynchronizer()
{
    LeaveTurnOrder();
}

void BasicEventSynchronizer::LeaveTurnOrder()
{
    order_->Leave(this);
}

uint64_t BasicEventSynchronizer::Enqueue(Sylvarn::PendingEvent* pending, ThunkerIntf& thunker)
{
    std::unique_ptr<Sylvarn::PendingEvent> record(pending);
    if (thunker.CanThunk()) {
        MutexLock guard(lock_);
        if (pending_.size() >= kPendingLimit) {
            ++dropped_;
            return kDropped;
        }
        const uint64_t sequence = nextSequence_++;
        pending_.push_back(Entry{std::move(record), sequence, nextStamp.fetch_add(1)});
        return sequence;
    }
    DispatchCaught(*record);
    return kDeliveredAtOnce;
}

void BasicEventSynchronizer::DeliverPending()
{
    Run(false);
    RunEnded();
}

uint64_t BasicEventSynchronizer::Run(bool budgeted)
{
    uint64_t last = 0;
    std::size_t dropped = 0;
    {
        MutexLock guard(lock_);
        last = nextSequence_ - 1;
        dropped = std::exchange(dropped_, 0);
    }
    if (dropped > 0)
        TraceDropped(dropped);
    const auto now = [this] { return turnClock_ ? turnClock_() : std::chrono::steady_clock::now(); };
    const auto start = budgeted ? now() : std::chrono::steady_clock::time_point();
    for (bool first = true;; first = false) {
        // Read outside the lock: a test's clock is a callback of its own. The
        // limit is asked anew each time: a callback that processes events
        // runs other queues' turns.
        const bool spent = budgeted && !first && now() - start >= kTurnBudget;
        const uint64_t limit = budgeted ? order_->LimitFor(this) : std::numeric_limits<uint64_t>::max();
        Entry entry;
        {
            MutexLock guard(lock_);
            if (pending_.empty() || pending_.front().sequence > last)
                return 0;
            if (spent || pending_.front().stamp > limit)
                return pending_.front().stamp;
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
        DispatchCaught(*entry.pending);
    }
}

bool BasicEventSynchronizer::IsDelivered(uint64_t sequence) const
{
    MutexLock guard(lock_);
    if (!pending_.empty() && pending_.front().sequence <= sequence)
        return false;
    return std::none_of(inFlight_.begin(), inFlight_.end(), [sequence](uint64_t s) { return s <= sequence; });
}

std::size_t BasicEventSynchronizer::PendingCountForTest() const
{
    MutexLock guard(lock_);
    return pending_.size();
}

void BasicEventSynchronizer::SetTurnClockForTest(TurnClock clock)
{
    turnClock_ = std::move(clock);
}

void BasicEventSynchronizer::OnNotification(ThunkNotification& notification)
{
    const uint64_t oldestLeft = Run(notification.turn);
    RunEnded();
    // Events queued after the turn began have posted their own hop; what the
    // turn left of the earlier ones needs one, too.
    if (notification.turn)
        order_->EndTurn(this, oldestLeft);
}

} // namespace Tolvex
