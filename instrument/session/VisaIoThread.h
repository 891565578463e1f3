// Tolvex::VisaIoThread: the worker that reads the answers of a VisaScpi
// session, so that the thread that asked for an answer can go on running the
// session's waiting callback (it raises IoWaitEvent, where a GUI thread
// processes its events) until the answer is in. One answer is one job of
// the worker, all its pieces: the session's reader runs viRead after viRead
// until the answer ends.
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
// Leaving a read: the caller may stop waiting before its answer is in (its
// call was abandoned, or an exception came out of the waiting callback). A
// viRead can't be called back: the answer is read on to its end (every
// piece of it, dropped), its time-out or an error, closing its session
// ends it, into storage the caller does not own. Until then the instrument
// stays kept: the caller, on its way out, takes the keeper's token, and the
// worker lets it go once the read is over and it is idle again.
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
#include <string>

namespace Tolvex {

class VisaIoThread : public BasicSSThread {
public:
    // How long the worker stays near after a read: long enough for the next
    // read of a series of queries, short against a user's pace.
    static constexpr std::chrono::milliseconds kStayNear{100};

    // Runs on the thread that called Read, once per 1 ms bound that passed
    // without the read completing; no lock of the thread is held. It may
    // throw: the caller then leaves the read.
    using WaitingCallback = std::function<void()>;
    // Reads one whole answer of the session, on the worker: appends its
    // bytes to the answer and returns the status of the read that ended it.
    // The text flag is the caller's (a text answer is wanted).
    using AnswerReader = std::function<ViStatus(ViSession session, bool text, std::string& answer)>;
    // Keeps the instrument for a read its caller leaves while it runs, as
    // long as the token lives. Called on the caller's thread.
    using InstrumentKeeper = std::function<std::shared_ptr<const void>()>;
    // Whether the caller's call was abandoned; asked on the calling thread.
    using Abandoned = std::function<bool()>;

    // The thread starts waiting at once. Whatever the callbacks use must
    // outlive the thread.
    VisaIoThread(WaitingCallback whileWaiting, AnswerReader reader, InstrumentKeeper keeper,
                 std::chrono::milliseconds stayNear = kStayNear);
    // Stops and joins the thread; no read may be waited for. A read that was
    // left is waited for: close its session first.
    ~VisaIoThread() override;

    // Hands the reading of one answer to the worker and returns its status,
    // with the answer. Waits for the completion in bounds of 1 ms and runs
    // the waiting callback on the calling thread after each bound that
    // passed without it; a read that completes within the first bound runs
    // nothing. One read at a time. The caller leaves the read, which runs on
    // and keeps the instrument, as soon as its call is abandoned (at once
    // when it was before the read began, so that the answer still goes to
    // the worker), or when the waiting callback throws (the exception passes
    // on): VI_ERROR_ABORT with nothing read. So is every read asked while
    // the worker is still busy with a read that was left.
    ViStatus Read(ViSession session, bool text, std::string& answer, const Abandoned& abandoned);
    // Wakes the caller of the read in progress to ask whether its call was
    // abandoned (from the waiting callback: when the callback returns). Any
    // thread.
    void Abandon();
    // Waits until no read runs on the worker and the instrument a left read
    // kept is let go; a left read ends when the VISA library ends it. Not
    // while a read is waited for.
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

    // Clears busy, wakes a caller that sleeps on it, then lets go what a left
    // read kept and drops its answer.
    void Finish();
    // The caller stops waiting for the read it handed over: the read keeps
    // the instrument until it has ended.
    void Leave() noexcept;
    // Waits near for a request handed on directly; false when none came in
    // time (or the thread stops) and the worker goes back to its wait set.
    bool AwaitDirectRequest();

    const WaitingCallback whileWaiting_;
    const AnswerReader reader_;
    const InstrumentKeeper keeper_;
    const std::chrono::milliseconds stayNear_;
    Semaphore semaphore_{0, -1};
    // The request and its result. Written by the caller before the request
    // is handed on (semaphore or handOver_) and read by it after busy_ is
    // seen clear; the worker uses them only in between. A caller that left
    // never reads them: the worker drops the answer.
    ViStatus status_ = VI_SUCCESS;
    ViSession session_ = VI_NULL;
    bool text_ = false;
    std::string answer_;
    std::atomic<bool> busy_{false};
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
    // Under doneLock_: the caller of the running read has left it; what it
    // keeps until the read ends; set while the worker lets that go.
    bool callerLeft_ = false;
    std::shared_ptr<const void> heldForRead_;
    bool lettingGo_ = false;
    // Where a near worker sleeps; stopping_ sends it back to its wait set.
    std::mutex nearLock_;
    std::condition_variable near_;
    bool stopping_ = false; // under nearLock_
};

} // namespace Tolvex
