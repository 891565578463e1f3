// How the queues keep the GUI thread's event loop turning: a delivery run
// delivers what was queued when it began, so a source that raises again
// from every callback can't hold the GUI thread in one run; and a queue
// holds at most its limit of events, dropping (and counting in the trace)
// what comes beyond it without leaving a raiser waiting.
#include "foundation/events/EventSynchronizer.h"
#include "foundation/events/EventThunker.h"
#include "foundation/events/SynchronizedEventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"

#include "tests/support/TraceLines.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tolvex::BasicEventSynchronizer;
using Tolvex::ProcessCompletionEvent;
using TestSupport::PumpUntil;

constexpr int kLimit = static_cast<int>(BasicEventSynchronizer::kPendingLimit);

// Records the values delivered to it; all on the GUI thread.
class Recorder {
public:
    void OnCompletion(ProcessCompletionEvent& event)
    {
        values.push_back(event.value);
        if (afterEach)
            afterEach(event.value);
    }

    std::vector<int> values;
    std::function<void(int)> afterEach;
};

std::vector<int> Counting(int count)
{
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

void RaiseValuesFromWorker(Sylvarn::StdEventHandler<ProcessCompletionEvent>& handler, int first, int count)
{
    std::thread([&] {
        for (int value = first; value < first + count; ++value)
            handler.Raise(ProcessCompletionEvent(value));
    }).join();
}

int TracedCount(TestSupport::TraceLines& trace, const std::string& text)
{
    const std::vector<std::string> lines = trace.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

std::string DroppedLine(int count)
{
    return "Event delivery: the queue was full (" + std::to_string(kLimit) + " events), " + std::to_string(count) +
           " later event(s) dropped";
}

// Each callback raises the next event of a chain. From a worker thread (a
// service request that arrives while the last one is answered), the next
// event waits for the next run, so one run ends after one event. On the GUI
// thread, the raise itself delivers, as always.
TEST(DeliveryPacing, ARunDeliversOnlyWhatWasQueuedWhenItBegan)
{
    constexpr int kChain = 20;
    struct Row {
        const char* name;
        bool fromWorker;
        std::size_t deliveredByOneRun;
        std::size_t queuedAfterIt;
    };
    const std::vector<Row> rows = {
        {"raised again from a worker thread", true, 1, 1},
        {"raised again on the GUI thread", false, kChain, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Recorder recorder;
        Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> handler;
        handler.Connect(&recorder, &Recorder::OnCompletion);
        recorder.afterEach = [&](int value) {
            if (value + 1 == kChain)
                return;
            if (row.fromWorker)
                RaiseValuesFromWorker(handler, value + 1, 1);
            else
                handler.Raise(ProcessCompletionEvent(value + 1));
        };
        auto& queue = dynamic_cast<Tolvex::EventThunker&>(*handler.Queue());
        auto& dispatcher = queue.GetThunker().GetDispatcher();

        RaiseValuesFromWorker(handler, 0, 1);
        dispatcher.receive(dispatcher.Id()); // one hop arrives: one run
        EXPECT_EQ(row.deliveredByOneRun, recorder.values.size());
        EXPECT_EQ(row.queuedAfterIt, queue.PendingCount());

        // Every event still arrives, in order, each with its own hop.
        EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() == kChain; }));
        EXPECT_EQ(Counting(kChain), recorder.values);
        recorder.afterEach = nullptr;
    }
}

// A source twice as fast as the GUI thread: each event delivered makes a
// worker raise two more. Each turn of the event loop runs the queue once and
// delivers the events that were waiting when the turn began, however many
// hops their raises asked for, so the batches grow, but every turn ends.
TEST(DeliveryPacing, EachTurnOfTheEventLoopDeliversOnlyWhatWaitedWhenItBegan)
{
    constexpr int kEvents = 63;
    Recorder recorder;
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&recorder, &Recorder::OnCompletion);
    auto& queue = dynamic_cast<Tolvex::EventThunker&>(*handler.Queue());
    int raised = 1;
    recorder.afterEach = [&](int) {
        const int now = std::min(2, kEvents - raised);
        RaiseValuesFromWorker(handler, raised, now);
        raised += now;
    };

    RaiseValuesFromWorker(handler, 0, 1);
    std::vector<std::size_t> waitingPerTurn;
    std::vector<std::size_t> deliveredPerTurn;
    for (int turn = 0; turn < 100 * kEvents && recorder.values.size() < std::size_t(kEvents); ++turn) {
        const std::size_t waiting = queue.PendingCount();
        const std::size_t before = recorder.values.size();
        QCoreApplication::processEvents();
        waitingPerTurn.push_back(waiting);
        deliveredPerTurn.push_back(recorder.values.size() - before);
    }
    recorder.afterEach = nullptr;
    EXPECT_EQ((std::vector<std::size_t>{1, 2, 4, 8, 16, 32}), deliveredPerTurn);
    EXPECT_EQ(waitingPerTurn, deliveredPerTurn);
    EXPECT_EQ(Counting(kEvents), recorder.values);
}

// A storm the GUI thread does not keep up with: the queue keeps the first
// kLimit events, drops the rest and says how many; once it has been drained
// it takes events again.
TEST(DeliveryPacing, AFullQueueDropsLaterEventsAndTracesHowMany)
{
    constexpr int kBeyond = 25;
    TestSupport::TraceLines trace;
    Recorder recorder;
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&recorder, &Recorder::OnCompletion);
    auto& queue = dynamic_cast<Tolvex::EventThunker&>(*handler.Queue());

    RaiseValuesFromWorker(handler, 0, kLimit + kBeyond);
    EXPECT_EQ(BasicEventSynchronizer::kPendingLimit, queue.PendingCount());
    EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() >= std::size_t(kLimit); }));
    EXPECT_EQ(Counting(kLimit), recorder.values);
    EXPECT_EQ(1, TracedCount(trace, DroppedLine(kBeyond)));

    RaiseValuesFromWorker(handler, -1, 1);
    EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() > std::size_t(kLimit); }));
    EXPECT_EQ(-1, recorder.values.back());
    EXPECT_EQ(1, TracedCount(trace, "later event(s) dropped")) << "nothing more was dropped";
}

// A synchronized raise that finds the queue full is dropped, and its raiser
// goes on at once: nothing would ever deliver the event it could wait for.
TEST(DeliveryPacing, ASynchronizedRaiseThatAFullQueueDropsDoesNotWait)
{
    TestSupport::TraceLines trace;
    Recorder recorder;
    Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&recorder, &Recorder::OnCompletion);
    auto& queue = dynamic_cast<Tolvex::EventSynchronizer&>(*handler.Queue());
    for (int value = 0; value < kLimit; ++value) {
        auto* pending = new Sylvarn::PendingEvent;
        pending->handler = &handler;
        pending->event = std::make_unique<ProcessCompletionEvent>(value);
        queue.Enqueue(pending, queue.GetSynchronizer().GetThunker());
    }

    std::atomic<bool> returned{false};
    std::thread raiser([&] {
        handler.Raise(ProcessCompletionEvent(kLimit));
        returned = true;
    });
    // Only the GUI thread's delivery would end a wait, and it does not run here.
    const bool wentOn = TestSupport::WaitUntil([&] { return returned.load(); });
    if (!wentOn)
        PumpUntil([&] { return returned.load(); });
    raiser.join();
    EXPECT_TRUE(wentOn);

    // The hop that would deliver the queued events is the test's to post.
    queue.GetSynchronizer().GetThunker().GetDispatcher().Post();
    EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() >= std::size_t(kLimit); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Counting(kLimit), recorder.values);
    EXPECT_EQ(1, TracedCount(trace, DroppedLine(1)));
}

} // namespace
