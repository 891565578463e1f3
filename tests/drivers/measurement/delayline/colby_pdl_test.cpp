// The delay lines on a simulated instrument: what each model sends on the
// caller's thread and on its support thread, the range and step each reads
// when it opens, and the support thread itself: one completion per request
// with its value, requests served in order, a waiting SetDelay that returns
// only once its own delay is in, and a destruction that joins a request in
// flight and raises nothing.
#include "drivers/measurement/delayline/ColbyPdl.h"
#include "drivers/measurement/delayline/Cpdl100.h"
#include "drivers/measurement/delayline/Pdl10.h"
#include "drivers/measurement/delayline/Pdl100.h"

#include "foundation/text/NumberConvert.h"
#include "platform/visa/sim/SimSync.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/NotWholeAnswer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using TestSupport::Bus;
using TestSupport::kWaitBound;
using TestSupport::Lines;
using TestSupport::Reading;
using TestSupport::Scripted;
using TestSupport::SimulatedInstrument;
using Tolvex::ColbyPdl;
using Tolvex::Cpdl100;
using Tolvex::Pdl10;
using Tolvex::Pdl100;

} // namespace

template <>
struct TestSupport::InstrumentOf<Pdl10> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "Colby Instruments,PDL 10A,A1234,2.0"}; }
};
template <>
struct TestSupport::InstrumentOf<Pdl100> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "Colby Instruments,PDL-100A,B77,1.3"}; }
};
template <>
struct TestSupport::InstrumentOf<Cpdl100> {
    static SimulatedInstrument Get() { return {Bus::Tcpip, "Colby Instruments,CPDL-100A,C5,1.0"}; }
};

namespace {

// ---- Taking durations off a model suffix ------------------------------------

struct DurationCase {
    const char* text;
    double value;
    const char* rest;
};

TEST(ColbyPdlTakeDuration, TakesANumberAndATwoLetterUnit)
{
    const std::vector<DurationCase> cases = {
        {"-100NS-312.5PS", -1e-7, "-312.5PS"},
        {"-312.5PS", -312.5e-12, ""},
        {"5NS", 5e-9, ""},
        {"-15.5NS-500PS", -15.5e-9, "-500PS"},
        {"12US", 0.0, ""},  // not a unit of the family
        {"NS", 0.0, ""},    // no number reads as 0
        {"-", 0.0, "-"},    // a number that does not read leaves the text
        {"5N", 0.0, "N"},   // a unit cut short
        {"5", 0.0, ""},     // no unit at all
        {"", 0.0, ""},
        {"-5NSX", -5e-9, "X"},
        {"1e3NS", 0.0, "NS"}, // the number ends at the first letter: "1", unit "e3"
        {"-5ns", 0.0, ""},     // units are upper case: the callers upper-case first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        const double value = ColbyPdl::TakeDuration(text);
        EXPECT_NEAR(c.value, value, std::fabs(c.value) * 1e-12);
        EXPECT_EQ(c.rest, text);
    }
}

// ---- What the support thread raises ----------------------------------------

// Collects the completions the driver raises, on the GUI thread.
struct Completions {
    void OnCompletion(Tolvex::ProcessCompletionEvent& event)
    {
        EXPECT_EQ(guiThread, std::this_thread::get_id());
        values.push_back(event.value);
    }
    std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::int32_t> values;
};

template <class Driver>
class DelayLineFixture : public TestSupport::DriverFixture<Driver> {
protected:
    void Bind() { this->driver().CompletionHandler.Connect(&completions, &Completions::OnCompletion); }

    // Pumps the GUI thread until n completions have arrived.
    bool AwaitCompletions(std::size_t n)
    {
        return TestSupport::PumpUntil([&] { return completions.values.size() >= n; });
    }

    // The completions of everything asked so far, and nothing more: a marker
    // request asked last is served last, so once its completion is in, every
    // earlier completion is in too, and any extra one would show.
    std::vector<std::int32_t> CompletionsSoFar()
    {
        this->Script("*CAL?", std::to_string(kMarker));
        const std::size_t before = completions.values.size();
        this->driver().StartCalibration();
        EXPECT_TRUE(TestSupport::PumpUntil([&] {
            return !completions.values.empty() && completions.values.back() == kMarker &&
                   completions.values.size() > before;
        }));
        std::vector<std::int32_t> values = completions.values;
        if (!values.empty() && values.back() == kMarker)
            values.pop_back();
        return values;
    }

    static constexpr std::int32_t kMarker = 4711;
    Completions completions;
};

// A request, the answers the instrument gives, and what it must see and report.
struct RequestCase {
    const char* name;
    std::function<void(ColbyPdl&)> request;
    std::vector<Scripted> answers;
    Lines sent;
    std::int32_t completion;
};

template <class Driver>
class DelayLines : public DelayLineFixture<Driver> {};

using DelayLineTypes = ::testing::Types<Pdl10, Pdl100, Cpdl100>;
TYPED_TEST_SUITE(DelayLines, DelayLineTypes);

TYPED_TEST(DelayLines, EachRequestRaisesOneCompletionWithItsValue)
{
    const std::vector<RequestCase> cases = {
        {"self test passed", [](ColbyPdl& d) { d.StartSelfTest(); }, {{"*TST?", "0"}}, {"*TST?"}, 0},
        {"self test failed", [](ColbyPdl& d) { d.StartSelfTest(); }, {{"*TST?", "3"}}, {"*TST?"}, 3},
        {"self test, empty answer", [](ColbyPdl& d) { d.StartSelfTest(); }, {{"*TST?", ""}}, {"*TST?"}, -1},
        {"self test, not a number", [](ColbyPdl& d) { d.StartSelfTest(); }, {{"*TST?", "BUSY"}}, {"*TST?"}, -1},
        {"self test, no answer", [](ColbyPdl& d) { d.StartSelfTest(); }, {{"*TST?", Visa::Answer::Silence()}},
         {"*TST?"}, -1},
        {"calibration done", [](ColbyPdl& d) { d.StartCalibration(); }, {{"*CAL?", "0"}}, {"*CAL?"}, 0},
        {"calibration failed", [](ColbyPdl& d) { d.StartCalibration(); }, {{"*CAL?", "+1"}}, {"*CAL?"}, 1},
        {"calibration, no answer", [](ColbyPdl& d) { d.StartCalibration(); }, {{"*CAL?", Visa::Answer::Silence()}},
         {"*CAL?"}, -1},
        {"delay", [](ColbyPdl& d) { d.SetDelay(1e-10, false); }, {}, {"DEL 1.000000e-10", "*OPC?"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->Start(this->instrument());
        ASSERT_FALSE(this->HasFatalFailure());
        this->completions.values.clear();
        this->Bind();
        this->Script(c.answers);
        c.request(this->driver());
        ASSERT_TRUE(this->AwaitCompletions(1));
        EXPECT_EQ(c.sent, this->Sent());
        EXPECT_EQ((std::vector<std::int32_t>{c.completion}), this->CompletionsSoFar());
        this->ExpectNoUnscriptedQuery();
    }
}

TYPED_TEST(DelayLines, ClosedSessionCompletesEveryRequestSendingNothing)
{
    this->Start(this->instrument(), false);
    ASSERT_FALSE(this->HasFatalFailure());
    this->Bind();
    this->driver().StartSelfTest();
    this->driver().StartCalibration();
    EXPECT_EQ(1e-10, this->driver().SetDelay(1e-10, true));
    this->driver().SetOffset(2e-9);
    EXPECT_EQ(2e-9, this->driver().Delay());
    EXPECT_EQ("", this->driver().SystemError());
    this->driver().SetStepMode(true);
    ASSERT_TRUE(this->AwaitCompletions(3));
    // Self test and calibration can't pass without an instrument.
    EXPECT_EQ((std::vector<std::int32_t>{-1, -1, 0}), this->completions.values);
    EXPECT_EQ(Lines{}, this->Sent());
    EXPECT_TRUE(this->Calls({"viWrite", "viRead"}).empty());
}

TYPED_TEST(DelayLines, BackToBackRequestsAreAllServedInOrder)
{
    this->Bind();
    this->Script("*CAL?", "7");
    // The first request is held at the instrument while the others are asked.
    Visa::HeldLine held(this->Descriptor(), "*TST?", Visa::Answer::Text("5"));
    this->driver().StartSelfTest();
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    this->driver().StartCalibration();
    this->driver().SetDelay(1e-10, false);
    this->driver().StartSelfTest();
    held.Release();
    ASSERT_TRUE(this->AwaitCompletions(4));
    EXPECT_EQ((Lines{"*TST?", "*CAL?", "DEL 1.000000e-10", "*OPC?", "*TST?"}), this->Sent());
    EXPECT_EQ((std::vector<std::int32_t>{5, 7, 0, 5}), this->CompletionsSoFar());
}

TYPED_TEST(DelayLines, WaitingSetDelayReturnsOnlyOnceItsOwnDelayIsIn)
{
    this->Bind();
    const std::string descriptor = this->Descriptor();
    // A request ahead of it, and its own delay, both held in turn.
    Visa::HeldLine selfTest(descriptor, "*TST?", Visa::Answer::Text("0"));
    Visa::HeldLine delay(descriptor, "DEL 2.000000e-10");
    this->driver().StartSelfTest();
    ASSERT_TRUE(selfTest.WaitUntilHeld(1, kWaitBound));

    std::atomic<bool> returned{false};
    double applied = 0.0;
    Lines linesAtReturn;
    std::thread caller([&] {
        applied = this->driver().SetDelay(2e-10, true);
        linesAtReturn = Visa::SimBench::ReceivedLines(descriptor);
        returned = true;
    });
    TestSupport::JoinGuard joinCaller(caller, [&] {
        selfTest.Release();
        delay.Release();
    });
    selfTest.Release();
    // The self test done, the support thread is inside the caller's delay.
    ASSERT_TRUE(delay.WaitUntilHeld(1, kWaitBound));
    EXPECT_FALSE(returned);
    delay.Release();
    caller.join();

    EXPECT_EQ(2e-10, applied);
    ASSERT_GE(linesAtReturn.size(), 2u);
    // Its delay and the instrument's "*OPC?" for it were through before it returned...
    EXPECT_EQ((Lines{"DEL 2.000000e-10", "*OPC?"}), Lines(linesAtReturn.end() - 2, linesAtReturn.end()));
    ASSERT_TRUE(this->AwaitCompletions(2));
    // ... and the caller sent no "*OPC?" of its own that could take the support thread's answer.
    EXPECT_EQ((Lines{"*TST?", "DEL 2.000000e-10", "*OPC?"}), this->Sent());
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), this->CompletionsSoFar());
}

// Counts completions delivered on whatever thread raises them.
struct DirectCompletions {
    void OnCompletion(Tolvex::ProcessCompletionEvent&) { ++count; }
    std::atomic<int>& count;
};

// A driver whose test can see its destruction begin.
template <class Driver>
class Observed : public Driver {
public:
    const Tolvex::Thread& Support() const { return this->SupportThread(); }
};

TYPED_TEST(DelayLines, DestructionJoinsTheRequestInFlightAndRaisesNothing)
{
    // A driver of the test's own, on the fixture's instrument.
    auto line = std::make_unique<Observed<TypeParam>>();
    line->SetResources({TestSupport::RecordOf(this->instrument())});
    line->Open();
    ASSERT_TRUE(line->IsOpen());
    // Direct delivery, on the support thread: a completion raised during the
    // destruction would show at once, not die in the handler's queue.
    std::atomic<int> raised{0};
    DirectCompletions direct{raised};
    line->CompletionHandler.SetMode(0);
    line->CompletionHandler.Connect(&direct, &DirectCompletions::OnCompletion);
    this->ClearSent();

    Visa::HeldLine held(this->Descriptor(), "DEL 1.000000e-10");
    line->SetDelay(1e-10, false);
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    line->StartSelfTest(); // still queued when the driver goes

    // The release comes once the destructor has asked the thread to stop:
    // the driver is then waiting for the request in flight.
    const Tolvex::Thread& support = line->Support();
    std::thread releaser([&] {
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return support.IsStopRequested(); }));
        held.Release();
    });
    TestSupport::JoinGuard joinReleaser(releaser, [&] { held.Release(); });
    line.reset();
    releaser.join();

    // The request in flight finished as a unit before the session closed;
    // the one not started was dropped.
    EXPECT_EQ((Lines{"DEL 1.000000e-10", "*OPC?"}), this->Sent());
    EXPECT_EQ(0, raised);
}

TYPED_TEST(DelayLines, DelayIsClampedToTheRangeAboveTheOffset)
{
    // Each model's own span; the rule is common.
    const double span = this->driver().MaximumDelay();
    ASSERT_GT(span, 0.0);
    EXPECT_EQ(0.0, this->driver().MinimumDelay());
    this->driver().SetOffset(1e-9);
    EXPECT_EQ(1e-9, this->driver().Offset());
    EXPECT_EQ(1e-9, this->driver().MinimumDelay());
    EXPECT_EQ(span + 1e-9, this->driver().MaximumDelay());

    // Each row runs on a fresh driver: the offset goes with the request.
    auto set = [](double delay) {
        return [delay](ColbyPdl& d) {
            d.SetOffset(1e-9);
            return d.SetDelay(delay, true);
        };
    };
    const std::string top = "DEL " + Tolvex::DoubleToString(span, 6, false);
    this->RunGetters({
        {"below the range: the offset alone", {}, set(-1.0), {"DEL 0.000000e+00", "*OPC?"}, 1e-9},
        {"inside", {}, set(1.1e-9), {"DEL 1.000000e-10", "*OPC?"}, 1.1e-9},
        {"above the range: its top", {}, set(1.0), {top, "*OPC?"}, Reading::Near(span + 1e-9, 1e-22)},
    });
}

TYPED_TEST(DelayLines, CallerThreadQueriesGoStraightToTheInstrument)
{
    this->RunGetters({
        {"delay", {{"DEL?", "1.5E-10"}}, [](ColbyPdl& d) { return d.Delay(); }, {"DEL?"}, 1.5e-10},
        {"delay plus offset", {{"DEL?", "1.5E-10"}},
         [](ColbyPdl& d) {
             d.SetOffset(1e-9);
             return d.Delay();
         },
         {"DEL?"}, Reading::Near(1.15e-9, 1e-22)},
        {"delay unreadable", {{"DEL?", "?"}}, [](ColbyPdl& d) { return d.Delay(); }, {"DEL?"}, 0.0},
        TestSupport::NotWholeRow<TypeParam>("delay cut after \"1.5\"", "DEL?", Visa::Answer::Text("1.5E-10").CutAfter(3),
                                            [](ColbyPdl& d) { return d.Delay(); }, 0.0),
        {"error", {{"ERR?", " 0,\"No error\" "}}, [](ColbyPdl& d) { return d.SystemError(); }, {"ERR?"},
         "0,\"No error\""},
    });
}

// ---- Each model's range, step and step mode ------------------------------------

class Pdl10Test : public DelayLineFixture<Pdl10> {
protected:
    bool OpenAtStart() const override { return false; }
};

TEST_F(Pdl10Test, OpensInFullRangeAndSwitchesToHalfStep)
{
    driver().Open();
    EXPECT_EQ((Lines{"MODE 625PS"}), Sent());
    EXPECT_FALSE(driver().StepMode());
    EXPECT_EQ(5e-13, driver().Resolution());
    EXPECT_EQ(6.25e-10, driver().MaximumDelay());

    ClearSent();
    driver().SetStepMode(true);
    EXPECT_EQ((Lines{"MODE 312.5PS"}), Sent());
    EXPECT_TRUE(driver().StepMode());
    EXPECT_EQ(2.5e-13, driver().Resolution());
    EXPECT_EQ(3.125e-10, driver().MaximumDelay());
}

TEST_F(Pdl10Test, DelayAboveTheRangeWithAnOffset)
{
    driver().Open();
    driver().SetOffset(1e-9);
    ClearSent();
    EXPECT_NEAR(1.625e-9, driver().SetDelay(5e-9, true), 1e-22);
    EXPECT_EQ((Lines{"DEL 6.250000e-10", "*OPC?"}), Sent());
    ClearSent();
    EXPECT_EQ(1e-9, driver().SetDelay(-1, true));
    EXPECT_EQ((Lines{"DEL 0.000000e+00", "*OPC?"}), Sent());
}

// A model suffix (what the identity's model held after "100A"), what the
// instrument answers to "MODE?", and what the driver makes of them.
struct OpenCase {
    const char* suffix;
    const char* mode;
    bool stepMode;
    double range;
    double resolution;
};

template <class Driver>
class OpeningFixture : public DelayLineFixture<Driver> {
protected:
    bool OpenAtStart() const override { return false; }

    void OpenWith(const OpenCase& c)
    {
        this->Start(this->instrument(), false);
        ASSERT_FALSE(this->HasFatalFailure());
        ResourceRecord record = TestSupport::RecordOf(this->instrument());
        record.modelSuffix = c.suffix;
        this->driver().SetResources({record});
        if (c.mode != nullptr)
            this->Script("MODE?", c.mode);
        this->driver().Open();
        ASSERT_TRUE(this->driver().IsOpen());
        this->ExpectNoUnscriptedQuery();
    }
};

using Pdl100Test = OpeningFixture<Pdl100>;

TEST_F(Pdl100Test, RangeFromTheSuffixAndStepModeFromTheInstrument)
{
    const std::vector<OpenCase> cases = {
        {"", "625PS", false, 1e-8, 5e-13},
        {"-5ns", "625PS", false, 5e-9, 5e-13},
        {"-5NS", "312.5PS", true, 2.5e-9, 2.5e-13},
        {"", "MODE 312.5PS", true, 5e-9, 2.5e-13},
        {"5NS", "625", false, 1e-8, 5e-13}, // no dash: not a range
        {"-20US", "625", false, 1e-8, 5e-13},
        {"-", "", false, 1e-8, 5e-13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("suffix \"") + c.suffix + "\", MODE? \"" + c.mode + "\"");
        OpenWith(c);
        EXPECT_EQ((Lines{"MODE?"}), Sent());
        EXPECT_EQ(c.stepMode, driver().StepMode());
        EXPECT_NEAR(c.range, driver().MaximumDelay(), 1e-21);
        EXPECT_EQ(c.resolution, driver().Resolution());
        driver().SetOffset(1e-9);
        EXPECT_NEAR(c.range + 1e-9, driver().MaximumDelay(), 1e-21);
    }
}

TEST_F(Pdl100Test, StepModeIsWrittenAtOnce)
{
    OpenWith({"", "625PS", false, 1e-8, 5e-13});
    ClearSent();
    driver().SetStepMode(true);
    driver().SetStepMode(false);
    EXPECT_EQ((Lines{"MODE 312.5PS", "MODE 625PS"}), Sent());
    EXPECT_FALSE(driver().StepMode());
}

using Cpdl100Test = OpeningFixture<Cpdl100>;

TEST_F(Cpdl100Test, RangeAndStepComeFromTheSuffixOnlyAsAPair)
{
    const std::vector<OpenCase> cases = {
        {"", nullptr, false, 1.55e-8, 5e-10},
        {"-15.5NS-500PS", nullptr, false, 1.55e-8, 5e-10},
        {"-31NS-1NS", nullptr, false, 3.1e-8, 1e-9},
        {"-20NS", nullptr, false, 1.55e-8, 5e-10},      // a range alone changes nothing
        {"-20NS500PS", nullptr, false, 1.55e-8, 5e-10}, // a step without its dash neither
        {"20NS-500PS", nullptr, false, 1.55e-8, 5e-10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("suffix \"") + c.suffix + "\"");
        OpenWith(c);
        EXPECT_EQ(Lines{}, Sent());
        EXPECT_NEAR(c.range, driver().MaximumDelay(), 1e-21);
        EXPECT_NEAR(c.resolution, driver().Resolution(), 1e-24);
    }
}

TEST_F(Cpdl100Test, HasNoStepMode)
{
    OpenWith({"", nullptr, false, 1.55e-8, 5e-10});
    ClearSent();
    driver().SetStepMode(true);
    EXPECT_FALSE(driver().StepMode());
    EXPECT_EQ(Lines{}, Sent());
}

} // namespace
