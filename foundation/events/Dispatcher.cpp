#include "foundation/events/Dispatcher.h"

#include "foundation/events/Thunker.h"

#include <QEvent>

namespace Tolvex {

Dispatcher::Dispatcher(Thunker* owner) : QObject(nullptr), owner_(owner), id_(QEvent::registerEventType(-1))
{
    connect(this, &Dispatcher::send, this, &Dispatcher::receive, Qt::QueuedConnection);
}

Dispatcher::~Dispatcher()
{
    // Destroying the QObject also discards posted calls of receive that have
    // not run yet.
    disconnect(this, nullptr, nullptr, nullptr);
}

void Dispatcher::Post()
{
    if (posted_.exchange(true))
        return;
    emit send(id_);
}

void Dispatcher::receive(int id)
{
    if (id != id_ || owner_ == nullptr)
        return;
    // Cleared before the run begins: whatever is queued after this point is
    // either in the run or has sent a hop of its own.
    posted_ = false;
    owner_->FireTurn();
}

} // namespace Tolvex
