/*
 * Forwards to a recursive Poco mutex, which IsLocked probes by taking and releasing it.
 */
#include "foundation/threads/Mutex.h"

namespace Tolvex {

bool Mutex::Lock()
{
    mutex_.lock();
    return true;
}

bool Mutex::Unlock()
{
    mutex_.unlock();
    return true;
}

bool Mutex::IsLocked()
{
    if (!mutex_.tryLock())
        return true;
    mutex_.unlock();
    return false;
}

} // namespace Tolvex
