// Waitable objects and the owners that hear of their signals. A wait set
// (MultipleObjects) registers itself as owner of each member so that it learns
// of a signal without polling, and of a member's destruction so that it never
// waits on a freed object.
#pragma once

#include "foundation/threads/Mutex.h"
#include "foundation/threads/Noncopyable.h"

#include <cstdint>
#include <map>

namespace Tolvex {

class SyncObject;

class SyncObjectOwner {
public:
    // Owners are filed under their key; one owner per key and object.
    virtual int32_t Key() const = 0;
    // Called under the signalled object's lock: must not block.
    virtual void OnSignalled() = 0;
    // The object is about to be destroyed; the owner must forget it.
    virtual void OnDestroyed(SyncObject* object) = 0;
    virtual ~SyncObjectOwner() = default;
};

class SyncObject : private Noncopyable {
public:
    virtual ~SyncObject();

    // Milliseconds: -1 waits without limit, 0 only tests. Other negative
    // values count as 0. Returns true when the object was signalled (and, for
    // auto-reset objects, consumed).
    virtual bool Wait(int milliseconds) = 0;
    // Never waits and never consumes.
    virtual bool IsSignalled() const = 0;

    void AddOwner(SyncObjectOwner* owner);
    void RemoveOwner(SyncObjectOwner* owner);
    // Tells every owner, in ascending key order.
    void NotifySignalled();

protected:
    SyncObject() = default;
    // Tells every owner that the object goes away and forgets them. Each
    // derived destructor calls it first, while the object is still whole,
    // because owners may still look at the object until they have been told.
    void DetachOwners();

private:
    Mutex ownersLock_;
    std::map<int32_t, SyncObjectOwner*> owners_;
};

} // namespace Tolvex
