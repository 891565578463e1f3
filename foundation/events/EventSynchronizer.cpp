/*
 * Makes a raise from a worker thread block until its event has been delivered. Deliver queues the
 * event, then sleeps in the Synchronizer until IsDelivered holds for the sequence number it was
 * given. Delivery runs come in through OnNotification, and RunEnded wakes the sleepers to check
 * again.
 */
#include "foundation/events/EventSynchronizer.h"

#include <utility>

namespace Tolvex {

EventSynchronizer::EventSynchronizer() : EventSynchronizer(std::make_shared<EventSource::TurnOrder>()) {}

EventSynchronizer::EventSynchronizer(const EventSource& source) : EventSynchronizer(source.Order()) {}

EventSynchronizer::EventSynchronizer(std::shared_ptr<EventSource::TurnOrder> order)
    : BasicEventSynchronizer(std::move(order)), synchronizer_(std::make_unique<Synchronizer>())
{
    synchronizer_->GetThunker().Notification().Connect(this, &EventSynchronizer::OnNotification);
}

EventSynchronizer::~EventSynchronizer()
{
    // Until this returns, another queue's EndTurn may call PostTurn here, which needs
    // synchronizer_; so leaving comes before the reset.
    LeaveTurnOrder();
    // Releases waiting raisers before the base frees the undelivered events.
    synchronizer_.reset();
}

bool EventSynchronizer::Deliver(Sylvarn::PendingEvent* pending)
{
    const uint64_t sequence = Enqueue(pending, synchronizer_->GetThunker());
    // Nothing will deliver a dropped event: its raiser must not wait for it.
    if (sequence == kDropped)
        return false;
    return synchronizer_->BeginSynchronize([this, sequence] { return IsDelivered(sequence); });
}

Sylvarn::EventSynchronizerIntf* EventSynchronizer::Create()
{
    return new EventSynchronizer(Order());
}

void EventSynchronizer::PostTurn()
{
    synchronizer_->GetThunker().GetDispatcher().Post();
}

void EventSynchronizer::RunEnded()
{
    synchronizer_->EndSynchronize();
}

} // namespace Tolvex
