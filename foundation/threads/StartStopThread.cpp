#include "foundation/threads/StartStopThread.h"

namespace Tolvex {

StartStopThread::StartStopThread(const std::string& name) : Thread(name)
{
    run_.Reset();
    stopRequest_.Set();
    idle_.Set();
}

StartStopThread::~StartStopThread()
{
    Stop(true);
}

void StartStopThread::Resume()
{
    stopRequest_.Reset();
    run_.Set();
}

void StartStopThread::Pause()
{
    if (!run_.IsSignalled())
        return;
    paused_.Reset();
    run_.Reset();
    stopRequest_.Set();
}

void StartStopThread::WaitUntilPaused()
{
    paused_.Wait(-1);
}

void StartStopThread::WaitUntilIdle()
{
    idle_.Wait(-1);
    paused_.Wait(-1);
}

void StartStopThread::AddWaitObjects(MultipleObjects& set)
{
    Thread::AddWaitObjects(set);
    set.Add(&stopRequest_, WaitStopRequest);
}

void StartStopThread::Init()
{
    // Own wait set: {stop 1000, stop-request 1002}; a derived class that adds
    // its work object after calling this appends it, so it loses ties.
    Thread::Init();
    Thread::AddWaitObjects(pauseSet_);
    pauseSet_.Add(&run_, WaitRun);
}

void StartStopThread::Execute()
{
    bool first = true;
    for (;;) {
        if (IsStopRequested())
            return;
        if (run_.IsSignalled()) {
            if (first) {
                // Resumed before the worker first looked: it never blocked,
                // so the idle signal of construction must not outlast this.
                idle_.Reset();
                OnStart();
            }
        } else {
            paused_.Set();
            if (!first)
                OnStop();
            idle_.Set();
            if (pauseSet_.WaitAny(-1) == WaitStop || IsStopRequested())
                return;
            idle_.Reset();
            OnStart();
        }
        first = false;
        WaitForEvent();
    }
}

} // namespace Tolvex
