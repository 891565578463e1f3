/*
 * Drives worker threads through start, resume, pause, stop and destruction, and checks which hooks
 * ran, how often and on which thread. WorkThread writes into a Record that outlives it and signals
 * an event after each handled work item, so a test waits for that signal before it reads the
 * counts. ProbeThread instead makes a single wait on its own set, held at a gate until the test
 * has signalled or destroyed the members it wants. The last two tests cover the stored priority
 * and the busy delay.
 */
#include "foundation/diagnostics/StopWatch.h"
#include "foundation/threads/BasicSSThread.h"
#include "foundation/threads/Semaphore.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/WaitableEvent.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Tolvex::Event;
using Tolvex::Semaphore;
using TestSupport::kWaitBoundMs;

// Counts of what a worker did; kept outside the thread object so that they
// can be read after it has been destroyed.
struct Record {
    std::atomic<int> inits{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> cleanups{0};
    std::atomic<bool> leftExecute{false};
    std::atomic<uint32_t> eventThread{0};
    std::mutex lock;
    std::vector<int> events;

    // Returns a copy made under the lock, so a test can compare it while the worker may still
    // append.
    std::vector<int> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

class WorkThread : public Tolvex::BasicSSThread {
public:
    explicit WorkThread(Record& record) : BasicSSThread("WorkThread"), record_(record) {}
    // Stopping here ends the worker while the overrides, the semaphore and the event still exist;
    // by the time a base destructor runs they are gone.
    ~WorkThread() override { Stop(true); }

    Semaphore work{0, -1};
    Event handled{false, false};

protected:
    void Init() override
    {
        ++record_.inits;
        BasicSSThread::Init();
        // Ties the semaphore to the code that OnEvent receives: one Release(1) gives one WaitWork
        // entry in the record.
        AddWaitObject(&work, Tolvex::WaitWork);
    }
    void Execute() override
    {
        BasicSSThread::Execute();
        // Reached only when the base Execute returns normally, so true shows that the worker left
        // its loop by itself.
        record_.leftExecute = true;
    }
    void Cleanup() override { ++record_.cleanups; }
    void OnStart() override { ++record_.starts; }
    void OnStop() override { ++record_.stops; }
    void OnEvent(int code) override
    {
        record_.eventThread = CurrentThreadId();
        {
            std::lock_guard<std::mutex> guard(record_.lock);
            record_.events.push_back(code);
        }
        // Signalled last: a test woken by it must already find the thread id and the code in the
        // record.
        handled.Set();
    }

private:
    Record& record_;
};

TEST(WorkerThread, StartedButNeverResumedSitsPaused)
{
    Record record;
    {
        WorkThread thread(record);
        thread.Start();
        thread.WaitUntilPaused();
        thread.WaitUntilIdle();
        EXPECT_EQ(record.inits.load(), 1);
        EXPECT_EQ(thread.Name(), "WorkThread");
    }
    // Starting and ending the worker calls Init and Cleanup, whereas OnStart and OnStop belong to
    // resuming and pausing. A worker destroyed while paused therefore leaves both at 0.
    EXPECT_EQ(record.starts.load(), 0);
    EXPECT_EQ(record.stops.load(), 0);
    EXPECT_TRUE(record.Events().empty());
    EXPECT_EQ(record.cleanups.load(), 1);
}

TEST(WorkerThread, ResumePauseResumeRunsTheHooks)
{
    Record record;
    WorkThread thread(record);
    thread.Start();
    thread.Resume();
    thread.work.Release(1);
    ASSERT_TRUE(thread.handled.Wait(kWaitBoundMs));
    EXPECT_EQ(record.Events(), std::vector<int>{Tolvex::WaitWork});
    EXPECT_NE(record.eventThread.load(), Tolvex::Thread::CurrentThreadId());
    EXPECT_EQ(record.starts.load(), 1);

    thread.Pause();
    // OnStop runs as part of pausing, so its count is read only once the worker is idle.
    thread.WaitUntilIdle();
    EXPECT_EQ(record.stops.load(), 1);
    thread.Pause(); // not running: nothing to do
    EXPECT_EQ(record.stops.load(), 1);

    thread.Resume();
    thread.work.Release(1);
    ASSERT_TRUE(thread.handled.Wait(kWaitBoundMs));
    EXPECT_EQ(record.starts.load(), 2);
    EXPECT_EQ(record.Events(), (std::vector<int>{Tolvex::WaitWork, Tolvex::WaitWork}));
    EXPECT_TRUE(thread.IsRunning());
}

TEST(WorkerThread, DestroyingEndsTheWorkerInEveryState)
{
    enum class State { NeverStarted, Paused, Running, StoppedFirst };
    const State states[] = {State::NeverStarted, State::Paused, State::Running, State::StoppedFirst};
    for (State state : states) {
        Record record;
        {
            WorkThread thread(record);
            if (state == State::Paused) {
                thread.Start();
                thread.WaitUntilPaused();
            } else if (state == State::Running) {
                thread.Start();
                thread.Resume();
                thread.work.Release(1);
                ASSERT_TRUE(thread.handled.Wait(kWaitBoundMs));
            } else if (state == State::StoppedFirst) {
                // Stopped before the worker passed its start event.
                thread.Stop(false);
                thread.Start();
                thread.Stop(true);
                EXPECT_FALSE(thread.IsRunning());
            }
        }
        // A stop that comes before the start leaves the same trace as no start at all: Init, the
        // end of Execute and Cleanup are all skipped. Paused and Running give 1, true and 1.
        const bool ran = state == State::Paused || state == State::Running;
        EXPECT_EQ(record.inits.load(), ran ? 1 : 0) << static_cast<int>(state);
        EXPECT_EQ(record.leftExecute.load(), ran) << static_cast<int>(state);
        EXPECT_EQ(record.cleanups.load(), ran ? 1 : 0) << static_cast<int>(state);
    }
}

// Waits on its own wait set once, after the test has arranged the members.
class ProbeThread : public Tolvex::Thread {
public:
    ProbeThread() : Thread("ProbeThread") {}
    ~ProbeThread() override { Stop(true); }

    // Held by pointer so that a test can destroy the event while the wait set still refers to it.
    std::unique_ptr<Event> work = std::make_unique<Event>(false, false);
    Event gate{false, false};
    Event inited{false, false};
    Event finished{false, false};
    std::atomic<int> code{-2};

    using Thread::StopEvent;

protected:
    void Init() override
    {
        Thread::Init();
        AddWaitObject(work.get(), Tolvex::WaitWork);
        // Comes after AddWaitObject, so the test touches work only once it is in the set.
        inited.Set();
    }
    void Execute() override
    {
        // Without the gate, the zero-time wait below could run before the test has set its signals
        // and answer WaitTimeout.
        gate.Wait(-1);
        code = Wait(0);
        finished.Set();
    }
};

TEST(WorkerThread, WaitAnswersStopFirstAndStopForADisarmedSet)
{
    struct Case {
        bool signalWork;
        bool signalStop;
        bool destroyWork;
        int code;
    };
    // With both signalled, stop wins over work. With work destroyed and nothing signalled, the
    // answer is WaitStop, not the WaitTimeout of the last row.
    const Case cases[] = {
        {true, false, false, Tolvex::WaitWork},
        {true, true, false, Tolvex::WaitStop},
        {false, false, true, Tolvex::WaitStop},
        {false, false, false, Tolvex::WaitTimeout},
    };
    for (const auto& c : cases) {
        ProbeThread thread;
        thread.Start();
        ASSERT_TRUE(thread.inited.Wait(kWaitBoundMs));
        if (c.signalWork)
            thread.work->Set();
        if (c.signalStop)
            thread.StopEvent().Set();
        if (c.destroyWork)
            thread.work.reset();
        thread.gate.Set();
        // The probe has stored its code by now, so the Stop below can't influence the answer.
        ASSERT_TRUE(thread.finished.Wait(kWaitBoundMs));
        thread.Stop(true);
        EXPECT_EQ(thread.code.load(), c.code);
    }
}

TEST(WorkerThread, PriorityIsStoredAndAppliedInRange)
{
    Record record;
    WorkThread thread(record);
    EXPECT_EQ(thread.Priority(), 2);
    // Each value reads back as given, 5 and -1 included, without clamping or an exception.
    for (int priority : {0, 1, 2, 3, 4, 5, -1}) {
        EXPECT_NO_THROW(thread.SetPriority(priority));
        EXPECT_EQ(thread.Priority(), priority);
    }
}

TEST(WorkerThread, DelayBusyWaitsAtLeastTheGivenTime)
{
    Tolvex::StopWatch watch;
    watch.Start();
    Tolvex::Thread::Delay(50);
    // Delay takes microseconds and the watch gives seconds, so 50 becomes 50e-6. Only the lower
    // bound is checked, as scheduling can stretch the delay.
    EXPECT_GE(watch.Stop(), 50e-6);
}

} // namespace
