// Queues for handlers switched to thunked (1) or synchronized (2) delivery.
#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSynchronizer.h"
#include "foundation/events/EventThunker.h"

namespace Sylvarn {

EventSynchronizerIntf* CreateEventQueue(int mode)
{
    switch (mode) {
    case 1:
        return new Tolvex::EventThunker;
    case 2:
        return new Tolvex::EventSynchronizer;
    default:
        return nullptr;
    }
}

} // namespace Sylvarn
