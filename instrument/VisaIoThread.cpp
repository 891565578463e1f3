#include "instrument/VisaIoThread.h"

#include "instrument/VisaScpi.h"

#include <chrono>
#include <thread>

namespace Tolvex {

namespace {

// Waking a blocked thread costs tens of microseconds, more on a busy
// machine, while an instrument that has its answer ready delivers it in
// less. Both sides therefore look for the other's hand-over for this long
// before they block: the caller for the completion, the worker for the next
// request (a query's read follows its write closely).
constexpr std::chrono::microseconds kSpin(200);

template <class Condition>
bool SpinFor(const Condition& condition)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

VisaIoThread::VisaIoThread(VisaScpi* owner) : BasicSSThread("VisaIoThread"), owner_(owner)
{
    Start();
    Resume();
}

VisaIoThread::~VisaIoThread()
{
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
    busy_.store(true, std::memory_order_release);
    semaphore_.Release(1);

    // Waiting on the completion rather than sleeping 1 ms at a time: the
    // caller gets the answer as soon as the read is done, and a GUI thread
    // still gets its notification after every millisecond of waiting.
    auto done = [this] { return !busy_.load(std::memory_order_acquire); };
    auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    if (SpinFor(done))
        return status_;
    std::unique_lock<std::mutex> lock(doneLock_);
    while (!done_.wait_until(lock, bound, done)) {
        lock.unlock();
        owner_->IoWaitEvent.Raise(Sylvarn::NotifyEvent());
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
    for (;;) {
        status_ = viRead(session_, buffer_, count_, returnCount_);
        Finish();
        // Serve a request that comes soon without going back to the wait
        // set; the set's notification of it then only makes it look again.
        if (!SpinFor([this] { return semaphore_.Count() > 0 || IsStopRequested(); }) || IsStopRequested() ||
            !semaphore_.Wait(0))
            return;
    }
}

void VisaIoThread::Finish()
{
    {
        std::lock_guard<std::mutex> lock(doneLock_);
        busy_.store(false, std::memory_order_release);
    }
    done_.notify_all();
}

} // namespace Tolvex
