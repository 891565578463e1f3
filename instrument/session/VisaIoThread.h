// Tolvex::VisaIoThread: the worker that performs the blocking viRead of a
// VisaScpi session, so that the thread that asked for the read can go on
// running the session's waiting callback (it raises IoWaitEvent, where a GUI
// thread processes its events) until the read has completed.
//
// Hand-over: the first read request, and one after a quiet spell, goes
// through the semaphore, which wakes the worker in its wait set. After each
// read the worker stays near for a while, waiting on a condition of its own:
// a request made then is handed to it directly, which wakes it with one
// notification instead of the wait set's chain of them. The caller waits on
// the completion in bounds of 1 ms.
//
// Each side watches for the other for up to 100 us before it sleeps, but
// only while the other side's own part lately took a few microseconds: the
// read, for the caller (a fast instrument with its answer ready), and the
// caller's work between two reads, for the worker (a query's read follows
// its write closely). Watching then saves two wake-ups per query and ends
// as soon as the other side is done; it looks with the processor's pause
// instruction only, never a system call. With a slow instrument, or reads far
// apart, neither side watches: a session that waits or idles costs no CPU.
//
// Abandoning: the caller's wait can be ended before the read completes (the
// owner is going away and must not wait the time-out out). The viRead itself
// can't be called back: it runs on until the VISA library ends it, closing
// its session does, into the buffer it was given, which must outlive it. The
// worker keeps the count it returns to itself, so nothing of the caller's
// stack is written after Read returned. A caller that must hold something
// until such a read has ended (the instrument it keeps) hands it over with
// HoldUntilAbandonedReadEnds; the worker lets it go once the read is over.
#pragma once

#include "foundation/threads/BasicSSThread.h"
#include "foundation/threads/Semaphore.h"
#include "platform/visa/visa.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Tolvex {

class VisaIoThread : public BasicSSThread {
public:
    // How long the worker stays near after a read: long enough for the next
    // read of a series of queries, short against a user's pace.
    static constexpr std::chrono::milliseconds kStayNear{100};

    // Runs on the thread that called Read, once per 1 ms bound that passed
    // without the read completing; no lock of the thread is held.
    using WaitingCallback = std::function<void()>;

    // The thread starts waiting at once. Whatever the callback uses must
    // outlive the thread.
    explicit VisaIoThread(WaitingCallback whileWaiting, std::chrono::milliseconds stayNear = kStayNear);
    // Stops and joins the thread; no read may be waited for. A read that was
    // abandoned is waited for: close its session first.
    ~VisaIoThread() override;

    // Hands one viRead to the worker and returns its status. Waits for the
    // completion in bounds of 1 ms and runs the waiting callback on the
    // calling thread after each bound that passed without it; a read that
    // completes within the first bound runs nothing. One read at a time.
    // VI_ERROR_ABORT with nothing read when the wait was abandoned, and for
    // every read asked while the worker is still busy with that one.
    ViStatus Read(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 returnCount);
    // Ends the wait of the read in progress, if there is one: Read returns
    // at once (from the waiting callback: when the callback returns). Any
    // thread.
    void Abandon();
    // After Read answered VI_ERROR_ABORT: the worker keeps the object (not
    // an empty one) until the read that still runs has ended, and lets it
    // go there, after the worker is idle again. False, and the object is let
    // go at once, when no read runs any more or the running read already
    // holds one. Any thread.
    bool HoldUntilAbandonedReadEnds(std::shared_ptr<const void> held);
    // Waits until no read runs on the worker; an abandoned one ends when
    // the VISA library ends it. Not while a read is waited for.
    void AwaitIdle();

protected:
    void Init() override;
    void OnEvent(int waitCode) override;

private:
    enum HandOver : int {
        WorkerAway = 0,  // the worker waits in its wait set: requests go through the semaphore
        WorkerNear,      // the worker has finished a read and waits for the next one itself
        RequestHandedOn, // a request was given to the near worker directly
    };

    using Clock = std::chrono::steady_clock;

    // How long one side watches for the other before it sleeps, from how
    // long the other side's own part took the last few times.
    class WatchTime {
    public:
        Clock::duration Get() const;
        void Observe(Clock::duration took);

    private:
        Clock::duration average_{};
    };

    // Clears busy and wakes a caller that sleeps on it.
    void Finish();
    // Waits near for a request handed on directly; false when none came in
    // time (or the thread stops) and the worker goes back to its wait set.
    bool AwaitDirectRequest();

    const WaitingCallback whileWaiting_;
    const std::chrono::milliseconds stayNear_;
    Semaphore semaphore_{0, -1};
    // The request and its result. Written by the caller before the request
    // is handed on (semaphore or handOver_) and read by it after busy_ is
    // seen clear; the worker uses them only in between.
    ViStatus status_ = VI_SUCCESS;
    ViSession session_ = VI_NULL;
    ViPBuf buffer_ = nullptr;
    ViUInt32 count_ = 0;
    ViUInt32 returned_ = 0;
    std::atomic<bool> busy_{false};
    // Set by Abandon; cleared when the next read is asked for.
    std::atomic<bool> abandoned_{false};
    std::atomic<int> handOver_{WorkerAway};
    // The caller's last return and its next hand-over, published with the
    // request; how long the read took, published with its result.
    Clock::time_point returnedAt_{};
    Clock::time_point handedAt_{};
    Clock::duration readTook_{};
    WatchTime callerWatch_; // the caller's alone
    WatchTime workerWatch_; // the worker's alone
    std::mutex doneLock_;
    std::condition_variable done_;
    std::shared_ptr<const void> heldForRead_; // under doneLock_: let go when the running read ends
    // Where a near worker sleeps; stopping_ sends it back to its wait set.
    std::mutex nearLock_;
    std::condition_variable near_;
    bool stopping_ = false; // under nearLock_
};

} // namespace Tolvex
