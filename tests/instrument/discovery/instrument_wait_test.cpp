// Waits for an instrument that another session holds, on the simulated bench:
// a scan's probe gives the instrument up when its owner stops it, so ending a
// scanner never waits for another session's question (nor deadlocks behind
// a read that ends it from its own wait callback); a GUI-thread call that
// waits for a probe's question keeps raising the wait callback, with nested
// calls refused, and gets the instrument before the probe's next question.
//
// Each wait that a regression would make endless has a watchdog: after the
// bound it lets the held question go, so the test fails and ends.
#include "tests/instrument/discovery/DiscoveryTestSupport.h"
#include "tests/support/JoinGuard.h"

#include "instrument/discovery/ResourceCache.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/sim/SimSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
const char* const kScanExpression = "(GPIB)?*INSTR";

// A driver's session on the meter.
class MeterSession : public VisaScpi {
public:
    void OpenOnMeter()
    {
        ResourceRecord record;
        record.resourceName = kMeter;
        record.interfaceType = VI_INTF_GPIB;
        record.model = "M22";
        SetResources({record});
        SetSelectedIndex(0);
        Open();
    }
};

// Runs the release once the bound passed without Done: whatever it lets go
// ends the wait a regression would make endless.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> release)
        : thread_([this, release = std::move(release)] {
              std::unique_lock<std::mutex> lock(lock_);
              if (!changed_.wait_for(lock, kWaitBound, [this] { return done_; })) {
                  fired_ = true;
                  lock.unlock();
                  release();
              }
          })
    {
    }
    ~Watchdog()
    {
        Done();
        thread_.join();
    }
    void Done()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_ = true;
        }
        changed_.notify_all();
    }
    bool Fired()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return fired_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

class InstrumentWait : public DiscoveryTest::DiscoveryFixture {
protected:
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
    Bench(R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {"identity": "ACME,M22,SN22,1.0"}}]})");
    MeterSession worker;
    worker.OpenOnMeter();
    ASSERT_TRUE(worker.IsOpen());
    Visa::HeldLine held(kMeter, "READ?", Answer::Text("+1.5"));
    ASSERT_TRUE(held.Installed());
    std::string answer;
    std::thread asking([&] { answer = worker.Query("READ?"); });
    TestSupport::JoinGuard joinAsking(asking, [&] { held.Release(); });
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));

    auto scanner = std::make_unique<VisaScpi>();
    scanner->Rescan(kScanExpression);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return MeterOpenings() == 2; })) << "the probe opened the meter";
    {
        Watchdog watchdog([&] { held.Release(); });
        scanner.reset();
        watchdog.Done();
        EXPECT_FALSE(watchdog.Fired()) << "the scanner's end waited for the worker's question";
    }
    EXPECT_EQ(1u, held.Holding()) << "the worker's question was still in flight";

    held.Release();
    asking.join();
    EXPECT_EQ("+1.5", answer);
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
    Bench(R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {"identity": "ACME,M22,SN22,1.0"}}]})");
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
    struct Bound {
        std::function<void()> onWait;
        void OnIoWait(Sylvarn::NotifyEvent&) { onWait(); }
    } bound{[&] {
                if (ended.valid())
                    return;
                scanner->Rescan(kScanExpression);
                probeOpened = TestSupport::WaitUntil([] { return MeterOpenings() == 2; });
                ended = std::async(std::launch::async, [&] { scanner.reset(); });
                endedInCallback = ended.wait_for(kWaitBound);
            }};
    reader.IoWaitEvent.Connect(&bound, &Bound::OnIoWait);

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
TEST_F(InstrumentWait, AGuiThreadCallWaitingForAProbesQuestionStaysLiveAndComesBeforeItsNext)
{
    struct Row {
        const char* name;
        bool openFirst; // the driver's session is open before the probe
        std::function<std::string(MeterSession&)> call;
        std::string result;
        Lines received; // by the meter, in order
    };
    const std::vector<Row> rows = {
        {"a driver's query", true, [](MeterSession& s) { return s.Query("READ?"); }, "+1.5",
         {"*IDN?", "READ?", "ID?"}},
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
        Bench(R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {}}]})");
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "READ?", Answer::Text("+1.5")));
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
        struct Bound {
            std::function<void()> onWait;
            void OnIoWait(Sylvarn::NotifyEvent&) { onWait(); }
        } bound{[&] {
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
        }};
        driver.IoWaitEvent.Connect(&bound, &Bound::OnIoWait);
        std::string result;
        {
            Watchdog watchdog([&] { held.Release(); });
            result = row.call(driver);
        }
        driver.IoWaitEvent.Disconnect();

        EXPECT_EQ(row.result, result);
        EXPECT_GT(waitsWhileHeld, 0) << "no wait callback while the probe asked";
        EXPECT_TRUE(releasedInside);
        EXPECT_EQ(Lines({"", ""}), nested) << "nested calls are refused";
        EXPECT_EQ(row.openFirst, openInside) << "nested Open and Close are refused";
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.completions == 1; }));
        EXPECT_EQ(row.received, SimBench::ReceivedLines(kMeter));
    }
}

namespace {

// Thrown from a wait callback once the watchdog fired: unwinds a GUI thread
// that a regression keeps waiting for the instrument, so the test fails and
// ends.
struct WaitedTooLong {};

} // namespace

// A worker's question holds the meter. The GUI thread queries it through one
// session and, from that wait's callback, through a second session, which
// waits for the same lock nested in the first wait. When the question ends
// the nested call takes the meter first, then the outer one.
TEST_F(InstrumentWait, AGuiThreadCallNestedInAnotherSessionsWaitGetsTheInstrumentBeforeIt)
{
    Bench(R"({"resources": [{"descriptor": "GPIB0::22::INSTR", "instrument": {"identity": "ACME,M22,SN22,1.0"}}]})");
    ASSERT_TRUE(SimBench::SetAnswer(kMeter, "VOLT?", Answer::Text("+2.5")));
    ASSERT_TRUE(SimBench::SetAnswer(kMeter, "CURR?", Answer::Text("+0.5")));
    MeterSession worker;
    MeterSession outer;
    MeterSession nested;
    for (MeterSession* session : {&worker, &outer, &nested}) {
        session->OpenOnMeter();
        ASSERT_TRUE(session->IsOpen());
    }
    Visa::HeldLine held(kMeter, "READ?", Answer::Text("+1.5"));
    ASSERT_TRUE(held.Installed());
    std::string workerAnswer;
    std::thread asking([&] { workerAnswer = worker.Query("READ?"); });
    TestSupport::JoinGuard joinAsking(asking, [&] { held.Release(); });
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));

    Watchdog watchdog([&] { held.Release(); });
    std::string nestedAnswer;
    bool nestedAsked = false;
    bool nestedWaitedForTheQuestion = false;
    bool released = false;
    struct Bound {
        std::function<void()> onWait;
        void OnIoWait(Sylvarn::NotifyEvent&) { onWait(); }
    } outerBound{[&] {
        if (watchdog.Fired())
            throw WaitedTooLong();
        if (nestedAsked)
            return;
        nestedAsked = true;
        nestedAnswer = nested.Query("CURR?");
    }},
        nestedBound{[&] {
            if (watchdog.Fired())
                throw WaitedTooLong();
            if (released)
                return;
            // The nested wait is queued behind the question in flight: only
            // now may the question end.
            nestedWaitedForTheQuestion = held.Holding() == 1;
            released = true;
            held.Release();
        }};
    outer.IoWaitEvent.Connect(&outerBound, &Bound::OnIoWait);
    nested.IoWaitEvent.Connect(&nestedBound, &Bound::OnIoWait);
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
    asking.join();
    EXPECT_EQ("+1.5", workerAnswer);
    EXPECT_EQ(Lines({"READ?", "CURR?", "VOLT?"}), SimBench::ReceivedLines(kMeter));
}
