#include "instrument/session/VisaIoThread.h"

#include <algorithm>
#include <utility>

namespace Tolvex {

namespace {

using Clock = std::chrono::steady_clock;

// The other side's part is quick when it took no longer than this on
// average; then a watch of up to kWatch, which covers a wake-up of the other
// side on a busy machine, is worth its CPU time.
constexpr std::chrono::microseconds kQuick(25);
constexpr std::chrono::microseconds kWatch(100);

// Tells the core that this is a wait loop: it gives the sibling hardware
// thread the pipeline, without a system call.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// Watches for the condition for at most the given time; true when it held.
// Only the pause instruction between looks, no system call: offering the
// core to the scheduler (sched_yield) cost more than it saved, and a watch
// this short ends long before the scheduler would take the core anyway.
template <class Condition>
bool Watch(Clock::duration time, const Condition& condition)
{
    if (condition())
        return true;
    if (time <= Clock::duration::zero())
        return false;
    const auto until = Clock::now() + time;
    for (;;) {
        for (int i = 0; i < 8; ++i) {
            CpuRelax();
            if (condition())
                return true;
        }
        if (Clock::now() >= until)
            return false;
    }
}

} // namespace

Clock::duration VisaIoThread::WatchTime::Get() const
{
    return average_ <= kQuick ? Clock::duration(kWatch) : Clock::duration::zero();
}

void VisaIoThread::WatchTime::Observe(Clock::duration took)
{
    // A running average over the last eight or so, each counted at most at
    // four times the limit, so that after a slow spell a few quick parts
    // bring watching back.
    const Clock::duration counted = std::min<Clock::duration>(std::max(took, Clock::duration::zero()), 4 * kQuick);
    average_ += (counted - average_) / 8;
}

VisaIoThread::VisaIoThread(WaitingCallback whileWaiting, AnswerReader reader, InstrumentKeeper keeper,
                           std::chrono::milliseconds stayNear)
    : BasicSSThread("VisaIoThread"), whileWaiting_(std::move(whileWaiting)), reader_(std::move(reader)),
      keeper_(std::move(keeper)), stayNear_(stayNear)
{
    Start();
    Resume();
}

VisaIoThread::~VisaIoThread()
{
    {
        std::lock_guard<std::mutex> lock(nearLock_);
        stopping_ = true;
    }
    near_.notify_all();
    // The worker calls OnEvent of this class until it is joined.
    Stop(true);
}

void VisaIoThread::Init()
{
    BasicSSThread::Init();
    AddWaitObject(&semaphore_, WaitWork);
}

ViStatus VisaIoThread::Read(ViSession session, bool text, std::string& answer, const Abandoned& abandoned)
{
    answer.clear();
    // A read that was left still runs: its request fields are in use.
    if (busy_.load(std::memory_order_acquire))
        return VI_ERROR_ABORT;
    session_ = session;
    text_ = text;
    handedAt_ = Clock::now();
    busy_.store(true, std::memory_order_relaxed);
    // A worker still near after its last read takes the request directly;
    // otherwise the semaphore wakes it. The exchange publishes the request
    // fields either way.
    int near = WorkerNear;
    if (handOver_.compare_exchange_strong(near, RequestHandedOn, std::memory_order_acq_rel)) {
        // Through the lock, so that a worker between its test and its sleep
        // does not miss the notification.
        { std::lock_guard<std::mutex> lock(nearLock_); }
        near_.notify_one();
    } else {
        semaphore_.Release(1);
    }

    // From here on, every way out before the read has completed leaves it
    // running, with the instrument kept: an abandon, an exception out of the
    // waiting callback.
    struct LeaveUnlessCompleted {
        VisaIoThread& io;
        bool completed = false;
        ~LeaveUnlessCompleted()
        {
            if (!completed)
                io.Leave();
        }
    } leaving{*this};

    // Abandoned before it began: the answer the command brings is read on
    // the worker all the same, so that it reaches nobody.
    if (abandoned())
        return VI_ERROR_ABORT;
    const auto done = [this] { return !busy_.load(std::memory_order_acquire); };
    const auto over = [&] { return done() || abandoned(); };
    auto bound = handedAt_ + std::chrono::milliseconds(1);
    if (!Watch(callerWatch_.Get(), over)) {
        // Waiting on the completion rather than sleeping 1 ms at a time: the
        // caller gets the answer as soon as the read is done, and a GUI
        // thread still gets its notification after every millisecond of
        // waiting.
        std::unique_lock<std::mutex> lock(doneLock_);
        while (!done_.wait_until(lock, bound, over)) {
            lock.unlock();
            if (whileWaiting_)
                whileWaiting_();
            lock.lock();
            bound = Clock::now() + std::chrono::milliseconds(1);
        }
    }
    // A completion wins over an abandon that came at the same time.
    if (!done())
        return VI_ERROR_ABORT;
    leaving.completed = true;
    answer.swap(answer_);
    callerWatch_.Observe(readTook_);
    returnedAt_ = Clock::now();
    return status_;
}

void VisaIoThread::Leave() noexcept
{
    std::shared_ptr<const void> keep;
    if (keeper_) {
        try {
            keep = keeper_();
        } catch (...) {
            // Out of memory: the read runs on without a keep.
        }
    }
    std::string dropped;
    {
        std::lock_guard<std::mutex> lock(doneLock_);
        if (busy_.load(std::memory_order_relaxed)) {
            callerLeft_ = true;
            heldForRead_ = std::move(keep);
        } else {
            // Completed meanwhile: nobody takes its answer.
            dropped.swap(answer_);
        }
    }
    // The keep of a read that has ended goes at once, not under the lock,
    // as letting it go may run anything.
    keep.reset();
}

void VisaIoThread::Abandon()
{
    // Through the lock, so that a caller between its test and its sleep
    // does not miss the notification.
    { std::lock_guard<std::mutex> lock(doneLock_); }
    done_.notify_all();
}

void VisaIoThread::AwaitIdle()
{
    std::unique_lock<std::mutex> lock(doneLock_);
    done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire) && !lettingGo_; });
}

void VisaIoThread::OnEvent(int waitCode)
{
    if (waitCode != WaitWork) {
        Finish();
        return;
    }
    do {
        // The caller's part since its last read, its own wake-up left out.
        if (returnedAt_ != Clock::time_point())
            workerWatch_.Observe(handedAt_ - returnedAt_);
        const auto started = Clock::now();
        answer_.clear();
        try {
            status_ = reader_(session_, text_, answer_);
        } catch (...) {
            // Out of memory for the answer: it is no answer, and the caller
            // still gets its completion.
            answer_.clear();
            status_ = VI_ERROR_SYSTEM_ERROR;
        }
        readTook_ = Clock::now() - started;
        // Near before the completion is seen, so that the caller's next
        // request already finds the worker there.
        handOver_.store(WorkerNear, std::memory_order_release);
        Finish();
    } while (AwaitDirectRequest());
}

bool VisaIoThread::AwaitDirectRequest()
{
    const auto handed = [this] { return handOver_.load(std::memory_order_acquire) == RequestHandedOn; };
    if (!Watch(workerWatch_.Get(), handed)) {
        std::unique_lock<std::mutex> lock(nearLock_);
        near_.wait_for(lock, stayNear_, [&] { return stopping_ || handed(); });
    }
    // Leave, unless a request came in the meantime: a caller that finds the
    // worker away uses the semaphore.
    int near = WorkerNear;
    if (handOver_.compare_exchange_strong(near, WorkerAway, std::memory_order_acq_rel))
        return false;
    handOver_.store(WorkerAway, std::memory_order_relaxed);
    return true;
}

void VisaIoThread::Finish()
{
    std::shared_ptr<const void> held;
    std::string dropped;
    {
        // Under the lock, so that a caller between its test and its sleep
        // does not miss the notification.
        std::lock_guard<std::mutex> lock(doneLock_);
        if (callerLeft_) {
            dropped.swap(answer_);
            callerLeft_ = false;
        }
        held.swap(heldForRead_);
        lettingGo_ = static_cast<bool>(held);
        busy_.store(false, std::memory_order_release);
    }
    // The caller of Read, or one that awaits a left read.
    done_.notify_all();
    if (!held)
        return;
    // Idle first: whoever its end lets in finds the worker free for a read.
    held.reset();
    {
        std::lock_guard<std::mutex> lock(doneLock_);
        lettingGo_ = false;
    }
    done_.notify_all();
}

} // namespace Tolvex
