#include "instrument/discovery/VisaScanThread.h"

#include "foundation/diagnostics/Trace.h"

#include <utility>

namespace Tolvex {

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
        pending_ = expression;
    }
    semaphore_.Release(1);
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
    scan_(PendingExpression());
}

std::string VisaScanThread::PendingExpression() const
{
    MutexLock guard(pendingLock_);
    return pending_;
}

} // namespace Tolvex
