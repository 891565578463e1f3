#include "instrument/session/VisaIoThread.h"

#include <utility>

namespace Tolvex {

VisaIoThread::VisaIoThread(WaitingCallback whileWaiting, std::chrono::milliseconds stayNear)
    : BasicSSThread("VisaIoThread"), whileWaiting_(std::move(whileWaiting)), stayNear_(stayNear)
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

ViStatus VisaIoThread::Read(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 returnCount)
{
    session_ = session;
    buffer_ = buffer;
    count_ = count;
    returnCount_ = returnCount;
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

    // Sleeping on the completion rather than 1 ms at a time: the caller gets
    // the answer as soon as the read is done, and a GUI thread still gets
    // its notification after every millisecond of waiting.
    const auto done = [this] { return !busy_.load(std::memory_order_acquire); };
    std::unique_lock<std::mutex> lock(doneLock_);
    auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (!done_.wait_until(lock, bound, done)) {
        lock.unlock();
        if (whileWaiting_)
            whileWaiting_();
        lock.lock();
        bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    }
    return status_;
}

void VisaIoThread::OnEvent(int waitCode)
{
    if (waitCode != WaitWork) {
        Finish();
        return;
    }
    do {
        status_ = viRead(session_, buffer_, count_, returnCount_);
        // Near before the completion is seen, so that the caller's next
        // request already finds the worker there.
        handOver_.store(WorkerNear, std::memory_order_release);
        Finish();
    } while (AwaitDirectRequest());
}

bool VisaIoThread::AwaitDirectRequest()
{
    {
        std::unique_lock<std::mutex> lock(nearLock_);
        near_.wait_for(lock, stayNear_, [this] {
            return stopping_ || handOver_.load(std::memory_order_acquire) == RequestHandedOn;
        });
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
    {
        // Under the lock, so that a caller between its test and its sleep
        // does not miss the notification.
        std::lock_guard<std::mutex> lock(doneLock_);
        busy_.store(false, std::memory_order_release);
    }
    done_.notify_one();
}

} // namespace Tolvex
