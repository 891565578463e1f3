// Queues for handlers switched to thunked (1) or synchronized (2) delivery.
#include "foundation/EventHandler.h"
#include "foundation/EventSynchronizer.h"
#include "foundation/EventThunker.h"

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
