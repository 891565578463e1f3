// The N9320B's acquisition, whose end of each sweep the driver's timer
// thread finds by polling the status byte every 200 ms. The simulated
// analyser's status bytes are a scripted sequence, one per poll, and the
// test pumps the GUI thread, where the trace arrives, with a bound.
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"

#include "drivers/measurement/spectrum/TraceCompletionEvent.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/support/TraceLines.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::Lines;
using Tolvex::HP9320;
using Tolvex::TraceCompletionEvent;

constexpr std::uint8_t kSwept = 0x20; // operation complete, in bit 5
constexpr std::uint8_t kBusy = 0x00;

struct PolledTraceReceiver {
    void OnTrace(TraceCompletionEvent& event)
    {
        traces.push_back(event.values);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::vector<double>> traces;
    std::vector<std::thread::id> threads;
};

class HP9320Polling : public TestSupport::DriverFixture<HP9320> {
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        Arrange();
    }

    // A fresh bench and driver, as at the start of the test.
    void Restart()
    {
        Start(instrument());
        receiver_.traces.clear();
        receiver_.threads.clear();
        Arrange();
    }

    void Arrange()
    {
        Visa::SimBench::SetNoAnswer(Descriptor(), ":INIT:IMM");
        driver().TraceCompletionHandler.Connect(&receiver_, &PolledTraceReceiver::OnTrace);
    }

    std::size_t Polls() const { return Visa::SimBench::Journal("viReadSTB").size(); }

    void ScriptPolls(const std::vector<std::uint8_t>& bytes, bool repeatLast = false)
    {
        ASSERT_TRUE(Visa::SimBench::ScriptStatusBytes(Descriptor(), bytes, repeatLast));
    }

    // Until the trace has arrived and the timer thread, which raised it,
    // has switched continuous sweep back on.
    bool PumpUntilDone()
    {
        return TestSupport::PumpUntil([&] {
            if (receiver_.traces.empty())
                return false;
            const Lines lines = Sent();
            return !lines.empty() && lines.back() == ":INITiate:CONTinuous ON";
        });
    }

    long Count(const Lines& lines, const std::string& line) const
    {
        return std::count(lines.begin(), lines.end(), line);
    }

    PolledTraceReceiver receiver_;
};

TEST_F(HP9320Polling, ThreeSegmentsCompleteThroughTheTimer)
{
    Script({{":SENSe:FREQuency:STARt?", "1E9"},
            {":SENSe:FREQuency:STOP?", "4E9"},
            {":SENSe:FREQuency:STOP?", "2E9"},
            {":SENSe:FREQuency:STOP?", "3E9"},
            {":TRACe? TRACE1", "1,1.5"},
            {":TRACe? TRACE1", "2,2.5"},
            {":TRACe? TRACE1", "3,3.5"},
            // Arming asks too; the second segment's first poll finds bit 5
            // set while the analyser still says it is not done.
            {"*OPC?", "1"},
            {"*OPC?", "1"},
            {"*OPC?", "1"},
            {"*OPC?", "0"},
            {"*OPC?", "1"},
            {"*OPC?", "1"},
            {"*OPC?", "1"}});
    // Segment 1: busy, then swept; segment 2: swept twice (the first one
    // not confirmed); segment 3: swept at once.
    ScriptPolls({kBusy, kSwept, kSwept, kSwept, kSwept});

    driver().AcquireTrace(0, 3);
    ASSERT_TRUE(PumpUntilDone());

    EXPECT_THAT(receiver_.traces, ::testing::ElementsAre(std::vector<double>{1, 1.5, 2, 2.5, 3, 3.5}));
    EXPECT_EQ(std::this_thread::get_id(), receiver_.threads.at(0));
    EXPECT_EQ(5u, Polls());
    EXPECT_EQ(0u, Visa::SimBench::ScriptedStatusBytesLeft(Descriptor()));

    const Lines lines = Sent();
    // Each segment: armed, swept, confirmed, read.
    const Lines segment = {"*OPC?", "*ESR?", "*ESE 1", ":INIT:IMM", "*OPC"};
    const auto first = std::search(lines.begin(), lines.end(), segment.begin(), segment.end());
    ASSERT_NE(lines.end(), first);
    EXPECT_EQ((Lines{":INITiate:CONTinuous OFF", ":SENSe:FREQuency:STARt?", ":SENSe:FREQuency:STOP?",
                     ":SENSe:FREQuency:STOP 2e+09"}),
              Lines(lines.begin(), first));
    EXPECT_EQ((Lines{"*OPC?", "*ESR?", ":TRACe? TRACE1", ":SENSe:FREQuency:STOP?", ":SENSe:FREQuency:STARt 2e+09",
                     ":SENSe:FREQuency:STOP 3e+09"}),
              Lines(first + 5, first + 11));
    EXPECT_EQ(3, Count(lines, ":TRACe? TRACE1"));
    EXPECT_EQ(3, Count(lines, ":INIT:IMM"));
    EXPECT_EQ((Lines{":TRACe? TRACE1", ":SENSe:FREQuency:STARt 1e+09", ":SENSe:FREQuency:STOP 4e+09",
                     ":INITiate:CONTinuous ON"}),
              Lines(lines.end() - 4, lines.end()));
    ExpectNoUnscriptedQuery();
}

// On the timer's thread as on the GUI thread: a trace cut short by the
// time-out ends the acquisition with an empty trace and the span restored.
TEST_F(HP9320Polling, ACutTraceEndsTheAcquisitionWithAnEmptyTrace)
{
    Script({{":SENSe:FREQuency:STARt?", "1E9"},
            {":SENSe:FREQuency:STOP?", "3E9"},
            {":SENSe:FREQuency:STOP?", "2E9"},
            {":TRACe? TRACE1", "1,1.5"},
            {":TRACe? TRACE1", Visa::Answer::Text("2,2.5,3").CutAfter(3)},
            {"*OPC?", "1"},
            {"*OPC?", "1"},
            {"*OPC?", "1"},
            {"*OPC?", "1"}});
    ScriptPolls({kSwept, kSwept});

    driver().AcquireTrace(0, 2);
    ASSERT_TRUE(PumpUntilDone());

    EXPECT_THAT(receiver_.traces, ::testing::ElementsAre(std::vector<double>{}));
    const Lines lines = Sent();
    EXPECT_EQ(2, Count(lines, ":TRACe? TRACE1"));
    EXPECT_EQ((Lines{":TRACe? TRACE1", ":SENSe:FREQuency:STARt 1e+09", ":SENSe:FREQuency:STOP 3e+09",
                     ":INITiate:CONTinuous ON"}),
              Lines(lines.end() - 4, lines.end()));
    ExpectNoUnscriptedQuery();
}

// A span read back that is not whole, no frequency (not finite, or SCPI's
// infinity or not-a-number) or not a stop above the start ends the
// acquisition before any sweep, writing nothing; a second segment's start
// read back so ends it on the timer's thread, with the span found written
// back. One event with an empty trace, one line says why.
TEST_F(HP9320Polling, ABadSpanReadBackEndsTheAcquisitionWithAnEmptyTrace)
{
    using Visa::Answer;
    const std::string off = ":INITiate:CONTinuous OFF";
    const std::string on = ":INITiate:CONTinuous ON";
    const std::string start = ":SENSe:FREQuency:STARt?";
    const std::string stop = ":SENSe:FREQuency:STOP?";
    struct Row {
        const char* name;
        std::vector<TestSupport::Scripted> answers;
        std::uint64_t segments;
        Lines expected;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"a start cut short after \"+1.234\"",
         {{start, Answer::Text("+1.23456E+09").CutAfter(6)}, {stop, "3E9"}},
         2,
         {off, start, on},
         "span read back"},
        {"a stop read that fails", {{start, "1E9"}, {stop, Answer::IoError()}}, 2, {off, start, stop, on},
         "span read back"},
        {"a stop beyond a double", {{start, "1E9"}, {stop, "1e999"}}, 1, {off, start, stop, on}, "span read back"},
        {"a stop below the start", {{start, "3E9"}, {stop, "1E9"}}, 2, {off, start, stop, on}, "span read back"},
        {"a stop read back as SCPI's +infinity", {{start, "0"}, {stop, "9.9E+37"}}, 2, {off, start, stop, on},
         "span read back"},
        {"the second segment's start cut short after \"2.0\"",
         {{start, "1E9"},
          {stop, "3E9"},
          {stop, Answer::Text("2.0001E+09").CutAfter(3)},
          {":TRACe? TRACE1", "1,1.5"},
          {"*OPC?", "1"}},
         2,
         {off, start, stop, ":SENSe:FREQuency:STOP 2e+09", "*OPC?", "*ESR?", "*ESE 1", ":INIT:IMM", "*OPC",
          "*OPC?", "*ESR?", ":TRACe? TRACE1", stop, ":SENSe:FREQuency:STARt 1e+09",
          ":SENSe:FREQuency:STOP 3e+09", on},
         "stop read back"},
        {"the second segment's start read back as SCPI's not-a-number",
         {{start, "1E9"}, {stop, "3E9"}, {stop, "9.91E+37"}, {":TRACe? TRACE1", "1,1.5"}, {"*OPC?", "1"}},
         2,
         {off, start, stop, ":SENSe:FREQuency:STOP 2e+09", "*OPC?", "*ESR?", "*ESE 1", ":INIT:IMM", "*OPC",
          "*OPC?", "*ESR?", ":TRACe? TRACE1", stop, ":SENSe:FREQuency:STARt 1e+09",
          ":SENSe:FREQuency:STOP 3e+09", on},
         "stop read back"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        ASSERT_FALSE(HasFatalFailure());
        Script(row.answers);
        ScriptPolls({kSwept});
        TestSupport::TraceLines trace;

        driver().AcquireTrace(0, row.segments);
        ASSERT_TRUE(PumpUntilDone());

        EXPECT_THAT(receiver_.traces, ::testing::ElementsAre(std::vector<double>{}));
        EXPECT_EQ(row.expected, Sent());
        const std::vector<std::string> traced = trace.Containing("Trace acquisition");
        EXPECT_EQ(1u, traced.size()) << ::testing::PrintToString(trace.Lines());
        for (const std::string& line : traced)
            EXPECT_NE(std::string::npos, line.find(row.why)) << line;
    }
}

TEST_F(HP9320Polling, ASweepThatNeverEndsIsPolledForeverAndServiceRequestsChangeNothing)
{
    Script({{":SENSe:FREQuency:STARt?", "1E9"}, {":SENSe:FREQuency:STOP?", "2E9"}});
    ScriptPolls({kBusy}, true);

    driver().AcquireTrace(0, 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Polls() >= 3; }));
    const Lines before = Sent();
    RaiseServiceRequestHere();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Polls() >= 4; }));

    EXPECT_EQ(before, Sent());
    EXPECT_EQ(0, Count(before, ":TRACe? TRACE1"));
    EXPECT_EQ(":INIT:IMM", before.at(before.size() - 2));
    EXPECT_TRUE(receiver_.traces.empty());
}

TEST_F(HP9320Polling, ANewAcquisitionReplacesOneUnderWay)
{
    Script({{":SENSe:FREQuency:STARt?", "1E9"}, {":SENSe:FREQuency:STOP?", "2E9"}, {":TRACe? TRACE2", "42"}});
    ScriptPolls({kBusy}, true);
    driver().AcquireTrace(0, 3);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Polls() >= 2; }));

    driver().AcquireTrace(1, 1);
    ScriptPolls({kSwept});
    ASSERT_TRUE(PumpUntilDone());

    EXPECT_THAT(receiver_.traces, ::testing::ElementsAre(std::vector<double>{42}));
    const Lines lines = Sent();
    EXPECT_EQ(0, Count(lines, ":TRACe? TRACE1"));
    EXPECT_EQ(1, Count(lines, ":TRACe? TRACE2"));
    EXPECT_EQ(":INITiate:CONTinuous ON", lines.back());
}

// The polling timer's progress, to wait on instead of a time.
class WatchedHP9320 : public HP9320 {
public:
    std::uint64_t TimerWaits() const { return PollTimerForTest().ElapsedWaits(); }
    bool Acquiring() { return Acquisition().IsRunning(); }
};

// A close during an acquisition stops the polling and ends the acquisition
// without an event: no status byte is read of the closed session, and a
// reopened session's finished sweep completes nothing.
TEST_F(HP9320Polling, CloseStopsThePollingAndEndsTheAcquisitionWithoutAnEvent)
{
    auto analyser = std::make_unique<WatchedHP9320>();
    analyser->SetResources({TestSupport::RecordOf(instrument())});
    analyser->Open();
    ASSERT_TRUE(analyser->IsOpen());
    PolledTraceReceiver receiver;
    analyser->TraceCompletionHandler.Connect(&receiver, &PolledTraceReceiver::OnTrace);
    Script({{":SENSe:FREQuency:STARt?", "1E9"}, {":SENSe:FREQuency:STOP?", "2E9"}});
    ScriptPolls({kBusy}, true);
    analyser->AcquireTrace(0, 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Polls() >= 2; }));
    const ViSession session = LastOpenedSession();

    analyser->Close();
    EXPECT_FALSE(analyser->Acquiring());
    // Two more of the timer's waits: a tick due after the close has run.
    std::uint64_t waits = analyser->TimerWaits();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return analyser->TimerWaits() >= waits + 2; }));
    std::vector<Visa::JournalEntry> journal = Visa::SimBench::Journal();
    const long closed = CloseIndex(journal, static_cast<std::uint32_t>(session));
    ASSERT_GE(closed, 0);
    for (std::size_t i = static_cast<std::size_t>(closed); i < journal.size(); ++i)
        EXPECT_NE("viReadSTB", journal[i].function) << "a poll of the closed session";

    // Reopened, the analyser reports a finished sweep: nobody asks.
    analyser->Open();
    ASSERT_TRUE(analyser->IsOpen());
    Script({{"*OPC?", "1"}, {":TRACe? TRACE1", "1,2"}});
    ScriptPolls({kSwept}, true);
    ClearSent();
    waits = analyser->TimerWaits();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return analyser->TimerWaits() >= waits + 2; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.traces.empty());
    EXPECT_EQ(0u, Polls());
    EXPECT_EQ(0, Count(Sent(), ":TRACe? TRACE1"));
}

TEST_F(HP9320Polling, DestroyedWhilePollingItStopsItsTimerBeforeItsSessionCloses)
{
    auto analyser = std::make_unique<HP9320>();
    analyser->SetResources({TestSupport::RecordOf(instrument())});
    analyser->Open();
    ASSERT_TRUE(analyser->IsOpen());
    PolledTraceReceiver receiver;
    analyser->TraceCompletionHandler.Connect(&receiver, &PolledTraceReceiver::OnTrace);
    Script({{":SENSe:FREQuency:STARt?", "1E9"}, {":SENSe:FREQuency:STOP?", "2E9"}});
    ScriptPolls({kBusy}, true);
    analyser->AcquireTrace(0, 2);
    const ViSession session = LastOpenedSession();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Polls() >= 2; }));

    analyser.reset();

    const std::vector<Visa::JournalEntry> journal = Visa::SimBench::Journal();
    const long closed = CloseIndex(journal, static_cast<std::uint32_t>(session));
    ASSERT_GE(closed, 0);
    for (std::size_t i = static_cast<std::size_t>(closed); i < journal.size(); ++i)
        EXPECT_NE("viReadSTB", journal[i].function) << "a poll after the session closed";
    EXPECT_TRUE(receiver.traces.empty());
}

} // namespace
