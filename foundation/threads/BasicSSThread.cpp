/*
 * Makes each pass of the running loop one unlimited wait and hands its code to OnEvent unless it
 * means stop or pause.
 */
#include "foundation/threads/BasicSSThread.h"

namespace Tolvex {

BasicSSThread::BasicSSThread(const std::string& name) : StartStopThread(name) {}

BasicSSThread::~BasicSSThread()
{
    Stop(true);
}

void BasicSSThread::Init()
{
    StartStopThread::Init();
}

int BasicSSThread::WaitForEvent()
{
    const int code = Wait(-1);
    if (code != WaitStop && code != WaitStopRequest)
        OnEvent(code);
    return code;
}

void BasicSSThread::OnEvent(int) {}

} // namespace Tolvex
