// The service-request-armed measurement, over every driver that uses it:
// the arming sequence, the answer to a service request (acknowledge, fetch,
// one MeasureEvent, NaN for an answer that is no number), raised from the
// test's thread and from the simulated instrument's, the whole chain on the
// instrument's status model, and the sequences kept whole against another
// thread's queries.
#include "drivers/measurement/ServiceRequestMeasurement.h"
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/support/KernelThreadId.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/Wait.h"
#include "tests/support/FloatValues.h"
#include "tests/support/JoinGuard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using MeasurementTest::MeasureReceiver;
using TestSupport::Lines;
using TestSupport::Scripted;
using Tolvex::AgilentU2000;
using Tolvex::Hp34401;
using Tolvex::Hp3446x;
using Tolvex::Hp53131;
using Tolvex::ServiceRequestMeasurement;

using TestSupport::kNaN;

// How each driver starts a measurement, and the query that fetches it.
template <class Driver>
struct Armed;
template <>
struct Armed<Hp34401> {
    static void Start(Hp34401& d) { d.Initiate(); }
    static constexpr const char* kFetch = "FETCh?";
};
template <>
struct Armed<Hp3446x> {
    static void Start(Hp3446x& d) { d.Initiate(); }
    static constexpr const char* kFetch = "FETCh?";
};
template <>
struct Armed<Hp53131> {
    static void Start(Hp53131& d) { d.Measure(); }
    // The function the counter is set to: frequency, at first.
    static constexpr const char* kFetch = "FETCH:FREQuency?";
};
template <>
struct Armed<AgilentU2000> {
    static void Start(AgilentU2000& d) { d.StartMeasurement(); }
    static constexpr const char* kFetch = "FETCh?";
};

// The arming of a session whose enable registers read 0.
const Lines kArming = {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"};

template <class Driver>
class ArmedMeasurement : public TestSupport::DriverFixture<Driver> {
protected:
    static std::string Fetch() { return Armed<Driver>::kFetch; }
    static void StartMeasurement(Driver& d) { Armed<Driver>::Start(d); }

    void Receive()
    {
        receiver = MeasureReceiver();
        this->driver().MeasurementEvent.Connect(&receiver, &MeasureReceiver::OnMeasure);
    }

    // The lines of one answered request, the enable register reading 32.
    static Lines Answered() { return {"*SRE?", "*SRE 0", "*ESR?", Fetch()}; }

    MeasureReceiver receiver;
};

using ArmedDrivers = ::testing::Types<Hp34401, Hp3446x, Hp53131, AgilentU2000>;
TYPED_TEST_SUITE(ArmedMeasurement, ArmedDrivers);

TYPED_TEST(ArmedMeasurement, ArmingEnablesTheRequestThenStartsAndAsksForCompletion)
{
    auto start = [](TypeParam& d) { Armed<TypeParam>::Start(d); };
    this->RunSetters({
        {"enable registers at 0", start, kArming, {{"*ESE?", "0"}, {"*SRE?", "0"}}},
        {"the other enable bits are kept", start,
         {"*ESR?", "*ESE?", "*ESE 61", "*SRE?", "*SRE 160", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", "60"}, {"*SRE?", "128"}}},
        {"bits already set are written again", start,
         {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", "1"}, {"*SRE?", "32"}}},
        // A register that says nothing (not a byte before the time-out or the
        // error) has no bits to lose: its bit is set as on 0.
        {"enable registers that time out before a byte are set as on 0", start, kArming,
         {{"*ESE?", Visa::Answer::Silence()}, {"*SRE?", Visa::Answer::Silence()}}},
        {"enable registers whose reads fail before a byte are set as on 0", start, kArming,
         {{"*ESE?", Visa::Answer::IoError()}, {"*SRE?", Visa::Answer::IoError()}}},
        {"enable registers whose answers never begin are set as on 0", start, kArming,
         {{"*ESE?", Visa::Answer::Text("60").CutAfter(0)}, {"*SRE?", Visa::Answer::Text("128").CutAfter(0)}}},
        // The front of a cut answer ("6" of "61") written back would clear
        // the bits that did not arrive.
        {"enable registers whose answers come cut are not written", start,
         {"*ESR?", "*ESE?", "*SRE?", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Text("61").CutAfter(1)}, {"*SRE?", Visa::Answer::Text("160").CutAfter(1)}}},
        // Each register goes by its own read.
        {"a silent *ESE? is set, a cut *SRE? is not written", start,
         {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Silence()}, {"*SRE?", Visa::Answer::Text("160").CutAfter(1)}}},
        {"a cut *ESE? is not written, a failed *SRE? is set", start,
         {"*ESR?", "*ESE?", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Text("61").CutAfter(1)}, {"*SRE?", Visa::Answer::IoError()}}},
    });
    this->RunClosed({{"arming a closed session", start}});
}

struct FetchRow {
    const char* name;
    Visa::Answer answer;
    double value; // NaN: the reading must be NaN
};

TYPED_TEST(ArmedMeasurement, EachServiceRequestFetchesAndRaisesOneMeasureEvent)
{
    const std::vector<FetchRow> rows = {
        {"a reading", Visa::Answer::Text("+1.23456700E+00"), 1.234567},
        {"a negative reading", Visa::Answer::Text("-2.35000000E+01"), -23.5},
        {"an overload reading", Visa::Answer::Text("+9.90000000E+37"), 9.9e37},
        {"a reading with text behind it", Visa::Answer::Text("+5.0E-01,+1"), 0.5},
        {"an empty answer", Visa::Answer::Empty(), kNaN},
        {"an answer that is no number", Visa::Answer::Text("OVLD"), kNaN},
        {"no answer at all", Visa::Answer::Silence(), kNaN},
        // A read that ends in a time-out or an error is no reading, whatever
        // its bytes look like.
        {"a reading cut off after six bytes, then the time-out",
         Visa::Answer::Text("+1.23456789E+03").CutAfter(6), kNaN},
        {"a whole number whose end never came, then the time-out", Visa::Answer::Text("+1.0E+00").CutAfter(8),
         kNaN},
        // What meters answer for an invalid reading.
        {"the not-a-number code", Visa::Answer::Text("+9.91000000E+37"), kNaN},
        {"the not-a-number code, short", Visa::Answer::Text("9.91E37"), kNaN},
    };
    for (const FetchRow& row : rows) {
        SCOPED_TRACE(row.name);
        this->Start(this->instrument());
        ASSERT_FALSE(this->HasFatalFailure());
        this->Receive();
        // Only bit 5 is cleared. (Bit 7 is one the simulated status byte
        // never sets: an enabled bit the instrument did set would ask again.)
        this->Script({{"*SRE?", "160"}, Scripted(this->Fetch(), row.answer)});

        this->RaiseServiceRequestHere();

        EXPECT_EQ((Lines{"*SRE?", "*SRE 128", "*ESR?", this->Fetch()}), this->Sent());
        ASSERT_EQ(1u, this->receiver.values.size());
        if (std::isnan(row.value))
            EXPECT_TRUE(std::isnan(this->receiver.values[0])) << this->receiver.values[0];
        else
            EXPECT_DOUBLE_EQ(row.value, this->receiver.values[0]);
        EXPECT_EQ(std::this_thread::get_id(), this->receiver.threads[0]);
        this->ExpectNoUnscriptedQuery();
    }
}

// Answering a request clears the summary bit so that the instrument does not
// ask again for the same event: an enable register that says nothing is
// cleared as on 0; the front of a cut answer is not written back, as it
// would clear the bits that did not arrive. The request is answered in full
// either way.
TYPED_TEST(ArmedMeasurement, AnsweringARequestClearsASilentEnableRegisterAndLeavesACutOne)
{
    struct Row {
        const char* name;
        Visa::Answer enable; // to "*SRE?"
        Lines sent;
    };
    const Lines cleared = this->Answered();
    const Lines notWritten = {"*SRE?", "*ESR?", this->Fetch()};
    const std::vector<Row> rows = {
        {"a time-out before a byte", Visa::Answer::Silence(), cleared},
        {"a read that fails before a byte", Visa::Answer::IoError(), cleared},
        {"an answer that never begins", Visa::Answer::Text("160").CutAfter(0), cleared},
        {"\"1\" of \"160\", then the time-out", Visa::Answer::Text("160").CutAfter(1), notWritten},
        {"all of \"32\" but not its end", Visa::Answer::Text("32").CutAfter(2), notWritten},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        this->Start(this->instrument());
        ASSERT_FALSE(this->HasFatalFailure());
        this->Receive();
        this->Script({Scripted("*SRE?", row.enable), Scripted(this->Fetch(), "+1.0E+00")});

        this->RaiseServiceRequestHere();

        EXPECT_EQ(row.sent, this->Sent());
        EXPECT_EQ((std::vector<double>{1.0}), this->receiver.values);
        this->ExpectNoUnscriptedQuery();
    }
}

TYPED_TEST(ArmedMeasurement, UnboundMeasureEventStillFetches)
{
    this->Script({{"*SRE?", "32"}, {this->Fetch(), "+1.0E+00"}});
    this->RaiseServiceRequestHere();
    this->RaiseServiceRequestHere();
    const Lines once = this->Answered();
    Lines twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, this->Sent());
    EXPECT_TRUE(this->receiver.values.empty());
}

TYPED_TEST(ArmedMeasurement, ServiceRequestFromTheInstrumentIsAnsweredOnTheGuiThread)
{
    this->Receive();
    this->Script({{"*SRE?", "32"}, {this->Fetch(), "-7.5E-03"}});

    ASSERT_TRUE(this->RaiseServiceRequestFromInstrument([&] { return !this->receiver.values.empty(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ((std::vector<double>{-7.5e-3}), this->receiver.values);
    EXPECT_EQ(std::this_thread::get_id(), this->receiver.threads[0]);
    EXPECT_EQ(this->Answered(), this->Sent());
    // The status byte was read on the library's own thread.
    const auto polls = Visa::SimBench::Journal("viReadSTB");
    ASSERT_EQ(1u, polls.size());
    EXPECT_NE(TestSupport::KernelThreadId(), polls[0].thread);
}

TYPED_TEST(ArmedMeasurement, ServiceRequestWithABadFetchFromTheInstrumentGivesOneNaN)
{
    this->Receive();
    this->Script({{"*SRE?", "32"}, Scripted(this->Fetch(), Visa::Answer::Silence())});

    ASSERT_TRUE(this->RaiseServiceRequestFromInstrument([&] { return !this->receiver.values.empty(); }));
    QCoreApplication::processEvents();

    ASSERT_EQ(1u, this->receiver.values.size());
    EXPECT_TRUE(std::isnan(this->receiver.values[0]));
    EXPECT_EQ(std::this_thread::get_id(), this->receiver.threads[0]);
}

// Arm, the instrument finishes, asks for service by its own status model,
// the request reaches the GUI thread, the driver fetches, one MeasureEvent.
TYPED_TEST(ArmedMeasurement, ArmedMeasurementEndsInOneMeasureEventOnTheGuiThread)
{
    this->Receive();
    this->Script(this->Fetch(), "+4.2E+00");

    this->StartMeasurement(this->driver());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !this->receiver.values.empty(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ((std::vector<double>{4.2}), this->receiver.values);
    EXPECT_EQ(std::this_thread::get_id(), this->receiver.threads[0]);
    Lines expected = kArming;
    const Lines answered = this->Answered();
    expected.insert(expected.end(), answered.begin(), answered.end());
    EXPECT_EQ(expected, this->Sent());
    this->ExpectNoUnscriptedQuery();
    // Nothing is left enabled to ask again.
    EXPECT_EQ(0u, this->driver().ServiceRequestEnableRegister.Read());
}

// Another thread queries the instrument all along: no line of it lands in an
// arming or an answer, and it gets its own answers.
TYPED_TEST(ArmedMeasurement, SequencesStayWholeBesideAnotherThreadsQueries)
{
    constexpr int kRounds = 30;
    this->Receive();
    this->Script(this->Fetch(), "+1.0E+00");
    const std::string identity = this->instrument().identity;
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    std::atomic<int> queries{0};
    std::thread other([&] {
        while (!stop) {
            if (this->driver().Query("*IDN?") != identity)
                ++wrongAnswers;
            ++queries;
        }
    });
    TestSupport::JoinGuard joinOther(other, [&] { stop = true; });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return queries > 0; }));
    bool answered = true;
    for (int round = 0; round < kRounds && answered; ++round) {
        this->StartMeasurement(this->driver());
        answered = TestSupport::PumpUntil([&] { return this->receiver.values.size() == std::size_t(round) + 1; });
    }
    stop = true;
    other.join();
    ASSERT_TRUE(answered);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::size_t(kRounds), this->receiver.values.size());

    std::string all;
    for (const std::string& line : this->Sent())
        all += line + "|";
    auto occurrences = [&](const Lines& block) {
        std::string text;
        for (const std::string& line : block)
            text += line + "|";
        int count = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(kRounds, occurrences(kArming));
    EXPECT_EQ(kRounds, occurrences(this->Answered()));
    EXPECT_EQ(0, wrongAnswers.load());
}

TEST(ServiceRequestMeasurementTest, ReadingIsTheNumberTheAnswerBeginsWithOrNaN)
{
    struct Row {
        const char* answer;
        double value;
    };
    const std::vector<Row> rows = {
        {"+1.23456700E+00", 1.234567}, {"-23.5", -23.5}, {"0", 0.0},         {"+0.00000000E+00", 0.0},
        {"12 V", 12.0},               {"", kNaN},       {"OVLD", kNaN},     {"V 12", kNaN},
        {"+", kNaN},                  {"1e400", kNaN},  {"+9.91000000E+37", kNaN}, {"-9.91E+37", -9.91e37},
        {"+9.9E+37", 9.9e37},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        const double got = ServiceRequestMeasurement::ParseReading(row.answer);
        if (std::isnan(row.value))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_DOUBLE_EQ(row.value, got);
    }
}

} // namespace
