#include "foundation/threads/SyncObject.h"

namespace Tolvex {

SyncObject::~SyncObject()
{
    DetachOwners();
}

void SyncObject::AddOwner(SyncObjectOwner* owner)
{
    if (owner == nullptr)
        return;
    MutexLock guard(ownersLock_);
    owners_[owner->Key()] = owner;
}

void SyncObject::RemoveOwner(SyncObjectOwner* owner)
{
    if (owner == nullptr)
        return;
    MutexLock guard(ownersLock_);
    owners_.erase(owner->Key());
}

void SyncObject::NotifySignalled()
{
    MutexLock guard(ownersLock_);
    for (auto& entry : owners_)
        entry.second->OnSignalled();
}

void SyncObject::DetachOwners()
{
    std::map<int32_t, SyncObjectOwner*> owners;
    {
        MutexLock guard(ownersLock_);
        owners.swap(owners_);
    }
    // Told outside the lock: a wait set takes its own lock in OnDestroyed and
    // holds it while it looks at its members, which take this lock when they
    // are signalled.
    for (auto& entry : owners)
        entry.second->OnDestroyed(this);
}

} // namespace Tolvex
