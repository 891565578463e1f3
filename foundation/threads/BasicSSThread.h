// Tolvex::BasicSSThread: a start/stop thread whose running state is an event
// loop: every wait code other than stop and stop-request goes to OnEvent.
#pragma once

#include "foundation/threads/StartStopThread.h"

#include <string>

namespace Tolvex {

class BasicSSThread : public StartStopThread {
public:
    explicit BasicSSThread(const std::string& name);
    ~BasicSSThread() override;

protected:
    void Init() override;
    int WaitForEvent() override;
    // Runs on the worker thread.
    virtual void OnEvent(int waitCode);
};

} // namespace Tolvex
