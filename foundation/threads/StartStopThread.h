// Tolvex::StartStopThread: a worker thread with a running/paused state that a
// controller switches with Resume and Pause. A started thread sits paused
// until the first Resume.
#pragma once

#include "foundation/threads/MultipleObjects.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/WaitableEvent.h"

#include <string>

namespace Tolvex {

class StartStopThread : public Thread {
public:
    explicit StartStopThread(const std::string& name);
    ~StartStopThread() override;

    void Resume();
    // Only while running: asks the worker to pause at its next wait.
    void Pause();
    // Returns once the worker has entered the paused state.
    void WaitUntilPaused();
    // As WaitUntilPaused, and after OnStop has returned.
    void WaitUntilIdle();

    // Adds the stop event under 1000 and the stop-request event under 1002.
    void AddWaitObjects(MultipleObjects& set) override;

protected:
    void Init() override;
    void Execute() override;

    // Each time the thread starts or resumes running.
    virtual void OnStart() {}
    // Each time the thread pauses after having run.
    virtual void OnStop() {}
    // One wait of the running state; returns its wait code.
    virtual int WaitForEvent() = 0;

private:
    MultipleObjects pauseSet_;
    Event run_{true, false};
    Event stopRequest_{true, false};
    Event paused_{true, false};
    Event idle_{true, false};
};

} // namespace Tolvex
