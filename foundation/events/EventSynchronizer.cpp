#include "foundation/events/EventSynchronizer.h"

namespace Tolvex {

EventSynchronizer::EventSynchronizer() : synchronizer_(std::make_unique<Synchronizer>())
{
    synchronizer_->GetThunker().Notification().Connect(this, &EventSynchronizer::OnNotification);
}

EventSynchronizer::~EventSynchronizer()
{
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
    return new EventSynchronizer;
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
