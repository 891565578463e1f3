// Tolvex::Thread: base of every worker thread. The operating-system thread is
// created by the constructor and holds still until Start; it then runs Init,
// Execute and Cleanup. The stop event (wait code 1000) ends it.
//
// Every class derived from Thread calls Stop(true) first in its destructor:
// the worker calls virtual functions of the derived class until it has been
// joined, and those must not run on a half-destroyed object.
//
// Priorities go through Poco::Thread::setPriority. Under Linux's default
// scheduler (SCHED_OTHER) they have no effect: every level maps to the same
// scheduling priority. That is not an error.
#pragma once

#include "foundation/diagnostics/Trace.h"
#include "foundation/threads/MultipleObjects.h"
#include "foundation/threads/SyncObject.h"
#include "foundation/threads/WaitableEvent.h"

#include <Poco/Mutex.h>
#include <Poco/Runnable.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Poco {
class Thread;
}

namespace Tolvex {

// Wait codes shared by the thread classes and their derived classes.
enum ThreadWaitCode : int {
    WaitTimeout = 0,
    WaitStop = 1000,        // also reported when a wait set is disarmed
    WaitRun = 1001,         // run event of a StartStopThread (pause wait set)
    WaitStopRequest = 1002, // stop-request event of a StartStopThread
    WaitWork = 1003,        // the work object a derived class adds
};

class Thread : public Poco::Runnable {
public:
    explicit Thread(const std::string& name);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The worker's entry; runs on the worker thread only.
    void run() override;

    // Lets the worker proceed past its start event.
    virtual void Start();
    // Signals the stop event; with join, waits for the worker to end when it
    // was started and has not been joined yet. A worker that has not passed
    // its start event yet skips Init, Execute and Cleanup once started.
    void Stop(bool join);
    void RequestStop();
    bool Join();
    bool IsStopRequested() const;
    bool IsRunning() const { return running_; }

    // MultipleObjects::WaitAny on the own wait set; a disarmed set gives 1000.
    int Wait(int milliseconds);
    bool AddWaitObject(SyncObject* object, int waitCode);
    bool AddWaitObject(Event* event, int waitCode);
    // Adds the stop event under 1000.
    virtual void AddWaitObjects(MultipleObjects& set);
    virtual bool Check() { return false; }

    // 0 lowest to 4 highest; other values are stored and not applied. Throws
    // Poco::SystemException "cannot set thread priority" when the system
    // refuses.
    void SetPriority(int priority);
    int Priority() const { return priority_; }
    std::string Name() const;

    // Busy-waits (never sleeps): for hardware delays of microseconds.
    static void Delay(int microseconds);
    static uint32_t CurrentThreadId();
    static void Sleep(int milliseconds);

protected:
    virtual void Init();
    virtual void Cleanup();
    virtual void Execute() = 0;

    Event& StopEvent() { return stop_; }
    Trace& GetTrace() { return trace_; }

private:
    void JoinWorker();

    Event stop_{true, false};
    Event start_{true, false};
    MultipleObjects waitSet_;
    Trace trace_{true, 5};
    std::atomic<int> priority_{2};
    std::unique_ptr<Poco::Thread> thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    Poco::FastMutex joinLock_;
    bool joined_ = false; // under joinLock_
};

} // namespace Tolvex
