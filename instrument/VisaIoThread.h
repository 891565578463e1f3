// Tolvex::VisaIoThread: the worker that performs the blocking viRead of a
// VisaScpi session, so that the thread that asked for the read can go on
// raising the session's IoWaitEvent (a GUI thread processes its events there)
// until the read has completed.
#pragma once

#include "foundation/BasicSSThread.h"
#include "foundation/Semaphore.h"
#include "platform/visa/visa.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Tolvex {

class VisaScpi;

class VisaIoThread : public BasicSSThread {
public:
    // Construct from the owner's constructor; the thread starts waiting at
    // once. The owner must outlive the thread.
    explicit VisaIoThread(VisaScpi* owner);
    // Stops and joins the thread; no read may be pending.
    ~VisaIoThread() override;

    // Hands one viRead to the worker and returns its status. Waits for the
    // completion in bounds of 1 ms and raises the owner's IoWaitEvent on the
    // calling thread after each bound that passed without it; a read that
    // completes within the first bound raises nothing. One read at a time.
    ViStatus Read(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 returnCount);

protected:
    void Init() override;
    void OnEvent(int waitCode) override;

private:
    // Clears busy and wakes the caller.
    void Finish();

    VisaScpi* owner_;
    Semaphore semaphore_{0, -1};
    // The request and its result. Written by the caller before busy_ is set
    // and read by it after busy_ is seen clear; the worker uses them only in
    // between.
    ViStatus status_ = VI_SUCCESS;
    ViSession session_ = VI_NULL;
    ViPBuf buffer_ = nullptr;
    ViUInt32 count_ = 0;
    ViPUInt32 returnCount_ = nullptr;
    std::atomic<bool> busy_{false};
    std::mutex doneLock_;
    std::condition_variable done_;
};

} // namespace Tolvex
