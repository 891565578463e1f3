#include "foundation/events/EventThunker.h"

#include <utility>

namespace Tolvex {

EventThunker::EventThunker() : EventThunker(std::make_shared<EventSource::TurnOrder>()) {}

EventThunker::EventThunker(const EventSource& source) : EventThunker(source.Order()) {}

EventThunker::EventThunker(std::shared_ptr<EventSource::TurnOrder> order)
    : BasicEventSynchronizer(std::move(order)), thunker_(std::make_unique<Thunker>())
{
    thunker_->Notification().Connect(this, &EventThunker::OnNotification);
}

EventThunker::~EventThunker()
{
    LeaveTurnOrder();
    // The thunker (and with it every posted hop) goes before the base frees
    // the undelivered events.
    thunker_.reset();
}

bool EventThunker::Deliver(Sylvarn::PendingEvent* pending)
{
    // A dropped event posts no hop: in a storm the hops would pile up instead.
    if (Enqueue(pending, *thunker_) == kDropped)
        return false;
    return thunker_->Thunk();
}

Sylvarn::EventSynchronizerIntf* EventThunker::Create()
{
    return new EventThunker(Order());
}

void EventThunker::PostTurn()
{
    thunker_->GetDispatcher().Post();
}

} // namespace Tolvex
