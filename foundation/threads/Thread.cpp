#include "foundation/threads/Thread.h"

#include "foundation/diagnostics/StopWatch.h"
#include "platform/os/Os.h"

#include <Poco/Thread.h>

namespace Tolvex {

Thread::Thread(const std::string& name) : thread_(std::make_unique<Poco::Thread>(name))
{
    // Entered through a non-virtual call: the derived constructors are still
    // running, and the worker reads nothing virtual until Start.
    thread_->startFunc([this] { Thread::run(); });
}

Thread::~Thread()
{
    // A derived destructor has normally joined already. A thread that was
    // never started is still blocked on its start event: release it; it finds
    // the stop event set and ends without running any hook.
    stop_.Set();
    start_.Set();
    started_ = true;
    JoinWorker();
}

void Thread::run()
{
    start_.Wait(-1);
    if (stop_.IsSignalled())
        return;
    running_ = true;
    Init();
    Execute();
    Cleanup();
}

void Thread::Start()
{
    started_ = true;
    start_.Set();
}

void Thread::Stop(bool join)
{
    stop_.Set();
    if (join && started_)
        JoinWorker();
}

void Thread::RequestStop()
{
    stop_.Set();
}

bool Thread::Join()
{
    if (started_)
        JoinWorker();
    return true;
}

void Thread::JoinWorker()
{
    // The worker cannot join itself (a hook that stops its own thread).
    if (Poco::Thread::current() == thread_.get())
        return;
    Poco::FastMutex::ScopedLock guard(joinLock_);
    if (joined_)
        return;
    thread_->join();
    joined_ = true;
    running_ = false;
}

bool Thread::IsStopRequested() const
{
    return stop_.IsSignalled();
}

int Thread::Wait(int milliseconds)
{
    const int code = waitSet_.WaitAny(milliseconds);
    return code == -1 ? WaitStop : code;
}

bool Thread::AddWaitObject(SyncObject* object, int waitCode)
{
    return waitSet_.Add(object, waitCode);
}

bool Thread::AddWaitObject(Event* event, int waitCode)
{
    return waitSet_.Add(event, waitCode);
}

void Thread::AddWaitObjects(MultipleObjects& set)
{
    set.Add(&stop_, WaitStop);
}

void Thread::Init()
{
    AddWaitObjects(waitSet_);
}

void Thread::Cleanup() {}

void Thread::SetPriority(int priority)
{
    priority_ = priority;
    static const Poco::Thread::Priority table[] = {Poco::Thread::PRIO_LOWEST, Poco::Thread::PRIO_LOW,
                                                   Poco::Thread::PRIO_NORMAL, Poco::Thread::PRIO_HIGH,
                                                   Poco::Thread::PRIO_HIGHEST};
    if (priority >= 0 && priority <= 4)
        thread_->setPriority(table[priority]);
}

std::string Thread::Name() const
{
    return thread_->getName();
}

void Thread::Delay(int microseconds)
{
    StopWatch().Delay(microseconds);
}

uint32_t Thread::CurrentThreadId()
{
    return Platform::CurrentThreadId();
}

void Thread::Sleep(int milliseconds)
{
    Platform::Sleep(milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

} // namespace Tolvex
