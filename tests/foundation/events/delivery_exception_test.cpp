// A callback that throws during a delivery on the GUI thread: the exception
// stays inside the delivery (traced), and the events behind it still arrive.
#include "foundation/events/EventSynchronizer.h"
#include "foundation/events/EventThunker.h"
#include "foundation/events/SynchronizedEventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"

#include "tests/support/JoinGuard.h"
#include "tests/support/TraceLines.h"
#include "tests/support/Wait.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tolvex::ProcessCompletionEvent;
using Tolvex::ProcessStatusEvent;
using TestSupport::PumpUntil;

// Throws for the texts that name an exception, records every other text.
class ThrowingListener {
public:
    // The throws come before the lock and the recording, so a text that throws never appears in
    // Texts().
    void OnStatus(ProcessStatusEvent& event)
    {
        if (event.text == "std")
            throw std::runtime_error("standard failure");
        if (event.text == "poco")
            throw Poco::NotFoundException("DG812");
        // An int has no exception base class, so only a catch-all handler can stop it.
        if (event.text == "other")
            throw 42;
        std::lock_guard<std::mutex> guard(lock_);
        texts_.push_back(event.text);
    }
    void OnCompletion(ProcessCompletionEvent& event)
    {
        // Counted before the throw, so a failed delivery is included: the values -1 and 1 make 2.
        ++completions;
        if (event.value < 0)
            throw std::runtime_error("negative completion");
    }

    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }

    std::atomic<int> completions{0};

private:
    std::mutex lock_;
    std::vector<std::string> texts_;
};

// Whether one line, and one only, tells of the callback that threw this text.
bool Traced(TestSupport::TraceLines& trace, const std::string& text)
{
    return trace.Count("a callback threw, the event is dropped: " + text) == 1;
}

TEST(DeliveryException, QueuedEventsBehindAThrowingCallbackAreStillDeliveredAndEachThrowIsTraced)
{
    TestSupport::TraceLines trace;
    ThrowingListener listener;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> handler;
    handler.Connect(&listener, &ThrowingListener::OnStatus);

    // Raising from a worker makes the events queue up for the GUI thread. Each throwing text has a
    // recorded one behind it, so a delivery run that stopped at a throw would leave Texts() short
    // of four.
    std::thread worker([&] {
        for (const char* text : {"first", "std", "second", "poco", "third", "other", "fourth"}) {
            ProcessStatusEvent event(text);
            handler.Raise(event);
        }
    });
    // A thunked raise does not wait for its delivery, so the worker can be joined before anything
    // is pumped; a synchronized handler would block here for good.
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return listener.Texts().size() == 4; }));
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{"first", "second", "third", "fourth"}));

    struct Row {
        const char* name;
        const char* traced;
    };
    // Poco::Exception derives from std::exception, but its what() is only "Not found". The DG812
    // comes with displayText(), so the Poco type has to be told apart before the general one.
    for (const Row& row : {Row{"std::exception", "standard failure"}, Row{"Poco::Exception", "Not found: DG812"},
                           Row{"anything else", "an exception of unknown type"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Traced(trace, row.traced));
    }
}

TEST(DeliveryException, ARaiseOnTheGuiThreadReturnsNormallyWhenItsCallbackThrows)
{
    TestSupport::TraceLines trace;
    ThrowingListener listener;
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> handler;
    handler.Connect(&listener, &ThrowingListener::OnStatus);

    ProcessStatusEvent failing("std");
    // On the GUI thread Raise delivers before it returns, so the results can be checked below
    // without pumping.
    EXPECT_NO_THROW(handler.Raise(failing));
    ProcessStatusEvent next("after");
    handler.Raise(next);
    EXPECT_EQ(listener.Texts(), std::vector<std::string>{"after"});
    EXPECT_TRUE(Traced(trace, "standard failure"));
}

// The raiser waits for its event's delivery: a throwing callback must still
// release it, and the queue must go on serving the next raiser.
TEST(DeliveryException, ASynchronizedRaiserIsReleasedWhenTheCallbackThrows)
{
    TestSupport::TraceLines trace;
    ThrowingListener listener;
    Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&listener, &ThrowingListener::OnCompletion);
    auto& synchronizer = dynamic_cast<Tolvex::EventSynchronizer*>(handler.Queue())->GetSynchronizer();

    std::atomic<int> returned{0};
    std::thread worker([&] {
        // The first value throws in the callback and the second does not. The count reaches 2 only
        // if the throw released the first wait and the queue then delivered the second event.
        for (int value : {-1, 1}) {
            ProcessCompletionEvent event(value);
            handler.Raise(event);
            ++returned;
        }
    });
    // A std::thread destroyed while joinable terminates the program. Should the test leave early,
    // Abort ends the raiser's wait so that the join can finish.
    TestSupport::JoinGuard joinWorker(worker, [&] { synchronizer.Abort(false); });
    // The worker waits for deliveries that only this thread can make, so pumping has to come
    // before the join.
    const bool done = PumpUntil([&] { return returned.load() == 2; });
    if (!done)
        synchronizer.Abort(false); // so that the test can end
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(listener.completions.load(), 2);
    EXPECT_TRUE(Traced(trace, "negative completion"));
}

// A thunker that can't hop makes the queue deliver inside Enqueue.
class NoHop : public Tolvex::ThunkerIntf {
public:
    bool Thunk() override { return false; }
    void Fire() override {}
    bool CanThunk() const override { return false; }
};

TEST(DeliveryException, TheDirectDeliveryOfEnqueueCatchesTooAndReportsTheEventDelivered)
{
    TestSupport::TraceLines trace;
    ThrowingListener listener;
    Sylvarn::StdEventHandler<ProcessStatusEvent> target;
    target.Connect(&listener, &ThrowingListener::OnStatus);
    Tolvex::EventThunker queue;
    NoHop thunker;

    auto* pending = new Sylvarn::PendingEvent;
    // The event refers to its handler by a plain pointer, so target has to outlive the delivery;
    // here that is over when Enqueue returns.
    pending->handler = &target;
    pending->event = std::make_unique<ProcessStatusEvent>("poco");
    // Starts at 1, so the 0 checked below must have come from Enqueue: the event is already dealt
    // with and there is nothing to wait for.
    std::uint64_t sequence = 1;
    EXPECT_NO_THROW(sequence = queue.Enqueue(pending, thunker));
    EXPECT_EQ(sequence, 0u);
    // Nothing is pumped before this check, so the trace line must have been written inside
    // Enqueue.
    EXPECT_TRUE(Traced(trace, "Not found: DG812"));
    EXPECT_TRUE(listener.Texts().empty());
}

} // namespace
