// The segmented trace acquisition of the analysers whose end of sweep comes
// as a service request, run on the simulated bench: the analyser finishes
// each sweep and asks for service by itself, and the test pumps the GUI
// thread until the trace arrives. One test body for every family; the
// family's texts and rules are a row of FamilyOf.
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"

#include "drivers/measurement/spectrum/TraceCompletionEvent.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/support/TraceLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::Lines;
using Tolvex::E440x;
using Tolvex::E444x;
using Tolvex::HP8560;
using Tolvex::HP9010;
using Tolvex::TraceCompletionEvent;

// What a family's acquisition looks like on the wire.
struct Family {
    std::string startQuery;
    std::string stopQuery;
    std::string setStart;   // followed by the number
    std::string setStop;
    std::string terminator; // after the number
    std::string single;
    std::string continuous;
    std::string sweep;      // the line that starts one sweep
    std::string traceQuery; // of trace 0
    bool stopForOneSegment;
    bool continuousBeforeEvent;
    std::string setup; // written after single sweep is selected; empty for none
};

template <class Driver>
Family FamilyOf();

template <>
Family FamilyOf<HP9010>()
{
    return {":SENSe:FREQuency:STARt?", ":SENSe:FREQuency:STOP?", ":SENSe:FREQuency:STARt ",
            ":SENSe:FREQuency:STOP ", "", ":INITiate:CONTinuous OFF", ":INITiate:CONTinuous ON", ":INIT:IMM",
            ":TRACe? TRACE1", true, false, ""};
}

template <>
Family FamilyOf<HP8560>()
{
    return {"FA?", "FB?", "FA ", "FB ", ";", "SNGLS;", "CONTS;", "TS;RQS 4;", "TRA?", false, false, ""};
}

template <>
Family FamilyOf<E444x>()
{
    return {"FREQ:STAR?", "FREQ:STOP?", "FREQ:STARt ", "FREQ:STOP ", "", "INIT:CONT OFF", "INIT:CONT ON",
            "INIT:RESTart", "TRAC:DATA? TRACE0", false, true, "SWE:POIN 2048"};
}

template <>
Family FamilyOf<E440x>()
{
    return FamilyOf<E444x>();
}

struct SegmentTraceReceiver {
    void OnTrace(TraceCompletionEvent& event)
    {
        traces.push_back(event.values);
        threads.push_back(std::this_thread::get_id());
        if (onTrace)
            onTrace();
    }
    std::vector<std::vector<double>> traces;
    std::vector<std::thread::id> threads;
    std::function<void()> onTrace;
};

template <class Driver>
class SegmentedAcquisition : public TestSupport::DriverFixture<Driver> {
protected:
    void SetUp() override
    {
        TestSupport::DriverFixture<Driver>::SetUp();
        family_ = FamilyOf<Driver>();
        ArrangeSweepEnd();
    }

    // A fresh bench and driver, as at the start of the test.
    void Restart()
    {
        this->Start(TestSupport::InstrumentOf<Driver>::Get());
        ArrangeSweepEnd();
        receiver_.traces.clear();
        receiver_.threads.clear();
    }

    void ArrangeSweepEnd()
    {
        // The analyser takes the sweep and, at its end, asks for service: the
        // N9010A by the operation-complete bit it was armed with, the 8562E
        // by its end-of-sweep request.
        const std::string descriptor = this->Descriptor();
        if (family_.sweep == "TS;RQS 4;") {
            Visa::SimBench::SetAnswerCallback(descriptor, family_.sweep, [descriptor](const std::string&) {
                Visa::SimBench::RaiseServiceRequest(descriptor);
                return Visa::Answer::Silence();
            });
        } else {
            Visa::SimBench::SetNoAnswer(descriptor, family_.sweep);
        }
    }

    std::string Number(const std::string& header, const std::string& value) const
    {
        return header + value + family_.terminator;
    }

    // A trace of the analyser's points whose values tell the segment.
    std::string TraceText(int segment)
    {
        std::ostringstream text;
        for (int i = 0; i < this->driver().TracePoints(); ++i)
            text << (i ? "," : "") << segment << "." << (i % 10);
        return text.str();
    }

    // The lines of the acquisition proper: span, sweep mode, sweeps and
    // traces (the arming between them has its own tests).
    Lines AcquisitionLines() const
    {
        Lines lines;
        for (const std::string& line : this->Sent()) {
            for (const std::string& prefix :
                 {family_.startQuery, family_.stopQuery, family_.setStart, family_.setStop, family_.single,
                  family_.continuous, family_.sweep, family_.traceQuery, family_.setup})
                if (!prefix.empty() && line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
        }
        return lines;
    }

    void Bind() { this->driver().TraceCompletionHandler.Connect(&receiver_, &SegmentTraceReceiver::OnTrace); }

    bool PumpUntilTraces(std::size_t count)
    {
        return TestSupport::PumpUntil([&] { return receiver_.traces.size() >= count; });
    }

    Family family_;
    SegmentTraceReceiver receiver_;
};

using SrqAnalysers = ::testing::Types<HP9010, HP8560, E444x, E440x>;
TYPED_TEST_SUITE(SegmentedAcquisition, SrqAnalysers);

TYPED_TEST(SegmentedAcquisition, ThreeSegmentsStartEachAtTheReadBackStopAndRestoreTheSpan)
{
    const Family& f = this->family_;
    this->Script({{f.startQuery, "1.0E+09"},
                  {f.stopQuery, "4.0E+09"},
                  {f.stopQuery, "2.0001E+09"}, // the analyser's own segment boundaries
                  {f.stopQuery, "3.0002E+09"},
                  {f.traceQuery, this->TraceText(1)},
                  {f.traceQuery, this->TraceText(2)},
                  {f.traceQuery, this->TraceText(3)}});
    std::size_t linesAtEvent = 0;
    this->receiver_.onTrace = [&] { linesAtEvent = this->AcquisitionLines().size(); };
    this->Bind();

    this->driver().AcquireTrace(0, 3);
    ASSERT_TRUE(this->PumpUntilTraces(1));

    Lines expected = {f.single,
                            f.startQuery,
                            f.stopQuery,
                            this->Number(f.setStop, "2e+09"),
                            f.sweep,
                            f.traceQuery,
                            f.stopQuery,
                            this->Number(f.setStart, "2.0001e+09"),
                            this->Number(f.setStop, "3.0001e+09"),
                            f.sweep,
                            f.traceQuery,
                            f.stopQuery,
                            this->Number(f.setStart, "3.0002e+09"),
                            this->Number(f.setStop, "4.0002e+09"),
                            f.sweep,
                            f.traceQuery,
                            this->Number(f.setStart, "1e+09"),
                            this->Number(f.setStop, "4e+09"),
                            f.continuous};
    if (!f.setup.empty())
        expected.insert(expected.begin() + 1, f.setup);
    EXPECT_EQ(expected, this->AcquisitionLines());
    // The span is back before the event; continuous sweep comes before or
    // after it, as the family has it.
    EXPECT_EQ(f.continuousBeforeEvent ? expected.size() : expected.size() - 1, linesAtEvent);

    ASSERT_EQ(1u, this->receiver_.traces.size());
    const std::vector<double>& values = this->receiver_.traces[0];
    const std::size_t points = static_cast<std::size_t>(this->driver().TracePoints());
    ASSERT_EQ(3 * points, values.size());
    for (int segment = 1; segment <= 3; ++segment) {
        SCOPED_TRACE(segment);
        EXPECT_DOUBLE_EQ(segment, values[(segment - 1) * points]);
        EXPECT_DOUBLE_EQ(segment + 0.9, values[(segment - 1) * points + 9]);
    }
    EXPECT_EQ(std::this_thread::get_id(), this->receiver_.threads[0]);
    this->ExpectNoUnscriptedQuery();
}

// A zero span (start = stop) is a sweep at one frequency: with one segment
// nothing is divided, and a family that writes the stop for one segment
// writes the stop it read, equal to the start.
TYPED_TEST(SegmentedAcquisition, OneSegmentSweepsTheSpanAsItIs)
{
    const Family& f = this->family_;
    struct Span {
        const char* start;
        const char* stop;
        const char* startWritten;
        const char* stopWritten;
    };
    for (const Span& span : {Span{"1.0E+09", "4.0E+09", "1e+09", "4e+09"},
                             Span{"1.0E+09", "1.0E+09", "1e+09", "1e+09"}, Span{"0", "0", "0", "0"}}) {
        for (std::uint64_t segments : {0u, 1u}) {
            SCOPED_TRACE(std::string(span.start) + " to " + span.stop + ", segments " + std::to_string(segments));
            this->Restart();
            ASSERT_FALSE(this->HasFatalFailure());
            this->Script({{f.startQuery, span.start}, {f.stopQuery, span.stop}, {f.traceQuery, "-10.5, -20.25"}});
            this->Bind();

            this->driver().AcquireTrace(0, segments);
            ASSERT_TRUE(this->PumpUntilTraces(1));

            Lines expected = {f.single};
            if (!f.setup.empty())
                expected.push_back(f.setup);
            expected.push_back(f.startQuery);
            expected.push_back(f.stopQuery);
            if (f.stopForOneSegment)
                expected.push_back(this->Number(f.setStop, span.stopWritten));
            for (const std::string& line : {f.sweep, f.traceQuery, this->Number(f.setStart, span.startWritten),
                                            this->Number(f.setStop, span.stopWritten), f.continuous})
                expected.push_back(line);
            EXPECT_EQ(expected, this->AcquisitionLines());
            EXPECT_THAT(this->receiver_.traces, ::testing::ElementsAre(std::vector<double>{-10.5, -20.25}));
            this->ExpectNoUnscriptedQuery();
        }
    }
}

// A trace read that timed out or failed, or a span read back that is not
// whole, no frequency (not finite, or as large as SCPI's infinity) or no
// span to divide, ends the acquisition: what it changed of the span comes
// back from the values read whole, continuous sweep too, and one event
// carries an empty trace, never a partial one; one trace line says why.
// Nothing computed from a bad read and no "inf" is written.
TYPED_TEST(SegmentedAcquisition, AFailedOrAbsurdReadEndsWithAnEmptyTrace)
{
    const Family& f = this->family_;
    auto at = [&](const std::string& header, const std::string& value) { return this->Number(header, value); };
    Lines begin = {f.single};
    if (!f.setup.empty())
        begin.push_back(f.setup);
    begin.push_back(f.startQuery);
    const Lines startFailed = [&] {
        Lines all = begin;
        all.push_back(f.continuous);
        return all;
    }();
    begin.push_back(f.stopQuery);
    auto lines = [&](std::initializer_list<std::string> rest) {
        Lines all = begin;
        all.insert(all.end(), rest);
        return all;
    };
    using Visa::Answer;
    const std::string trace = "trace read timed out or failed";
    const std::string span = "span read back";
    const std::string boundary = "stop read back";
    struct Row {
        const char* name;
        std::vector<TestSupport::Scripted> answers;
        Lines expected;
        std::string why; // in the acquisition's trace line
        std::uint64_t segments = 2;
    };
    const std::vector<Row> rows = {
        {"the first of two traces cut short, then the time-out",
         {{f.startQuery, "1.0E+09"}, {f.stopQuery, "3.0E+09"}, {f.traceQuery, Answer::Text("1.5,2.5,3.5").CutAfter(5)}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, at(f.setStart, "1e+09"), at(f.setStop, "3e+09"),
                f.continuous}),
         trace},
        {"the second of two traces fails with an I/O error",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "3.0E+09"},
          {f.stopQuery, "2.0E+09"},
          {f.traceQuery, "1,2"},
          {f.traceQuery, Answer::IoError()}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "2e+09"),
                at(f.setStop, "3e+09"), f.sweep, f.traceQuery, at(f.setStart, "1e+09"), at(f.setStop, "3e+09"),
                f.continuous}),
         trace},
        {"the second of two traces never answers",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "3.0E+09"},
          {f.stopQuery, "2.0E+09"},
          {f.traceQuery, "1,2"},
          {f.traceQuery, Answer::Silence()}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "2e+09"),
                at(f.setStop, "3e+09"), f.sweep, f.traceQuery, at(f.setStart, "1e+09"), at(f.setStop, "3e+09"),
                f.continuous}),
         trace},
        // Start and stop at the ends of a double, whose first segment would
        // stop beyond one: as large as SCPI's infinity, so no frequency.
        {"a span at the ends of a double",
         {{f.startQuery, "-1.7976931348623157E+308"}, {f.stopQuery, "1.7976931348623157E+308"}},
         startFailed,
         span},
        // A span just inside SCPI's infinity is swept; a later start beyond
        // it, whose boundary would come near the end of a double, is not.
        {"a read-back stop far beyond SCPI's infinity, after a span just inside it",
         {{f.startQuery, "-8.0E+37"},
          {f.stopQuery, "8.0E+37"},
          {f.stopQuery, "1.7E+308"},
          {f.traceQuery, "1,2"}},
         lines({at(f.setStop, "0"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "-8e+37"),
                at(f.setStop, "8e+37"), f.continuous}),
         boundary},
        // The span read back: nothing of it was changed yet, so nothing is
        // written back, and the stop is not asked after a start that failed.
        {"a start cut short after \"+1.234\", then the time-out",
         {{f.startQuery, Answer::Text("+1.23456E+09").CutAfter(6)}, {f.stopQuery, "3.0E+09"}},
         startFailed,
         span},
        {"a start read that fails", {{f.startQuery, Answer::IoError()}, {f.stopQuery, "3.0E+09"}}, startFailed, span},
        {"a start read that never answers",
         {{f.startQuery, Answer::Silence()}, {f.stopQuery, "3.0E+09"}},
         startFailed,
         span},
        // Starts below 0 Hz: the front of a cut answer, and a getter's 0 for
        // it, would each pass for a stop above the start.
        {"a stop cut short after \"2500\", then the time-out",
         {{f.startQuery, "-1000"}, {f.stopQuery, Answer::Text("25000").CutAfter(4)}},
         lines({f.continuous}),
         span},
        {"a stop read that fails", {{f.startQuery, "1.0E+09"}, {f.stopQuery, Answer::IoError()}},
         lines({f.continuous}), span},
        {"a stop read that never answers", {{f.startQuery, "1.0E+09"}, {f.stopQuery, Answer::Silence()}},
         lines({f.continuous}), span},
        // One segment: a family that writes no stop for it would otherwise
        // sweep and deliver. A number beyond a double is no number.
        {"a stop beyond a double", {{f.startQuery, "1.0E+09"}, {f.stopQuery, "1e999"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}), span, 1},
        {"a start and a stop beyond a double",
         {{f.startQuery, "-1e999"}, {f.stopQuery, "1e999"}, {f.traceQuery, "1,2"}},
         startFailed,
         span,
         1},
        // Parsed by the acquisition itself: a getter's 0 for it would pass
        // for a real 0 Hz start below a real stop.
        {"a start beyond a double below a whole stop",
         {{f.startQuery, "-1e999"}, {f.stopQuery, "3.0E+09"}, {f.traceQuery, "1,2"}},
         startFailed,
         span},
        {"a start that is no number", {{f.startQuery, "OVER"}, {f.stopQuery, "3.0E+09"}}, startFailed, span},
        {"a stop below the start", {{f.startQuery, "3.0E+09"}, {f.stopQuery, "1.0E+09"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}), span},
        // A zero span sweeps as one segment only: it has nothing to divide.
        {"a stop equal to the start, two segments",
         {{f.startQuery, "1.0E+09"}, {f.stopQuery, "1.0E+09"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span},
        {"a stop equal to the start, three segments",
         {{f.startQuery, "0"}, {f.stopQuery, "0"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span,
         3},
        {"a stop below the start, one segment",
         {{f.startQuery, "1.0E+09"}, {f.stopQuery, "999999999"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span,
         1},
        // SCPI's codes for +infinity (9.9E+37), -infinity (-9.9E+37) and
        // not-a-number (9.91E+37) are no frequencies, nor is anything as large.
        {"a stop read back as +infinity",
         {{f.startQuery, "0"}, {f.stopQuery, "9.9E+37"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span},
        {"a stop read back as not-a-number, one segment",
         {{f.startQuery, "1.0E+09"}, {f.stopQuery, "9.91E+37"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span,
         1},
        {"a start read back as -infinity",
         {{f.startQuery, "-9.9E+37"}, {f.stopQuery, "3.0E+09"}, {f.traceQuery, "1,2"}},
         startFailed,
         span},
        {"a start read back as +infinity in long form, below a stop of not-a-number, one segment",
         {{f.startQuery, "+9.90000000E+037"}, {f.stopQuery, "9.91E+37"}, {f.traceQuery, "1,2"}},
         startFailed,
         span,
         1},
        {"a stop read back beyond +infinity's code, one segment",
         {{f.startQuery, "1.0E+09"}, {f.stopQuery, "1.0E+38"}, {f.traceQuery, "1,2"}},
         lines({f.continuous}),
         span,
         1},
        // The second segment's start: the span found is written back, as read.
        {"the second segment's start cut short after \"1.0\", then the time-out",
         {{f.startQuery, "-2.0E+09"},
          {f.stopQuery, "2.0E+09"},
          {f.stopQuery, Answer::Text("1.0001E+09").CutAfter(3)},
          {f.traceQuery, "1,2"},
          {f.traceQuery, "3,4"}},
         lines({at(f.setStop, "0"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "-2e+09"),
                at(f.setStop, "2e+09"), f.continuous}),
         boundary},
        {"the second segment's start that fails",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "3.0E+09"},
          {f.stopQuery, Answer::IoError()},
          {f.traceQuery, "1,2"},
          {f.traceQuery, "3,4"}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "1e+09"),
                at(f.setStop, "3e+09"), f.continuous}),
         boundary},
        {"the second segment's start beyond a double",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "3.0E+09"},
          {f.stopQuery, "1e999"},
          {f.traceQuery, "1,2"},
          {f.traceQuery, "3,4"}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "1e+09"),
                at(f.setStop, "3e+09"), f.continuous}),
         boundary},
        {"the second segment's start read back as +infinity",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "3.0E+09"},
          {f.stopQuery, "9.9E+37"},
          {f.traceQuery, "1,2"},
          {f.traceQuery, "3,4"}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "1e+09"),
                at(f.setStop, "3e+09"), f.continuous}),
         boundary},
        {"the third segment's start read back as not-a-number",
         {{f.startQuery, "1.0E+09"},
          {f.stopQuery, "4.0E+09"},
          {f.stopQuery, "2.0E+09"},
          {f.stopQuery, "9.91E+37"},
          {f.traceQuery, "1,2"},
          {f.traceQuery, "3,4"},
          {f.traceQuery, "5,6"}},
         lines({at(f.setStop, "2e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "2e+09"),
                at(f.setStop, "3e+09"), f.sweep, f.traceQuery, f.stopQuery, at(f.setStart, "1e+09"),
                at(f.setStop, "4e+09"), f.continuous}),
         boundary,
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        this->Restart();
        ASSERT_FALSE(this->HasFatalFailure());
        this->Script(row.answers);
        this->Bind();
        TestSupport::TraceLines trace;

        this->driver().AcquireTrace(0, row.segments);
        ASSERT_TRUE(this->PumpUntilTraces(1));
        ASSERT_TRUE(TestSupport::PumpUntil([&] {
            const Lines sent = this->Sent();
            return !sent.empty() && sent.back() == f.continuous;
        }));

        EXPECT_EQ(row.expected, this->AcquisitionLines());
        EXPECT_EQ((std::vector<std::vector<double>>{{}}), this->receiver_.traces);
        for (const std::string& line : this->Sent())
            EXPECT_EQ(std::string::npos, line.find("inf")) << line;
        // The acquisition's own lines; a getter may trace its failed read too.
        const std::vector<std::string> traced = trace.Containing("Trace acquisition");
        EXPECT_EQ(1u, traced.size()) << ::testing::PrintToString(trace.Lines());
        for (const std::string& line : traced) {
            EXPECT_NE(std::string::npos, line.find("empty trace")) << line;
            EXPECT_NE(std::string::npos, line.find(row.why)) << line;
        }
    }
}

TYPED_TEST(SegmentedAcquisition, WithNoReceiverTheAcquisitionStillCompletes)
{
    const Family& f = this->family_;
    this->Script({{f.startQuery, "1.0E+09"}, {f.stopQuery, "3.0E+09"}, {f.stopQuery, "2.0E+09"},
                  {f.traceQuery, "1"}});
    this->driver().AcquireTrace(0, 2);
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        const Lines lines = this->Sent();
        return !lines.empty() && lines.back() == f.continuous;
    }));
    const Lines lines = this->AcquisitionLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ((Lines{this->Number(f.setStart, "1e+09"), this->Number(f.setStop, "3e+09"), f.continuous}),
              Lines(lines.end() - 3, lines.end()));
}

TYPED_TEST(SegmentedAcquisition, AServiceRequestWithNoAcquisitionUnderWayIsIgnored)
{
    this->Bind();
    this->RaiseServiceRequestHere();
    this->RaiseServiceRequestHere();
    EXPECT_EQ(Lines{}, this->Sent());
    EXPECT_TRUE(this->receiver_.traces.empty());

    // Nor does one after a completed acquisition start anything.
    const Family& f = this->family_;
    this->Script({{f.startQuery, "1.0E+09"}, {f.stopQuery, "2.0E+09"}, {f.traceQuery, "7"}});
    this->driver().AcquireTrace(0, 1);
    ASSERT_TRUE(this->PumpUntilTraces(1));
    this->ClearSent();
    this->RaiseServiceRequestHere();
    EXPECT_EQ(Lines{}, this->Sent());
    EXPECT_EQ(1u, this->receiver_.traces.size());
}

TYPED_TEST(SegmentedAcquisition, AReceiverThatStartsTheNextAcquisitionKeepsItsSingleSweep)
{
    const Family& f = this->family_;
    this->Script({{f.startQuery, "1.0E+09"}, {f.stopQuery, "2.0E+09"}, {f.traceQuery, "1"}, {f.traceQuery, "2"}});
    this->receiver_.onTrace = [&] {
        if (this->receiver_.traces.size() == 1)
            this->driver().AcquireTrace(0, 1);
    };
    this->Bind();

    this->driver().AcquireTrace(0, 1);
    ASSERT_TRUE(this->PumpUntilTraces(2));

    // Continuous sweep that follows the event comes back once, after the
    // second acquisition; one that precedes it, after each.
    const Lines lines = this->AcquisitionLines();
    EXPECT_EQ(f.continuousBeforeEvent ? 2 : 1, std::count(lines.begin(), lines.end(), f.continuous));
    EXPECT_EQ(f.continuous, lines.back());
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), f.single));
    EXPECT_EQ((std::vector<std::vector<double>>{{1}, {2}}), this->receiver_.traces);
}

} // namespace
