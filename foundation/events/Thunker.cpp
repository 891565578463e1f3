/*
 * Runs the bound notification at once on the GUI thread; from other threads it posts a hop, whose
 * run is marked as a turn.
 */
#include "foundation/events/Thunker.h"

#include "foundation/threads/SingletonService.h"
#include "platform/os/Os.h"

namespace Tolvex {

Thunker::Thunker() : dispatcher_(this) {}

Thunker::~Thunker() = default;

bool Thunker::Thunk()
{
    if (!notification_.IsConnected())
        return false;
    if (Platform::CurrentThreadId() != Sylvarn::MainThreadId()) {
        dispatcher_.Post();
        return true;
    }
    // The callbacks have finished when false is returned, so the caller has nothing to wait for.
    Fire();
    return false;
}

void Thunker::Fire()
{
    notification_.Raise(ThunkNotification(false));
}

void Thunker::FireTurn()
{
    notification_.Raise(ThunkNotification(true));
}

} // namespace Tolvex
