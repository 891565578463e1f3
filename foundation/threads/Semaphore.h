// Tolvex::Semaphore: a counting semaphore that tells its owners (wait sets)
// whenever a count can be taken.
#pragma once

#include "foundation/threads/Mutex.h"
#include "foundation/threads/SyncObject.h"
#include "foundation/threads/WaitableEvent.h"

#include <cstdint>

namespace Tolvex {

class Semaphore : public SyncObject {
public:
    // A maximum of -1 means 4294967295. The count starts at the smaller of
    // the two (both taken as unsigned).
    Semaphore(int initial, int maximum);
    ~Semaphore() override;

    // Adds n (at least 1) to the count, capped at the maximum. False for n < 1.
    bool Release(int n = 1);
    // Takes one count; false on time-out.
    bool Wait(int milliseconds) override;
    bool IsSignalled() const override;
    uint32_t Count() const;
    void Clear();
    // Signals the availability and tells the owners without changing the
    // count; a waiter that finds no count goes on waiting.
    void Notify();

private:
    const uint32_t maximum_;
    uint32_t count_;
    mutable Mutex lock_;
    Event available_{false, false};
};

} // namespace Tolvex
