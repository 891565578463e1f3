#include "instrument/discovery/VisaScanThread.h"

#include "foundation/diagnostics/Trace.h"
#include "instrument/session/VisaScpi.h"

namespace Tolvex {

VisaScanThread::VisaScanThread(VisaScpi* owner) : BasicSSThread("VisaScanThread"), owner_(owner)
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
    if (waitCode != WaitWork || owner_ == nullptr)
        return;
    owner_->Scan(PendingExpression());
}

std::string VisaScanThread::PendingExpression() const
{
    MutexLock guard(pendingLock_);
    return pending_;
}

} // namespace Tolvex
