// How the queues keep the GUI thread's event loop turning: a delivery run
// delivers what was queued when it began, so a source that raises again
// from every callback can't hold the GUI thread in one run; a turn of the
// event loop ends once it has spent its time budget and leaves the rest to
// the next, and only the later events of the same source wait for what it
// left; and a queue holds at most its limit of events, dropping (and
// counting in the trace) what comes beyond it without leaving a raiser
// waiting.
#include "foundation/events/EventSource.h"
#include "foundation/events/EventSynchronizer.h"
#include "foundation/events/EventThunker.h"
#include "foundation/events/SynchronizedEventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"

#include "tests/support/JoinGuard.h"
#include "tests/support/TraceLines.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// The clock a queue measures its turns with, moved on only by the
// callbacks: each delivery takes exactly the time the test gives it.
class TurnClock {
public:
    explicit TurnClock(BasicEventSynchronizer& queue)
    {
        queue.SetTurnClockForTest([this] { return now; });
    }
    void Spend(std::chrono::milliseconds cost) { now += cost; }

    std::chrono::steady_clock::time_point now{};
};

// A thunked queue whose every delivery takes the same time on its clock.
struct CostlyThunkedQueue {
    explicit CostlyThunkedQueue(std::chrono::milliseconds cost)
        : clock(dynamic_cast<BasicEventSynchronizer&>(*handler.Queue()))
    {
        handler.Connect(&recorder, &Recorder::OnCompletion);
        recorder.afterEach = [this, cost](int) { clock.Spend(cost); };
    }

    Recorder recorder;
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> handler;
    TurnClock clock;
};

// One turn of the queue, as the hop of its dispatcher brings it.
void TurnOf(BasicEventSynchronizer& queue)
{
    Tolvex::Dispatcher* dispatcher = nullptr;
    if (auto* thunker = dynamic_cast<Tolvex::EventThunker*>(&queue))
        dispatcher = &thunker->GetThunker().GetDispatcher();
    else
        dispatcher = &dynamic_cast<Tolvex::EventSynchronizer&>(queue).GetSynchronizer().GetThunker().GetDispatcher();
    dispatcher->receive(dispatcher->Id());
}

// Runs the GUI thread's event loop once per turn until `count` events have
// arrived; the number delivered in each turn.
std::vector<std::size_t> DeliveredPerTurn(const Recorder& recorder, std::size_t count)
{
    std::vector<std::size_t> perTurn;
    for (std::size_t turn = 0; turn < 100 * count && recorder.values.size() < count; ++turn) {
        const std::size_t before = recorder.values.size();
        QCoreApplication::processEvents();
        perTurn.push_back(recorder.values.size() - before);
    }
    return perTurn;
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
        EXPECT_EQ(row.queuedAfterIt, queue.PendingCountForTest());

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
    TurnClock frozen(queue); // no turn runs out of time here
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
        const std::size_t waiting = queue.PendingCountForTest();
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

// A turn cut short by its budget leaves the rest to a later turn. A later
// event of another queue of the same source (a scan's completion after its
// discoveries) waits for that rest, and the queue that waits is not
// forgotten; another source's event (another instrument's) is delivered in
// its own queue's next turn, whatever the first queue still holds.
TEST(DeliveryPacing, WhatATurnLeftIsOvertakenOnlyByEventsOfOtherSources)
{
    using Handler = Sylvarn::EventHandler<ProcessCompletionEvent>;
    using Thunked = Sylvarn::ThunkedEventHandler<ProcessCompletionEvent>;
    using Synchronized = Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent>;
    using Tolvex::EventSource;
    constexpr int kFirst = 4;
    constexpr int kSecond = 100;
    const std::vector<int> heldBack = {0, 1, 2, 3, kSecond};
    const std::vector<int> notHeldBack = {0, kSecond, 1, 2, 3};
    const std::vector<int> inItsTurn = {0, kSecond};
    struct Row {
        const char* name;
        bool firstOfTheSource; // else made without one
        // The second handler, given the first's source and another.
        std::function<std::unique_ptr<Handler>(const EventSource&, const EventSource&)> second;
        bool held;
    };
    const std::vector<Row> rows = {
        {"two queues of one source", true,
         [](const EventSource& source, const EventSource&) { return std::make_unique<Thunked>(source); }, true},
        {"a copy of a handler of that source", true,
         [](const EventSource& source, const EventSource&) {
             Thunked original(source);
             return std::make_unique<Thunked>(original);
         },
         true},
        {"a synchronized queue of that source", true,
         [](const EventSource& source, const EventSource&) { return std::make_unique<Synchronized>(source); }, true},
        {"queues of two sources", true,
         [](const EventSource&, const EventSource& other) { return std::make_unique<Thunked>(other); }, false},
        {"a synchronized queue of another source", true,
         [](const EventSource&, const EventSource& other) { return std::make_unique<Synchronized>(other); }, false},
        {"two queues made without a source", false,
         [](const EventSource&, const EventSource&) { return std::make_unique<Thunked>(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventSource source;
        EventSource other;
        std::vector<int> order;
        Recorder first;
        Recorder second;
        const std::unique_ptr<Handler> firstHandler =
            row.firstOfTheSource ? std::make_unique<Thunked>(source) : std::make_unique<Thunked>();
        const std::unique_ptr<Handler> secondHandler = row.second(source, other);
        firstHandler->Connect(&first, &Recorder::OnCompletion);
        secondHandler->Connect(&second, &Recorder::OnCompletion);
        auto& firstQueue = dynamic_cast<BasicEventSynchronizer&>(*firstHandler->Queue());
        auto& secondQueue = dynamic_cast<BasicEventSynchronizer&>(*secondHandler->Queue());
        TurnClock firstClock(firstQueue);
        TurnClock secondClock(secondQueue);
        // Every event of the first queue spends a whole turn.
        first.afterEach = [&](int value) {
            order.push_back(value);
            firstClock.Spend(BasicEventSynchronizer::kTurnBudget);
        };
        second.afterEach = [&](int value) { order.push_back(value); };

        RaiseValuesFromWorker(*firstHandler, 0, kFirst);
        TurnOf(firstQueue);
        ASSERT_EQ(Counting(1), order) << "the first queue's turn was not cut after one event";

        // A synchronized raiser waits for its delivery: it raises on a
        // thread of its own, and a failed test still delivers so that it returns.
        std::atomic<bool> returned{false};
        std::thread raiser([&] {
            secondHandler->Raise(ProcessCompletionEvent(kSecond));
            returned = true;
        });
        TestSupport::JoinGuard joinRaiser(raiser, [&] { PumpUntil([&] { return returned.load(); }); });
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return secondQueue.PendingCountForTest() == 1; }));
        TurnOf(secondQueue);
        EXPECT_EQ(row.held ? Counting(1) : inItsTurn, order)
            << "what the second queue's own turn delivered";

        EXPECT_TRUE(PumpUntil([&] { return order.size() == kFirst + 1 && returned; }));
        EXPECT_EQ(row.held ? heldBack : notHeldBack, order);
    }
}

// A backlog (the requests that came while the GUI thread was slower than
// their source) is worked off in turns of the budget's length, each after
// one event at least, in order; a synchronized raiser returns in the turn
// that delivered its event. A raise on the GUI thread has no budget: its
// caller counts on the delivery before the raise returns.
TEST(DeliveryPacing, ATurnEndsOnceItsBudgetIsSpentAndTheNextGoesOnInOrder)
{
    constexpr int kBacklog = 12;
    constexpr auto kBudget = BasicEventSynchronizer::kTurnBudget;
    using Per = std::vector<std::size_t>;
    struct Row {
        const char* name;
        std::chrono::milliseconds cost; // of each callback
        Per perTurn;
    };
    const std::vector<Row> rows = {
        {"callbacks that take no time", std::chrono::milliseconds(0), Per{kBacklog}},
        {"callbacks of half the budget", kBudget / 2, Per(kBacklog / 2, 2)},
        {"callbacks of the whole budget", kBudget, Per(kBacklog, 1)},
        {"callbacks longer than the budget", 3 * kBudget, Per(kBacklog, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("thunked");
            CostlyThunkedQueue queue(row.cost);
            Recorder& recorder = queue.recorder;
            RaiseValuesFromWorker(queue.handler, 0, kBacklog);
            EXPECT_EQ(row.perTurn, DeliveredPerTurn(recorder, kBacklog));
            EXPECT_EQ(Counting(kBacklog), recorder.values);
        }
        {
            SCOPED_TRACE("synchronized");
            Recorder recorder;
            Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> handler;
            handler.Connect(&recorder, &Recorder::OnCompletion);
            auto& queue = dynamic_cast<Tolvex::EventSynchronizer&>(*handler.Queue());
            TurnClock clock(queue);
            std::atomic<std::size_t> returned{0};
            std::size_t releasedEarly = 0;
            bool released = true;
            recorder.afterEach = [&](int) { clock.Spend(row.cost); };
            std::vector<std::thread> raisers;
            // A failed test still delivers, turn or not, so that every raiser returns.
            TestSupport::JoinGuard joinRaisers(raisers, [&] {
                PumpUntil([&] {
                    queue.DeliverPending();
                    return returned == raisers.size();
                });
            });
            // One raiser at a time, so that the queue holds them in order.
            for (int value = 0; value < kBacklog; ++value) {
                raisers.emplace_back([&handler, &returned, value] {
                    handler.Raise(ProcessCompletionEvent(value));
                    ++returned;
                });
                ASSERT_TRUE(TestSupport::WaitUntil([&] { return queue.PendingCountForTest() == std::size_t(value + 1); }));
            }
            Per perTurn;
            for (int turn = 0; turn < 100 * kBacklog && released && recorder.values.size() < std::size_t(kBacklog);
                 ++turn) {
                const std::size_t before = recorder.values.size();
                QCoreApplication::processEvents();
                perTurn.push_back(recorder.values.size() - before);
                releasedEarly += returned > recorder.values.size() ? 1 : 0;
                released = TestSupport::WaitUntil([&] { return returned == recorder.values.size(); });
            }
            EXPECT_EQ(row.perTurn, perTurn);
            EXPECT_EQ(Counting(kBacklog), recorder.values);
            EXPECT_EQ(0u, releasedEarly) << "raisers returned before their events were delivered";
            EXPECT_TRUE(released) << "a raiser whose event was delivered still waited after the turn";
        }
        {
            SCOPED_TRACE("raised on the GUI thread");
            CostlyThunkedQueue queue(row.cost);
            Recorder& recorder = queue.recorder;
            RaiseValuesFromWorker(queue.handler, 0, kBacklog);
            queue.handler.Raise(ProcessCompletionEvent(kBacklog));
            EXPECT_EQ(Counting(kBacklog + 1), recorder.values);
        }
    }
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
    EXPECT_EQ(BasicEventSynchronizer::kPendingLimit, queue.PendingCountForTest());
    EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() >= std::size_t(kLimit); }));
    EXPECT_EQ(Counting(kLimit), recorder.values);
    EXPECT_EQ(1, trace.Count(DroppedLine(kBeyond)));

    RaiseValuesFromWorker(handler, -1, 1);
    EXPECT_TRUE(PumpUntil([&] { return recorder.values.size() > std::size_t(kLimit); }));
    EXPECT_EQ(-1, recorder.values.back());
    EXPECT_EQ(1, trace.Count("later event(s) dropped")) << "nothing more was dropped";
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
    EXPECT_EQ(1, trace.Count(DroppedLine(1)));
}

} // namespace
