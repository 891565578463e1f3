// Tolvex::MultipleObjects: waits until any one of several waitable objects is
// signalled and answers with the wait code under which it was added. The
// order of adding is the priority: when several members are signalled, the
// first added wins and the others stay signalled for the next wait.
#pragma once

#include "foundation/threads/Mutex.h"
#include "foundation/threads/Semaphore.h"
#include "foundation/threads/SyncObject.h"

#include <memory>
#include <vector>

namespace Tolvex {

class MoSyncObjectOwner;

class MultipleObjects {
public:
    MultipleObjects();
    virtual ~MultipleObjects();
    MultipleObjects(const MultipleObjects&) = delete;
    MultipleObjects& operator=(const MultipleObjects&) = delete;

    // False for a null object.
    bool Add(SyncObject* object, int waitCode);
    // The wait code of the first signalled member (consuming an auto-reset
    // signal); 0 on time-out; -1 at once when the set is empty or disarmed
    // (a member was removed or destroyed). Code 0 can't be told from a
    // time-out, so sets waited on with a limit give no member code 0.
    int WaitAny(int milliseconds);
    // Takes the first entry for the object out of the set and disarms it.
    void Remove(SyncObject* object);
    // Discards pending notifications.
    void Drain();

    bool IsArmed() const;

private:
    friend class MoSyncObjectOwner;

    struct WaitEntry {
        bool inUse;
        SyncObject* object;
        int waitCode;
    };

    void Signalled();
    void Destroyed(SyncObject* object);
    bool IsMember(SyncObject* object) const; // lock held

    mutable Mutex lock_; // entries and armed
    bool armed_ = false;
    std::vector<WaitEntry> entries_;
    std::unique_ptr<MoSyncObjectOwner> owner_;
    Semaphore notifications_{0, -1};
};

class MoSyncObjectOwner : public SyncObjectOwner {
public:
    explicit MoSyncObjectOwner(MultipleObjects* set);
    int32_t Key() const override { return key_; }
    void OnSignalled() override;
    void OnDestroyed(SyncObject* object) override;

private:
    MultipleObjects* set_;
    int32_t key_;
};

} // namespace Tolvex
