#include "foundation/threads/MultipleObjects.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace Tolvex {

namespace {

// A counter rather than the set's address: an address does not fit the
// 32-bit key without collisions.
int32_t NextOwnerKey()
{
    static std::atomic<int32_t> next{1};
    return next.fetch_add(1);
}

} // namespace

MoSyncObjectOwner::MoSyncObjectOwner(MultipleObjects* set) : set_(set), key_(NextOwnerKey()) {}

void MoSyncObjectOwner::OnSignalled()
{
    set_->Signalled();
}

void MoSyncObjectOwner::OnDestroyed(SyncObject* object)
{
    set_->Destroyed(object);
}

MultipleObjects::MultipleObjects() : owner_(std::make_unique<MoSyncObjectOwner>(this)) {}

MultipleObjects::~MultipleObjects()
{
    std::vector<SyncObject*> members;
    {
        MutexLock guard(lock_);
        for (const auto& entry : entries_)
            if (entry.inUse && std::find(members.begin(), members.end(), entry.object) == members.end())
                members.push_back(entry.object);
        entries_.clear();
        armed_ = false;
    }
    // Outside the set's lock: a member being destroyed tells the set under its
    // own lock, so taking the two the other way round could deadlock.
    for (auto* object : members)
        object->RemoveOwner(owner_.get());
}

bool MultipleObjects::Add(SyncObject* object, int waitCode)
{
    if (object == nullptr)
        return false;
    {
        MutexLock guard(lock_);
        entries_.push_back(WaitEntry{true, object, waitCode});
        armed_ = std::all_of(entries_.begin(), entries_.end(), [](const WaitEntry& e) { return e.inUse; });
    }
    object->AddOwner(owner_.get());
    // Tested after registering, so that a signal in between is not missed; a
    // second notification for the same signal only makes the wait look again.
    if (object->IsSignalled())
        notifications_.Release(1);
    return true;
}

int MultipleObjects::WaitAny(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // Only -1 waits without limit; any other negative value only tests.
    const bool forever = milliseconds == -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        if (!IsArmed())
            return -1;
        int wait = -1;
        if (!forever) {
            // Rounded up: a wait of 1 ms that rounded down to 0 would only test,
            // and a caller polling every millisecond would spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        if (!notifications_.Wait(wait))
            return 0;
        MutexLock guard(lock_);
        if (!armed_)
            return -1;
        for (const auto& entry : entries_) {
            // Wait(0) rather than an unlimited wait: if another thread took
            // the signal since the test, the scan goes on instead of blocking
            // with the set's lock held.
            if (entry.inUse && entry.object->IsSignalled() && entry.object->Wait(0))
                return entry.waitCode;
        }
        // The signal was consumed elsewhere: wait for the next one.
    }
}

void MultipleObjects::Remove(SyncObject* object)
{
    bool detach = false;
    {
        MutexLock guard(lock_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [object](const WaitEntry& e) { return e.inUse && e.object == object; });
        if (it == entries_.end())
            return;
        it->inUse = false;
        it->object = nullptr;
        armed_ = false;
        detach = !IsMember(object);
    }
    // An object that keeps a pointer to this set's owner after the set is gone
    // would call a freed owner when it is destroyed.
    if (detach)
        object->RemoveOwner(owner_.get());
    // Wake a waiter so that it sees the set disarmed.
    notifications_.Release(1);
}

void MultipleObjects::Drain()
{
    while (notifications_.Wait(0)) {
    }
}

bool MultipleObjects::IsArmed() const
{
    MutexLock guard(lock_);
    return armed_;
}

void MultipleObjects::Signalled()
{
    notifications_.Release(1);
}

void MultipleObjects::Destroyed(SyncObject* object)
{
    {
        MutexLock guard(lock_);
        for (auto& entry : entries_) {
            if (entry.inUse && entry.object == object) {
                entry.inUse = false;
                entry.object = nullptr;
                armed_ = false;
            }
        }
    }
    // Wake a waiter so that it answers -1 instead of waiting for a member
    // that can no longer be signalled.
    notifications_.Release(1);
}

bool MultipleObjects::IsMember(SyncObject* object) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [object](const WaitEntry& e) { return e.inUse && e.object == object; });
}

} // namespace Tolvex
