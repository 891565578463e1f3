/*
 * Exercises the GUI queues with worker threads and the Qt event loop. The test thread is the GUI
 * thread: workers raise events, the test pumps the loop, and GuiListener records the payloads and
 * the threads they arrived on. A thunked raise returns without waiting for delivery, so its worker
 * can be joined before pumping. A synchronized raise blocks its worker until the event has been
 * handled or the wait is aborted, so the test must pump, abort or destroy the queue before it
 * joins.
 */
#include "foundation/diagnostics/Exception.h"
#include "foundation/events/Dispatcher.h"
#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSynchronizer.h"
#include "foundation/events/EventThunker.h"
#include "foundation/events/SynchronizedEventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/threads/SingletonService.h"
#include "platform/os/Os.h"

#include "tests/support/JoinGuard.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tolvex::ProcessCompletionEvent;
using Tolvex::ProcessStatusEvent;
using TestSupport::PumpUntil;

// Callback target: records what reached it and on which thread.
class GuiListener {
public:
    void OnStatus(ProcessStatusEvent& event)
    {
        // The lock is needed because callbacks run on the GUI thread while workers query the same
        // listener.
        std::lock_guard<std::mutex> guard(lock_);
        texts_.push_back(event.text);
        threads_.insert(Platform::CurrentThreadId());
    }
    void OnCompletion(ProcessCompletionEvent& event)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A set drops duplicates, so ValueCount gives the number of distinct values.
        values_.insert(event.value);
        threads_.insert(Platform::CurrentThreadId());
    }

    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }
    bool HasValue(int value)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return values_.count(value) != 0;
    }
    size_t ValueCount()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return values_.size();
    }
    std::set<uint32_t> Threads()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> texts_;
    std::set<int> values_;
    std::set<uint32_t> threads_;
};

// Joins without pumping, so the handler's queue must not wait for delivery; a synchronized raise
// would block here for good. On return all the texts are queued, in the order given.
void RaiseFromWorker(Sylvarn::StdEventHandler<ProcessStatusEvent>& handler, const std::vector<std::string>& texts)
{
    std::thread worker([&] {
        for (const auto& text : texts) {
            ProcessStatusEvent event(text); // gone before the delivery
            handler.Raise(event);
        }
    });
    worker.join();
}

// Lets the event loop run without waiting for anything in particular.
void PumpPostedEvents()
{
    // Used where nothing more should arrive, so there is no condition to wait for. A fixed number
    // of rounds keeps it bounded.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Must be called on the GUI thread, as it reads the id of the caller. Comparing whole sets fails
// if even one callback ran elsewhere.
const std::set<uint32_t> guiThreadOnly()
{
    return {Platform::CurrentThreadId()};
}

TEST(GuiDelivery, GuiThreadIsTheThreadThatRanMain)
{
    // The other tests rely on this: they treat their own thread as the GUI thread.
    EXPECT_EQ(Sylvarn::MainThreadId(), Platform::CurrentThreadId());
}

TEST(GuiDelivery, ThunkedEventsFromAWorkerArriveInOrderOnTheGuiThread)
{
    GuiListener listener;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> handler;
    handler.Connect(&listener, &GuiListener::OnStatus);
    EXPECT_EQ(handler.Mode(), 1);

    RaiseFromWorker(handler, {"one", "two", "three"});
    ASSERT_TRUE(PumpUntil([&] { return listener.Texts().size() == 3; }));
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(listener.Threads(), guiThreadOnly());
}

TEST(GuiDelivery, RaiseOnTheGuiThreadDeliversEarlierWorkerEventsFirst)
{
    GuiListener listener;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> handler;
    handler.Connect(&listener, &GuiListener::OnStatus);

    RaiseFromWorker(handler, {"worker 1", "worker 2"});
    EXPECT_TRUE(listener.Texts().empty()); // the loop has not run yet
    ProcessStatusEvent own("gui");
    // Raise on this thread empties the list before it returns, older entries first, so "gui" comes
    // third.
    handler.Raise(own);
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{"worker 1", "worker 2", "gui"}));

    // The hops the worker posted find the list empty.
    PumpPostedEvents();
    // Still 3, so nothing was delivered twice.
    EXPECT_EQ(listener.Texts().size(), 3u);
}

TEST(GuiDelivery, ReceiveForAnotherDispatcherDoesNothing)
{
    GuiListener listener;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> handler;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> other;
    handler.Connect(&listener, &GuiListener::OnStatus);
    // The cast result is dereferenced unchecked, so the queue has to be an EventThunker.
    auto& dispatcher = dynamic_cast<Tolvex::EventThunker*>(handler.Queue())->GetThunker().GetDispatcher();
    auto& otherDispatcher = dynamic_cast<Tolvex::EventThunker*>(other.Queue())->GetThunker().GetDispatcher();
    ASSERT_NE(dispatcher.Id(), otherDispatcher.Id());

    RaiseFromWorker(handler, {"queued"});
    // Calls receive directly instead of through the loop. A foreign id leaves the queued event in
    // place, and the matching id then delivers it.
    dispatcher.receive(otherDispatcher.Id());
    EXPECT_TRUE(listener.Texts().empty());
    dispatcher.receive(dispatcher.Id());
    EXPECT_EQ(listener.Texts(), std::vector<std::string>{"queued"});
}

TEST(GuiDelivery, DestroyingAQueueDiscardsItsUndeliveredEvents)
{
    GuiListener listener;
    auto handler = std::make_unique<Sylvarn::ThunkedEventHandler<ProcessStatusEvent>>();
    handler->Connect(&listener, &GuiListener::OnStatus);
    RaiseFromWorker(*handler, {"lost 1", "lost 2"});
    // Both events are still queued, as the loop has not run. Pumping afterwards gives anything the
    // worker posted a chance to run and shows that it reaches no listener.
    handler.reset();
    PumpPostedEvents();
    EXPECT_TRUE(listener.Texts().empty());
}

TEST(GuiDelivery, CopiedThunkedHandlerHasItsOwnQueue)
{
    GuiListener listener;
    auto source = std::make_unique<Sylvarn::ThunkedEventHandler<ProcessStatusEvent>>();
    source->Connect(&listener, &GuiListener::OnStatus);
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> copy(*source);
    EXPECT_NE(copy.Queue(), source->Queue());
    EXPECT_NE(dynamic_cast<Tolvex::EventThunker*>(copy.Queue()), nullptr);
    // With the source gone, delivery depends on the copy's own queue and binding.
    source.reset();

    RaiseFromWorker(copy, {"from the copy"});
    ASSERT_TRUE(PumpUntil([&] { return listener.Texts().size() == 1; }));
    EXPECT_EQ(listener.Texts(), std::vector<std::string>{"from the copy"});
}

TEST(GuiDelivery, SetModeCreatesTheQueueOfThatKind)
{
    // The caller owns the result. Mode 1 gives a thunker and 2 a synchronizer, while 0 and 3 give
    // null.
    std::unique_ptr<Sylvarn::EventSynchronizerIntf> thunker(Sylvarn::CreateEventQueue(1));
    std::unique_ptr<Sylvarn::EventSynchronizerIntf> synchronizer(Sylvarn::CreateEventQueue(2));
    EXPECT_NE(dynamic_cast<Tolvex::EventThunker*>(thunker.get()), nullptr);
    EXPECT_NE(dynamic_cast<Tolvex::EventSynchronizer*>(synchronizer.get()), nullptr);
    EXPECT_EQ(Sylvarn::CreateEventQueue(0), nullptr);
    EXPECT_EQ(Sylvarn::CreateEventQueue(3), nullptr);

    GuiListener listener;
    Sylvarn::EventHandler<ProcessStatusEvent> handler;
    handler.Connect(&listener, &GuiListener::OnStatus);
    handler.SetMode(1);
    RaiseFromWorker(handler, {"switched"});
    ASSERT_TRUE(PumpUntil([&] { return listener.Texts().size() == 1; }));
    EXPECT_EQ(listener.Threads(), guiThreadOnly());
}

// Each worker raises its own values and checks, right after each raise
// returns, that the callback for that value has already run.
TEST(GuiDelivery, SynchronizedRaisesFromSeveralWorkersEachWaitForTheirOwnEvent)
{
    GuiListener listener;
    Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&listener, &GuiListener::OnCompletion);

    // A raise on the GUI thread is delivered inside the raise and leaves no
    // signal behind for the workers.
    ProcessCompletionEvent own(-1);
    handler.Raise(own);
    ASSERT_TRUE(listener.HasValue(-1));

    // Worker values run from 0 to 304 (3 * 100 + 4) without overlap, so each raise can be checked
    // by its own value, and -1 stays apart.
    constexpr int workers = 4;
    constexpr int perWorker = 5;
    std::atomic<int> finished{0};
    // Counts raises that returned before their callback had run.
    std::atomic<int> early{0};
    std::vector<std::thread> threads;
    // Declared after the threads and the handler, so it is destroyed before them on an early exit.
    // A std::thread destroyed while joinable would end the program.
    TestSupport::JoinGuard joinThreads(threads, [&] {
        dynamic_cast<Tolvex::EventSynchronizer*>(handler.Queue())->GetSynchronizer().Abort(false);
    });
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < perWorker; ++i) {
                const int value = w * 100 + i;
                ProcessCompletionEvent event(value);
                handler.Raise(event);
                if (!listener.HasValue(value))
                    ++early;
            }
            ++finished;
        });
    // Pumping must come before the joins: workers wait for this thread to deliver, so joining
    // first would deadlock.
    const bool done = PumpUntil([&] { return finished.load() == workers; });
    if (!done) {
        // Release the workers so that the test can end.
        dynamic_cast<Tolvex::EventSynchronizer*>(handler.Queue())->GetSynchronizer().Abort(false);
    }
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(early.load(), 0);
    // 4 * 5 worker values plus the GUI thread's -1 make 21.
    EXPECT_EQ(listener.ValueCount(), static_cast<size_t>(workers * perWorker + 1));
    EXPECT_EQ(listener.Threads(), guiThreadOnly());
}

TEST(GuiDelivery, AbortEndsAWaitingRaiseWithAnExceptionAndTheQueueStaysUsable)
{
    GuiListener listener;
    Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&listener, &GuiListener::OnCompletion);
    auto& synchronizer = dynamic_cast<Tolvex::EventSynchronizer*>(handler.Queue())->GetSynchronizer();
    EXPECT_TRUE(synchronizer.IsIdle());

    // Written by the worker and read after join, so it needs no lock.
    std::string caught;
    std::thread worker([&] {
        try {
            ProcessCompletionEvent event(1);
            handler.Raise(event);
        } catch (const Tolvex::Exception& e) {
            caught = e.what();
        }
    });
    TestSupport::JoinGuard joinWorker(worker, [&] { synchronizer.Abort(false); });
    // The loop must not run at this point, since delivering the event would end the raise normally
    // and leave nothing to abort.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !synchronizer.IsIdle(); }));
    synchronizer.Abort(false);
    worker.join();
    EXPECT_EQ(caught, "class Tolvex::Synchronizer::BeginSynchronize");
    EXPECT_TRUE(synchronizer.IsIdle());

    // The aborted event is still delivered by the hop its raise posted.
    ASSERT_TRUE(PumpUntil([&] { return listener.HasValue(1); }));

    std::atomic<bool> returned{false};
    std::thread next([&] {
        ProcessCompletionEvent event(2);
        handler.Raise(event);
        // Becomes true only if the callback ran before Raise returned, so the pump below checks
        // both that the raise ended and that it waited.
        returned = listener.HasValue(2);
    });
    TestSupport::JoinGuard joinNext(next, [&] { synchronizer.Abort(false); });
    const bool delivered = PumpUntil([&] { return returned.load(); });
    if (!delivered)
        synchronizer.Abort(false);
    next.join();
    EXPECT_TRUE(delivered);
}

TEST(GuiDelivery, DestroyingASynchronizerReleasesAWaitingRaiser)
{
    auto queue = std::make_unique<Tolvex::EventSynchronizer>();
    GuiListener listener;
    // The pending event holds a plain pointer to this handler, so the handler is declared outside
    // the worker and outlives it.
    Sylvarn::StdEventHandler<ProcessCompletionEvent> target;
    target.Connect(&listener, &GuiListener::OnCompletion);
    // -1 means Deliver has not returned, 1 that it reported success and 0 that it did not.
    std::atomic<int> result{-1};
    std::thread worker([&] {
        auto pending = new Sylvarn::PendingEvent;
        pending->handler = &target;
        pending->event = std::make_unique<ProcessCompletionEvent>(7);
        result = queue->Deliver(pending) ? 1 : 0;
    });
    // May reset the queue a second time, which does nothing on an empty unique_ptr.
    TestSupport::JoinGuard joinWorker(worker, [&] { queue.reset(); });
    // Makes sure the worker is already waiting inside Deliver. Resetting earlier could empty the
    // pointer before the worker reads it.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !queue->GetSynchronizer().IsIdle(); }));
    queue.reset();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    PumpPostedEvents();
    // Unlike an aborted raise, whose event still arrives, destroying the queue discards event 7.
    EXPECT_FALSE(listener.HasValue(7));
}

} // namespace
