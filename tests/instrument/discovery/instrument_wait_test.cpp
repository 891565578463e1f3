// Waits for an instrument that another session holds, on the simulated bench:
// a scan's probe gives the instrument up when its owner stops it, so ending a
// scanner never waits for another session's question (nor deadlocks behind
// a read that ends it from its own wait callback); a GUI-thread call that
// waits for a probe's question keeps raising the wait callback, with nested
// calls refused; a waiting call gets the instrument before the probe's next
// question; a waiter inside its wait callback holds up no other waiter, an
// exception out of the callback leaves the queue, and a destructor's wait
// calls nothing out.
//
// Each wait that a regression would make endless has a watchdog or a bound:
// after it, the held question goes, so the test fails and ends.
#include "tests/instrument/discovery/DiscoveryTestSupport.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/NotifyCall.h"
#include "tests/support/ObservedSession.h"
#include "tests/support/Watchdog.h"

#include "instrument/discovery/ResourceCache.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/sim/SimSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using DiscoveryTest::Listener;
using TestSupport::kWaitBound;
using Tolvex::VisaScpi;
using Visa::Answer;
using Visa::SimBench;
using Lines = std::vector<std::string>;

namespace {

const std::string kMeter = "GPIB0::22::INSTR";
// The meter, identified, with two quick answers besides.
const char* const kMeterBench = R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {
    "identity": "ACME,M22,SN22,1.0", "commands": {"VOLT?": "+2.5", "CURR?": "+0.5"}}}]})";
// The meter answering neither identity question (each times out), but "READ?".
const char* const kNamelessMeterBench =
    R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {"commands": {"READ?": "+1.5"}}}]})";
const char* const kScanExpression = "(GPIB)?*INSTR";

// A session on the meter, as a driver's.
class MeterSession : public TestSupport::ObservedSession {
public:
    void OpenOnMeter() { TestSupport::OpenOn(*this, kMeter, VI_INTF_GPIB, "M22"); }
    // For a driver's own hold of the instrument.
    Tolvex::Mutex& InstrumentLockForTest() { return InstrumentMutex(); }
};

// Opens each session on the meter; false unless all are open.
bool OpenOnMeter(std::initializer_list<MeterSession*> sessions)
{
    bool open = true;
    for (MeterSession* session : sessions) {
        session->OpenOnMeter();
        open = open && session->IsOpen();
    }
    return open;
}

// A session's question ("READ?", answered "+1.5") that holds the meter: it
// is asked on a thread of its own and its write stays in flight until
// Release. The thread is joined on every way out of the test.
class QuestionInFlight {
public:
    explicit QuestionInFlight(MeterSession& session)
        : held_(kMeter, "READ?", Answer::Text("+1.5")), asking_([this, &session] { answer_ = session.Query("READ?"); })
    {
    }
    ~QuestionInFlight()
    {
        Finish();
    }
    QuestionInFlight(const QuestionInFlight&) = delete;
    QuestionInFlight& operator=(const QuestionInFlight&) = delete;

    // Waits until the question holds the meter; false when the bound passed.
    bool Held() const { return held_.Installed() && held_.WaitUntilHeld(1, kWaitBound); }
    // 1 while the question is in flight.
    std::size_t Holding() const { return held_.Holding(); }
    // Lets the question go on; any thread.
    void Release() { held_.Release(); }
    // Lets the question end and waits for its answer.
    std::string Finish()
    {
        Release();
        if (asking_.joinable())
            asking_.join();
        return answer_;
    }

private:
    Visa::HeldLine held_; // before the thread: the line is held when it asks
    std::string answer_;  // the asking thread's until it is joined
    std::thread asking_;
};

// Ends a GUI-thread call that a regression leaves waiting for an answer that
// never comes: after the bound it lets the question go and abandons the
// session's reads until the call has ended (an abandon made before the read
// began would be lost).
class AbandoningWatchdog {
public:
    AbandoningWatchdog(QuestionInFlight& question, MeterSession& session)
        : watchdog_([this, &question, &session] {
              question.Release();
              TestSupport::WaitUntil([&] {
                  session.AbandonRead();
                  return ended_.load();
              });
          })
    {
    }

    // The call has returned.
    void Ended()
    {
        ended_ = true;
        watchdog_.Done();
    }
    bool Fired() { return watchdog_.Fired(); }

private:
    std::atomic<bool> ended_{false};
    TestSupport::Watchdog watchdog_; // last: its thread uses the rest
};

class InstrumentWait : public DiscoveryTest::DiscoveryFixture {
protected:
    // A fresh bench whose meter answers "SLOW?" so; false when that can't
    // be set.
    bool FreshMeterBench(const Answer& slow)
    {
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Bench(kMeterBench);
        return SimBench::SetAnswer(kMeter, "SLOW?", slow);
    }

    // How many sessions the meter was opened in so far.
    static std::size_t MeterOpenings()
    {
        std::size_t count = 0;
        for (const auto& opened : OpenedSessions())
            count += opened.second == kMeter ? 1 : 0;
        return count;
    }
};

} // namespace

// A worker's question holds the meter; a scan probing it waits; the scanner
// ends on the GUI thread while the question is still in flight.
TEST_F(InstrumentWait, EndingAScannerGivesUpItsProbesWaitForAnotherSessionsQuestion)
{
    Bench(kMeterBench);
    MeterSession worker;
    ASSERT_TRUE(OpenOnMeter({&worker}));
    QuestionInFlight question(worker);
    ASSERT_TRUE(question.Held());

    auto scanner = std::make_unique<VisaScpi>();
    scanner->Rescan(kScanExpression);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return MeterOpenings() == 2; })) << "the probe opened the meter";
    {
        TestSupport::Watchdog watchdog([&] { question.Release(); });
        scanner.reset();
        watchdog.Done();
        EXPECT_FALSE(watchdog.Fired()) << "the scanner's end waited for the worker's question";
    }
    EXPECT_EQ(1u, question.Holding()) << "the worker's question was still in flight";

    EXPECT_EQ("+1.5", question.Finish());
    EXPECT_EQ(Lines({"READ?"}), SimBench::ReceivedLines(kMeter)) << "the probe asked nothing";
    EXPECT_EQ(2u, SimBench::OpenObjectCount()) << "only the worker's manager and session are left";
    EXPECT_TRUE(Tolvex::ResourceCache::IsEmpty()) << "a pass that gave an instrument up is not cached";
}

// The reader holds the meter for its pending read and, from the read's wait
// callback, ends a scanner whose probe waits for the meter. The end runs
// beside the reader, which waits for it as it would for its own destructor
// call: a regression fails after the bound instead of deadlocking.
TEST_F(InstrumentWait, EndingAScannerFromTheWaitCallbackOfAReadOnItsInstrumentReturns)
{
    Bench(kMeterBench);
    MeterSession reader;
    reader.SetTimeout(1000000); // 1 s at the test's time scale
    ASSERT_TRUE(SimBench::SetAnswer(kMeter, "SLOW?", Answer::Text("late").Delayed(100000)));
    reader.OpenOnMeter();
    ASSERT_TRUE(reader.IsOpen());

    auto scanner = std::make_unique<VisaScpi>();
    std::future<void> ended;
    TestSupport::JoinGuard joinEnded(ended, nullptr);
    bool probeOpened = false;
    std::future_status endedInCallback = std::future_status::deferred;
    TestSupport::NotifyCall onWait([&] {
        if (ended.valid())
            return;
        scanner->Rescan(kScanExpression);
        probeOpened = TestSupport::WaitUntil([] { return MeterOpenings() == 2; });
        ended = std::async(std::launch::async, [&] { scanner.reset(); });
        endedInCallback = ended.wait_for(kWaitBound);
    });
    onWait.Attach(reader.IoWaitEvent);

    EXPECT_EQ("late", reader.Query("SLOW?"));
    reader.IoWaitEvent.Disconnect();
    ASSERT_TRUE(ended.valid()) << "the read raised no wait callback";
    ended.wait();
    EXPECT_TRUE(probeOpened);
    EXPECT_EQ(std::future_status::ready, endedInCallback) << "the scanner's end waited for the reader";
    EXPECT_EQ(Lines({"SLOW?"}), SimBench::ReceivedLines(kMeter)) << "the probe asked nothing";
}

// A probe asks a meter that answers neither identity question (two
// time-outs). Its first question is held in flight while the GUI thread
// queries the meter through a driver, or opens another session on it.
// Whether that call or the probe's next question comes first depends on
// where the GUI thread is when the question ends (inside its callback, it
// holds nobody up); the order of plain waits is the next test's.
TEST_F(InstrumentWait, AGuiThreadCallWaitingForAProbesQuestionStaysLive)
{
    struct Row {
        const char* name;
        bool openFirst; // the driver's session is open before the probe
        std::function<std::string(MeterSession&)> call;
        std::string result;
        Lines received; // by the meter, the probe's first question first, the rest in any order
    };
    const std::vector<Row> rows = {
        {"a driver's query", true, [](MeterSession& s) { return s.Query("READ?"); }, "+1.5",
         {"*IDN?", "ID?", "READ?"}},
        {"an open", false,
         [](MeterSession& s) {
             s.OpenOnMeter();
             return std::string(s.IsOpen() ? "open" : "closed");
         },
         "open", {"*IDN?", "ID?"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        VisaScpi::ClearCache();
        Bench(kNamelessMeterBench);
        Visa::HeldLine held(kMeter, "*IDN?");
        ASSERT_TRUE(held.Installed());
        MeterSession driver;
        if (row.openFirst) {
            driver.OpenOnMeter();
            ASSERT_TRUE(driver.IsOpen());
        }

        VisaScpi scanner;
        Listener listener;
        listener.Attach(scanner);
        scanner.Rescan(kScanExpression);
        ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound)) << "the probe holds the meter for its question";

        int waitsWhileHeld = 0;
        Lines nested;
        bool openInside = false;
        bool releasedInside = false;
        TestSupport::NotifyCall onWait([&] {
            if (held.Holding() == 0)
                return;
            ++waitsWhileHeld;
            if (releasedInside)
                return;
            nested.push_back(driver.Query("*IDN?"));
            nested.push_back(driver.Read());
            driver.Write("*RST");
            driver.SetOpen(!driver.IsOpen());
            driver.Open();
            openInside = driver.IsOpen();
            releasedInside = true;
            held.Release();
        });
        onWait.Attach(driver.IoWaitEvent);
        std::string result;
        {
            TestSupport::Watchdog watchdog([&] { held.Release(); });
            result = row.call(driver);
        }
        driver.IoWaitEvent.Disconnect();

        EXPECT_EQ(row.result, result);
        EXPECT_GT(waitsWhileHeld, 0) << "no wait callback while the probe asked";
        EXPECT_TRUE(releasedInside);
        EXPECT_EQ(Lines({"", ""}), nested) << "nested calls are refused";
        EXPECT_EQ(row.openFirst, openInside) << "nested Open and Close are refused";
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.completions == 1; }));
        Lines received = SimBench::ReceivedLines(kMeter);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ("*IDN?", received.front());
        std::sort(received.begin() + 1, received.end());
        EXPECT_EQ(row.received, received);
    }
}

// The same probe, and a worker's query of the meter queued while the probe's
// first question is in flight: the instrument goes to its waiters in the
// order they came, so the query comes before the probe's next question.
TEST_F(InstrumentWait, ACallWaitingForAProbesQuestionComesBeforeItsNext)
{
    Bench(kNamelessMeterBench);
    Visa::HeldLine held(kMeter, "*IDN?");
    ASSERT_TRUE(held.Installed());
    MeterSession driver;
    driver.OpenOnMeter();
    ASSERT_TRUE(driver.IsOpen());

    VisaScpi scanner;
    Listener listener;
    listener.Attach(scanner);
    scanner.Rescan(kScanExpression);
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    std::string answer;
    std::thread asking([&] { answer = driver.Query("READ?"); });
    TestSupport::JoinGuard joinAsking(asking, [&] { held.Release(); });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return driver.Waits().queued == 1; })) << "the query waits";
    held.Release();
    asking.join();

    EXPECT_EQ("+1.5", answer);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.completions == 1; }));
    EXPECT_EQ(Lines({"*IDN?", "READ?", "ID?"}), SimBench::ReceivedLines(kMeter));
}

namespace {

// Thrown from a wait callback: by a test that throws out of the wait on
// purpose, or once the watchdog fired, to unwind a GUI thread that a
// regression keeps waiting for the instrument, so the test fails and ends.
struct WaitedTooLong {};

} // namespace

// A worker's question holds the meter. The GUI thread queries it through one
// session and, from that wait's callback, through a second session, which
// waits for the same lock nested in the first wait. When the question ends
// the nested call takes the meter first, then the outer one.
TEST_F(InstrumentWait, AGuiThreadCallNestedInAnotherSessionsWaitGetsTheInstrumentBeforeIt)
{
    Bench(kMeterBench);
    MeterSession worker;
    MeterSession outer;
    MeterSession nested;
    ASSERT_TRUE(OpenOnMeter({&worker, &outer, &nested}));
    QuestionInFlight question(worker);
    ASSERT_TRUE(question.Held());

    TestSupport::Watchdog watchdog([&] { question.Release(); });
    std::string nestedAnswer;
    bool nestedAsked = false;
    bool nestedWaitedForTheQuestion = false;
    bool released = false;
    TestSupport::NotifyCall outerWait([&] {
        if (watchdog.Fired())
            throw WaitedTooLong();
        if (nestedAsked)
            return;
        nestedAsked = true;
        nestedAnswer = nested.Query("CURR?");
    });
    TestSupport::NotifyCall nestedWait([&] {
        if (watchdog.Fired())
            throw WaitedTooLong();
        if (released)
            return;
        // The nested wait is queued behind the question in flight: only
        // now may the question end.
        nestedWaitedForTheQuestion = question.Holding() == 1;
        released = true;
        question.Release();
    });
    outerWait.Attach(outer.IoWaitEvent);
    nestedWait.Attach(nested.IoWaitEvent);
    std::string outerAnswer;
    bool escaped = false;
    try {
        outerAnswer = outer.Query("VOLT?");
    } catch (const WaitedTooLong&) {
        escaped = true;
    }
    watchdog.Done();
    outer.IoWaitEvent.Disconnect();
    nested.IoWaitEvent.Disconnect();

    EXPECT_FALSE(escaped) << "the GUI thread's waits for the meter did not end";
    EXPECT_TRUE(nestedAsked) << "the outer call raised no wait callback";
    EXPECT_TRUE(nestedWaitedForTheQuestion) << "the nested call did not wait for the worker's question";
    EXPECT_EQ("+0.5", nestedAnswer);
    EXPECT_EQ("+2.5", outerAnswer);
    EXPECT_EQ("+1.5", question.Finish());
    EXPECT_EQ(Lines({"READ?", "CURR?", "VOLT?"}), SimBench::ReceivedLines(kMeter));
}

// A worker's question holds the meter; a GUI-thread call waits for it and
// its wait callback throws. The exception reaches the caller, an open leaves
// no session behind, and the wait is gone from the queue: when the question
// ends, the next session to ask (a scan's probe) gets the meter.
TEST_F(InstrumentWait, AnExceptionOutOfTheWaitCallbackLeavesTheQueue)
{
    struct Row {
        const char* name;
        bool openFirst; // the GUI thread's session is open before the call
        std::function<void(MeterSession&)> call;
    };
    const std::vector<Row> rows = {
        {"a query", true, [](MeterSession& s) { s.Query("VOLT?"); }},
        {"an open", false, [](MeterSession& s) { s.OpenOnMeter(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        VisaScpi::ClearCache();
        Bench(kMeterBench);
        MeterSession worker;
        MeterSession gui;
        ASSERT_TRUE(OpenOnMeter({&worker}));
        if (row.openFirst) {
            ASSERT_TRUE(OpenOnMeter({&gui}));
        }
        QuestionInFlight question(worker);
        ASSERT_TRUE(question.Held());

        const std::size_t objects = SimBench::OpenObjectCount();
        TestSupport::NotifyCall throwing([] { throw WaitedTooLong(); });
        throwing.Attach(gui.IoWaitEvent);
        EXPECT_THROW(row.call(gui), WaitedTooLong);
        gui.IoWaitEvent.Disconnect();
        EXPECT_EQ(0u, worker.Waits().queued) << "the wait that threw is still queued";
        EXPECT_EQ(row.openFirst, gui.IsOpen());
        EXPECT_EQ(objects, SimBench::OpenObjectCount()) << "a VISA session was left open";

        EXPECT_EQ("+1.5", question.Finish());
        // A regression hands the meter to the wait that is gone, and the probe
        // waits for it until the scanner ends (which gives its wait up).
        auto scanner = std::make_unique<VisaScpi>();
        Listener listener;
        listener.Attach(*scanner);
        scanner->Rescan(kScanExpression);
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return listener.completions == 1; })) << "the probe got no turn";
        scanner.reset();
        EXPECT_EQ(Lines({"found:M22 #SN22 GPIB", "done:1"}), listener.log);
        EXPECT_EQ(Lines({"READ?", "*IDN?"}), SimBench::ReceivedLines(kMeter));
    }
}

// A worker's question holds the meter and the GUI thread's query waits for
// it, first in the queue. From its wait callback the GUI thread lets a
// second worker take an application lock and queue for the meter, lets the
// question end, and then needs the application lock. The meter goes to the
// second worker, which is waiting, rather than to the GUI thread, busy in
// its callback: the worker's query ends, it leaves the application lock,
// and the GUI thread's query follows.
TEST_F(InstrumentWait, AWaiterInsideItsWaitCallbackHoldsUpNoOtherWaiter)
{
    Bench(kMeterBench);
    MeterSession holder;
    MeterSession gui;
    MeterSession second;
    ASSERT_TRUE(OpenOnMeter({&holder, &gui, &second}));
    QuestionInFlight question(holder);
    ASSERT_TRUE(question.Held());

    std::mutex applicationLock;
    std::string secondAnswer;
    std::thread secondWorker;
    TestSupport::JoinGuard joinSecond(secondWorker, [&] { question.Release(); });
    bool secondQueued = false;
    bool gotTheLock = false;
    bool done = false;
    TestSupport::NotifyCall onWait([&] {
        if (done)
            return;
        done = true;
        secondWorker = std::thread([&] {
            std::lock_guard<std::mutex> hold(applicationLock);
            secondAnswer = second.Query("CURR?");
        });
        secondQueued = TestSupport::WaitUntil([&] { return holder.Waits().queued == 2; });
        question.Release();
        // A regression keeps the meter for this thread and the worker waits
        // for it with the lock held: the bound ends the test's wait.
        gotTheLock = TestSupport::WaitUntil([&] { return applicationLock.try_lock(); });
        if (gotTheLock)
            applicationLock.unlock();
    });
    onWait.Attach(gui.IoWaitEvent);
    const std::string guiAnswer = gui.Query("VOLT?");
    gui.IoWaitEvent.Disconnect();
    secondWorker.join();
    EXPECT_EQ("+1.5", question.Finish());

    EXPECT_TRUE(secondQueued) << "the second worker did not queue behind the GUI thread";
    EXPECT_TRUE(gotTheLock) << "the worker waited for the GUI thread busy in its wait callback";
    EXPECT_EQ("+0.5", secondAnswer);
    EXPECT_EQ("+2.5", guiAnswer);
    EXPECT_EQ(Lines({"READ?", "CURR?", "VOLT?"}), SimBench::ReceivedLines(kMeter));
}

// A worker's question holds the meter; the GUI thread's write waits for it,
// and an abandon comes from the wait callback (a window closed). The write
// gives up unwritten; the read that follows it, with the meter free by then,
// ends at once rather than wait for an answer to nothing; the next command
// is written and answered as usual.
TEST_F(InstrumentWait, AnAbandonEndsAGuiThreadWaitAndTheReadAfterTheCommandGivenUp)
{
    Bench(kMeterBench);
    MeterSession worker;
    MeterSession gui;
    ASSERT_TRUE(OpenOnMeter({&worker, &gui}));
    QuestionInFlight question(worker);
    ASSERT_TRUE(question.Held());

    // Nobody answers "MEAS?": stretched, a read of its answer would wait a
    // minute per millisecond, unless the watchdog ends it.
    SimBench::SetTimeScale(60.0);
    AbandoningWatchdog watchdog(question, gui);
    int waits = 0;
    TestSupport::NotifyCall abandoning([&] {
        if (++waits == 1)
            gui.AbandonRead();
    });
    abandoning.Attach(gui.IoWaitEvent);
    gui.Write("MEAS?");
    EXPECT_EQ(1u, question.Holding()) << "the write waited for the worker's question";
    EXPECT_EQ("+1.5", question.Finish());
    EXPECT_EQ("", gui.Read());
    watchdog.Ended();
    gui.IoWaitEvent.Disconnect();

    EXPECT_FALSE(watchdog.Fired()) << "the read waited for an answer to the command given up";
    EXPECT_EQ(1, waits) << "the wait went on after the abandon";
    EXPECT_EQ(VI_ERROR_ABORT, gui.LastReadStatus());
    EXPECT_FALSE(gui.LastAnswerWhole());
    SimBench::SetTimeScale(0.001);
    EXPECT_EQ("ACME,M22,SN22,1.0", gui.Query("*IDN?"));
    EXPECT_TRUE(gui.LastAnswerWhole());
    EXPECT_EQ(Lines({"READ?", "*IDN?"}), SimBench::ReceivedLines(kMeter));
}

// The GUI thread's call waits for a worker's question. In its wait callback
// the window closes (an abandon) and the question ends, so the meter is free
// when the callback returns: the call gives up all the same, writes nothing
// and reads as an aborted read, whatever the last read before it.
TEST_F(InstrumentWait, AnAbandonInTheWaitCallbackHoldsWhenTheInstrumentComesFreeMeanwhile)
{
    struct Row {
        const char* name;
        std::function<std::string(MeterSession&)> call;
    };
    const std::vector<Row> rows = {
        {"a query", [](MeterSession& s) { return s.Query("MEAS?"); }},
        {"a write, then a read",
         [](MeterSession& s) {
             s.Write("MEAS?");
             return s.Read();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Bench(kMeterBench);
        MeterSession worker;
        MeterSession gui;
        ASSERT_TRUE(OpenOnMeter({&worker, &gui}));
        // Nobody answers "MEAS?": a read of its answer would wait this
        // minute out, unless the watchdog abandons it.
        gui.SetTimeout(60000000);
        ASSERT_EQ("+2.5", gui.Query("VOLT?"));
        QuestionInFlight question(worker);
        ASSERT_TRUE(question.Held());

        AbandoningWatchdog watchdog(question, gui);
        bool freed = false;
        TestSupport::NotifyCall closing([&] {
            if (freed)
                return;
            freed = true;
            gui.AbandonRead();
            question.Finish();
        });
        closing.Attach(gui.IoWaitEvent);
        const std::string result = row.call(gui);
        watchdog.Ended();
        gui.IoWaitEvent.Disconnect();

        EXPECT_TRUE(freed) << "the call raised no wait callback";
        EXPECT_FALSE(watchdog.Fired()) << "the call wrote the command given up and waited for its answer";
        EXPECT_EQ("", result);
        EXPECT_EQ(VI_ERROR_ABORT, gui.LastReadStatus());
        EXPECT_FALSE(gui.LastAnswerWhole());
        EXPECT_EQ(Lines({"VOLT?", "READ?"}), SimBench::ReceivedLines(kMeter));
        EXPECT_EQ("ACME,M22,SN22,1.0", gui.Query("*IDN?")) << "the next call is served";
    }
}

namespace {

// How the caller of a read leaves it while its VISA read still runs: the
// window closes (an abandon), or a handler of the wait callback throws.
enum class Leaving { Abandon, Exception };

// Queries "SLOW?" on the GUI thread and leaves the read once it is in
// flight; beforeLeaving runs just before. The query's result, which must be
// empty.
std::string LeftSlowQuery(MeterSession& session, Leaving leaving, const std::function<void()>& beforeLeaving = nullptr)
{
    bool left = false;
    TestSupport::NotifyCall leave([&] {
        if (left || SimBench::PendingReadCount() != 1)
            return;
        if (beforeLeaving)
            beforeLeaving();
        left = true;
        if (leaving == Leaving::Exception)
            throw WaitedTooLong();
        session.AbandonRead();
    });
    leave.Attach(session.IoWaitEvent);
    std::string answer;
    if (leaving == Leaving::Exception)
        EXPECT_THROW(answer = session.Query("SLOW?"), WaitedTooLong);
    else
        answer = session.Query("SLOW?");
    session.IoWaitEvent.Disconnect();
    EXPECT_TRUE(left) << "the read raised no wait callback";
    EXPECT_EQ(VI_ERROR_ABORT, session.LastReadStatus());
    return answer;
}

std::string AbandonedSlowQuery(MeterSession& session, const std::function<void()>& beforeAbandon = nullptr)
{
    return LeftSlowQuery(session, Leaving::Abandon, beforeAbandon);
}

} // namespace

// A query's caller leaves its read while its VISA read still runs: the read
// is abandoned, or a handler of the wait callback throws. Another session's
// query, asked after that or queued before it, waits until the read has
// ended, however it ends, and then gets its own answer: the left read's
// answer, should it come, reaches nobody, and an answer longer than one
// read is read to its end before the meter hears another command.
TEST_F(InstrumentWait, AnAbandonedReadKeepsItsInstrumentUntilItsVisaReadHasEnded)
{
    struct Row {
        const char* name;
        Answer slow;                  // the answer to "SLOW?"
        std::int32_t timeoutMs;       // of the abandoning session, at the test's time scale
        bool closeIt;                 // the test closes the abandoning session
        bool queuedBeforeTheAbandon;  // the other query waits for the read before it is abandoned
        Leaving leaving;
    };
    // Long against the few steps the test takes while the read runs.
    const Answer late = Answer::Text("late").Delayed(1000000);
    // A 1.5 MB answer comes in three reads of the session's buffer.
    const Answer lateAndLong = Answer::Text(std::string(1500000, '7')).Delayed(1000000);
    const std::vector<Row> rows = {
        {"its answer comes and is dropped", late, 60000000, false, false, Leaving::Abandon},
        {"its answer comes and is dropped, the other query queued first", late, 60000000, false, true,
         Leaving::Abandon},
        {"it times out", Answer::Silence(), 1000000, false, false, Leaving::Abandon},
        {"its session closes", Answer::Silence(), 60000000, true, true, Leaving::Abandon},
        {"its answer, longer than one read, comes and is dropped", lateAndLong, 60000000, false, false,
         Leaving::Abandon},
        {"left by an exception, its answer comes and is dropped", late, 60000000, false, false, Leaving::Exception},
        {"left by an exception, the other query queued first", late, 60000000, false, true, Leaving::Exception},
        {"left by an exception, it times out", Answer::Silence(), 1000000, false, false, Leaving::Exception},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(FreshMeterBench(row.slow));
        MeterSession abandoning;
        MeterSession other;
        ASSERT_TRUE(OpenOnMeter({&abandoning, &other}));
        abandoning.SetTimeout(row.timeoutMs);
        // Should the other query's answer go to the abandoned read, its own
        // read ends after these 2 s.
        other.SetTimeout(2000000);

        std::string otherAnswer;
        std::thread asking;
        // The worker waits plainly, woken only by a hand-over: closing the
        // abandoning session, which ends its read, lets it go.
        TestSupport::JoinGuard joinAsking(asking, [&] { abandoning.Close(); });
        const auto ask = [&] { asking = std::thread([&] { otherAnswer = other.Query("VOLT?"); }); };
        bool queuedFirst = true;
        const std::string abandonedAnswer = LeftSlowQuery(abandoning, row.leaving, [&] {
            if (!row.queuedBeforeTheAbandon)
                return;
            ask();
            queuedFirst = TestSupport::WaitUntil([&] { return other.Waits().queued == 1; });
        });
        EXPECT_EQ("", abandonedAnswer);
        EXPECT_TRUE(queuedFirst);
        if (!asking.joinable())
            ask();

        EXPECT_TRUE(TestSupport::WaitUntil(
            [&] { return other.Waits().queued == 1 || Visa::ReceivedCount(kMeter, "VOLT?") > 0; }));
        EXPECT_EQ(0u, Visa::ReceivedCount(kMeter, "VOLT?")) << "the other query went to the meter at once";
        EXPECT_EQ(1u, other.Waits().keptForAbandonedReads);
        if (row.closeIt)
            abandoning.Close();
        {
            // A keep that never ends, or whose end hands nothing over, leaves
            // the query waiting.
            TestSupport::Watchdog watchdog([&] { abandoning.Close(); });
            asking.join();
            watchdog.Done();
            EXPECT_FALSE(watchdog.Fired()) << "the other query waited on after the abandoned read ended";
        }

        EXPECT_EQ("+2.5", otherAnswer);
        // The meter heard no command in the middle of an answer.
        EXPECT_EQ("0,\"No error\"", other.SystemError());
        EXPECT_EQ(Lines({"SLOW?", "VOLT?", "SYST:ERR?"}), SimBench::ReceivedLines(kMeter));
        EXPECT_EQ(0u, other.Waits().keptForAbandonedReads);
        EXPECT_EQ(0u, SimBench::PendingReadCount());
    }
}

// While its abandoned read runs, the abandoning session's own calls do not
// wait for it, a driver's hold of the instrument included: they end at once,
// send nothing and read nothing. Nor does a call of another session made by
// a thread that held the instrument across the abandon send anything. Once
// the read has ended, the session waits for other sessions' questions and
// asks as ever.
TEST_F(InstrumentWait, WhileAnAbandonedReadRunsNothingElseReachesTheInstrument)
{
    struct Row {
        const char* name;
        // Run on the GUI thread right after the abandon, with the meter held
        // by it (through the abandoning session's mutex) when asked.
        std::function<std::string(MeterSession& abandoning, MeterSession& other)> call;
        bool holdAcrossTheAbandon;
    };
    const std::vector<Row> rows = {
        {"the session's query", [](MeterSession& a, MeterSession&) { return a.Query("VOLT?"); }, false},
        {"the session's query in a driver's hold",
         [](MeterSession& a, MeterSession&) {
             Tolvex::MutexLock hold(a.InstrumentLockForTest());
             return a.Query("VOLT?");
         },
         false},
        {"another session's query by the thread that held the meter",
         [](MeterSession&, MeterSession& o) { return o.Query("VOLT?"); }, true},
        // Closing sends nothing to the meter.
        {"another session's close",
         [](MeterSession&, MeterSession& o) {
             o.Close();
             return std::string(o.IsOpen() ? "still open" : "");
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(FreshMeterBench(Answer::Silence()));
        MeterSession abandoning;
        MeterSession other;
        ASSERT_TRUE(OpenOnMeter({&abandoning, &other}));
        // Nothing answers "SLOW?": its read would run this minute out.
        abandoning.SetTimeout(60000000);
        // A call that waits for the abandoned read is ended by closing it.
        TestSupport::Watchdog watchdog([&] { abandoning.Close(); });
        std::string result;
        {
            std::unique_ptr<Tolvex::MutexLock> hold;
            if (row.holdAcrossTheAbandon)
                hold = std::make_unique<Tolvex::MutexLock>(other.InstrumentLockForTest());
            EXPECT_EQ("", AbandonedSlowQuery(abandoning));
            result = row.call(abandoning, other);
        }
        watchdog.Done();

        EXPECT_FALSE(watchdog.Fired()) << "the call waited for the abandoned read";
        EXPECT_EQ("", result);
        EXPECT_EQ(Lines({"SLOW?"}), SimBench::ReceivedLines(kMeter)) << "a command reached the meter";
        EXPECT_EQ(1u, SimBench::PendingReadCount()) << "the abandoned read has ended";
    }

    // A command refused while the read runs, which ends by its time-out;
    // then the session waits for another session's question like any call,
    // and gets its answer.
    ASSERT_TRUE(FreshMeterBench(Answer::Silence()));
    MeterSession abandoning;
    MeterSession worker;
    ASSERT_TRUE(OpenOnMeter({&abandoning, &worker}));
    abandoning.SetTimeout(100000);
    EXPECT_EQ("", AbandonedSlowQuery(abandoning));
    abandoning.Write("ABOR");
    EXPECT_EQ("", abandoning.Read());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return worker.Waits().keptForAbandonedReads == 0; }));
    EXPECT_EQ(Lines({"SLOW?"}), SimBench::ReceivedLines(kMeter)) << "the command refused reached the meter";
    QuestionInFlight question(worker);
    ASSERT_TRUE(question.Held());
    TestSupport::Watchdog watchdog([&] { question.Release(); });
    bool waited = false;
    TestSupport::NotifyCall releasing([&] {
        waited = true;
        question.Release();
    });
    releasing.Attach(abandoning.IoWaitEvent);
    EXPECT_EQ("+2.5", abandoning.Query("VOLT?"));
    abandoning.IoWaitEvent.Disconnect();
    watchdog.Done();
    EXPECT_TRUE(waited) << "the query did not wait for the worker's question";
    EXPECT_EQ(VI_SUCCESS, abandoning.LastReadStatus());
    EXPECT_EQ("+1.5", question.Finish());
}

// A session whose read was abandoned is closed and at once opened again,
// round after round: the close has let the abandoned read go with all it
// kept, so the first query after the reopening goes out and is answered.
TEST_F(InstrumentWait, ASessionClosedAfterAnAbandonedReadAsksAtOnceWhenOpenedAgain)
{
    ASSERT_TRUE(FreshMeterBench(Answer::Silence()));
    MeterSession session;
    // Nothing answers "SLOW?": only the close ends its read.
    session.SetTimeout(60000000);
    ASSERT_TRUE(OpenOnMeter({&session}));
    constexpr int kRounds = 1000;
    int refused = 0;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        EXPECT_EQ("", AbandonedSlowQuery(session));
        session.Close();
        session.OpenOnMeter();
        if (session.Query("VOLT?") != "+2.5")
            ++refused;
    }
    EXPECT_EQ(0, refused) << "first queries after reopening, of " << kRounds;
    EXPECT_EQ(0u, session.Waits().keptForAbandonedReads);
}

namespace {

// A session on the meter that runs a function between the write of a
// query and its read.
class BetweenWriteAndRead : public MeterSession {
public:
    std::function<void()> afterWrite;
    void AfterWrite() override
    {
        if (afterWrite)
            afterWrite();
    }
};

} // namespace

// An abandon made while a query is under way ends it, whatever step it is
// at. Made while its command is being written (also by a Write that a Read
// follows), or between the write and the read, the command has gone out:
// the call ends at once with an aborted read, and the read of its answer
// runs on and keeps the meter until the answer has come, so that another
// session's query waits and gets its own answer. Made while the call waits
// for the meter, on a thread that waits plainly, the wait ends at once and
// nothing is written. The session's next query is its own again.
TEST_F(InstrumentWait, AnAbandonEndsTheQueryItInterruptsWhateverItsStep)
{
    enum class Step { Writing, BetweenWriteAndRead, WaitingForTheMeter };
    struct Row {
        const char* name;
        Step step;
        bool writeThenRead; // a Write and a Read instead of a Query
    };
    const std::vector<Row> rows = {
        {"while its command is written", Step::Writing, false},
        {"while its command is written, a write then a read", Step::Writing, true},
        {"between its write and its read", Step::BetweenWriteAndRead, false},
        {"while a worker's query waits for the meter", Step::WaitingForTheMeter, false},
    };
    // Long against the few steps the test takes while the read runs.
    const Answer late = Answer::Text("late").Delayed(1000000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(FreshMeterBench(late));
        BetweenWriteAndRead asking;
        MeterSession other;
        ASSERT_TRUE(OpenOnMeter({&asking, &other}));
        // A read that waits for "late" to come and then its whole time-out
        // would wait this minute.
        asking.SetTimeout(60000000);
        other.SetTimeout(60000000);

        std::unique_ptr<Visa::HeldLine> heldWrite;
        std::unique_ptr<QuestionInFlight> question;
        std::thread abandoner;
        TestSupport::JoinGuard joinAbandoner(abandoner, [&] {
            if (heldWrite)
                heldWrite->Release();
            if (question)
                question->Release();
        });
        if (row.step == Step::Writing) {
            heldWrite = std::make_unique<Visa::HeldLine>(kMeter, "SLOW?", late);
            abandoner = std::thread([&] {
                EXPECT_TRUE(heldWrite->WaitUntilHeld(1, kWaitBound));
                asking.AbandonRead();
                heldWrite->Release();
            });
        } else if (row.step == Step::BetweenWriteAndRead) {
            asking.afterWrite = [&] { asking.AbandonRead(); };
        } else {
            // The question stays in flight until the call has ended.
            question = std::make_unique<QuestionInFlight>(other);
            ASSERT_TRUE(question->Held());
            abandoner = std::thread([&] {
                EXPECT_TRUE(TestSupport::WaitUntil([&] { return other.Waits().queued == 1; }));
                asking.AbandonRead();
            });
        }

        std::string answer;
        ViStatus status = VI_SUCCESS;
        std::thread calling;
        TestSupport::JoinGuard joinCalling(calling, [&] {
            if (question)
                question->Release();
            asking.Close();
        });
        calling = std::thread([&] {
            if (row.writeThenRead) {
                asking.Write("SLOW?");
                answer = asking.Read();
            } else {
                answer = asking.Query("SLOW?");
            }
            status = asking.LastReadStatus();
        });
        {
            // A call that waits for the meter, or for the answer, is ended by
            // letting the question go and closing its session.
            TestSupport::Watchdog watchdog([&] {
                if (question)
                    question->Release();
                asking.Close();
            });
            calling.join();
            watchdog.Done();
            EXPECT_FALSE(watchdog.Fired()) << "the call went on after the abandon";
        }
        if (abandoner.joinable())
            abandoner.join();
        EXPECT_EQ("", answer);
        EXPECT_EQ(VI_ERROR_ABORT, status);

        if (row.step == Step::WaitingForTheMeter) {
            EXPECT_EQ(1u, question->Holding()) << "the call waited for the worker's question";
            EXPECT_EQ("+1.5", question->Finish());
            EXPECT_EQ(Lines({"READ?"}), SimBench::ReceivedLines(kMeter)) << "the command given up went out";
            EXPECT_EQ(0u, other.Waits().keptForAbandonedReads);
            continue;
        }
        // The answer to "SLOW?" is still to come: it reaches nobody.
        EXPECT_EQ(1u, other.Waits().keptForAbandonedReads) << "the abandoned read keeps the meter";
        EXPECT_EQ("+2.5", other.Query("VOLT?"));
        EXPECT_EQ("0,\"No error\"", other.SystemError());
        EXPECT_EQ(Lines({"SLOW?", "VOLT?", "SYST:ERR?"}), SimBench::ReceivedLines(kMeter));
        // The next query of the session is its own again.
        asking.afterWrite = nullptr;
        EXPECT_EQ("+0.5", asking.Query("CURR?"));
    }
}

namespace {

// A session on the meter whose destructor still sends a command, as a
// driver that puts its instrument back to local.
class LocalOnClose : public MeterSession {
public:
    ~LocalOnClose() override
    {
        BeginDestruction();
        Write("SYST:LOC");
    }
};

} // namespace

// An abandoned read whose VISA read would run on for ever (no answer, an
// endless time-out) as the program ends: neither its own session's
// destructor nor another session's, in either order, waits for it, and the
// command the other destructor sends goes out.
TEST_F(InstrumentWait, NoDestructorWaitsForAnAbandonedRead)
{
    for (const bool abandoningFirst : {true, false}) {
        SCOPED_TRACE(abandoningFirst ? "the abandoning session first" : "the other session first");
        ASSERT_TRUE(FreshMeterBench(Answer::Silence()));
        auto abandoning = std::make_unique<MeterSession>();
        auto other = std::make_unique<LocalOnClose>();
        ASSERT_TRUE(OpenOnMeter({abandoning.get(), other.get()}));
        abandoning->SetTimeout(2000000000);
        EXPECT_EQ("", AbandonedSlowQuery(*abandoning));

        // A destructor that waits for the abandoned read is ended by
        // closing every VISA object.
        TestSupport::Watchdog watchdog([] { SimBench::Reset(); });
        if (abandoningFirst) {
            abandoning.reset();
            other.reset();
        } else {
            other.reset();
            abandoning.reset();
        }
        watchdog.Done();

        EXPECT_FALSE(watchdog.Fired()) << "a destructor waited for the abandoned read";
        EXPECT_EQ(Lines({"SLOW?", "SYST:LOC"}), SimBench::ReceivedLines(kMeter));
        EXPECT_EQ(0u, SimBench::PendingReadCount());
    }
}

namespace {

// A session with a worker of its own, which its destructor joins after it
// has begun (as a driver's support thread).
class JoiningItsWorker : public MeterSession {
public:
    ~JoiningItsWorker() override
    {
        BeginDestruction();
        if (worker_.joinable())
            worker_.join();
    }
    void AskOnWorker() { worker_ = std::thread([this] { Query("VOLT?"); }); }

private:
    std::thread worker_;
};

} // namespace

// The worker of a session waits for the meter, which another session's
// abandoned read keeps for ever (no answer, an endless time-out). The
// session is destroyed and joins its worker: from its destruction on, the
// wait already under way passes the keep, and the destructor ends.
TEST_F(InstrumentWait, AWaitUnderWayWhenItsSessionIsDestroyedPassesAnAbandonedRead)
{
    ASSERT_TRUE(FreshMeterBench(Answer::Silence()));
    MeterSession abandoning;
    auto joining = std::make_unique<JoiningItsWorker>();
    ASSERT_TRUE(OpenOnMeter({&abandoning, joining.get()}));
    abandoning.SetTimeout(2000000000);
    EXPECT_EQ("", AbandonedSlowQuery(abandoning));

    // A wait that does not pass the keep is ended by closing every VISA
    // object, which ends the abandoned read.
    TestSupport::Watchdog watchdog([] { SimBench::Reset(); });
    joining->AskOnWorker();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return abandoning.Waits().queued == 1; }));
    joining.reset();
    watchdog.Done();

    EXPECT_FALSE(watchdog.Fired()) << "the destructor waited for its worker, which waited for the abandoned read";
    EXPECT_EQ(Lines({"SLOW?", "VOLT?"}), SimBench::ReceivedLines(kMeter));
}
