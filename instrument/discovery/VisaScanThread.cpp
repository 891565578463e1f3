#include "instrument/discovery/VisaScanThread.h"

#include "foundation/diagnostics/Trace.h"

#include <utility>

namespace Tolvex {

namespace {

// The scan thread running on this thread, while its callback runs.
thread_local const VisaScanThread* servingHere = nullptr;

} // namespace

VisaScanThread::VisaScanThread(ScanCallback scan) : BasicSSThread("VisaScanThread"), scan_(std::move(scan))
{
    SetGlobalTraceLevel(5);
    GetTrace().SetEnabled(true);
    Start();
    Resume();
}

VisaScanThread::~VisaScanThread()
{
    // The worker calls OnEvent of this class until it is joined.
    Stop(true);
}

void VisaScanThread::Request(const std::string& expression)
{
    {
        MutexLock guard(pendingLock_);
        pending_.push_back(expression);
    }
    semaphore_.Release(1);
}

bool VisaScanThread::ServingHere()
{
    return servingHere != nullptr;
}

bool VisaScanThread::StopRequestedHere()
{
    return servingHere != nullptr && servingHere->IsStopRequested();
}

void VisaScanThread::Init()
{
    BasicSSThread::Init();
    AddWaitObject(&semaphore_, WaitWork);
}

void VisaScanThread::OnEvent(int waitCode)
{
    if (waitCode != WaitWork || !scan_)
        return;
    std::string expression;
    if (!NextExpression(expression))
        return;
    struct Serving {
        explicit Serving(const VisaScanThread* thread) { servingHere = thread; }
        ~Serving() { servingHere = nullptr; }
    } serving(this);
    scan_(expression);
}

bool VisaScanThread::NextExpression(std::string& expression)
{
    // One expression per release of the semaphore.
    MutexLock guard(pendingLock_);
    if (pending_.empty())
        return false;
    expression = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

} // namespace Tolvex
