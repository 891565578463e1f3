// Tolvex::SegmentedTrace: the segmented acquisition of one trace, written
// once for every analyser family. A driver holds one, hands it the analyser
// (its own interface) and the arming of one sweep, and calls it from its
// end-of-sweep receiver; what differs between the families is a TraceFamily.
//
// An acquisition divides the analyser's span into equal consecutive
// segments, sweeps them one after another, reads each segment's trace when
// its sweep has ended, and after the last restores the span it found and
// raises one TraceCompletionEvent with every value in frequency order. Each
// next segment starts at the stop frequency the analyser reads back, so
// segments share their boundary frequency.
//
// Threads: the steps run on whichever thread calls them (the caller's, the
// GUI thread for a service request, a timer thread). Each step holds the
// instrument mutex and then the acquisition's own lock, always in that
// order, so that its commands and queries go out as one sequence and the
// state is never seen half changed. The event is raised with neither held:
// a receiver may be delivered synchronously and may wait for the GUI thread
// or start the next acquisition.
//
// A frequency read back is no frequency when it is no finite number or
// has the magnitude of SCPI's +infinity (9.9E+37; -9.9E+37 is -infinity
// and 9.91E+37 not-a-number) or more. An acquisition ends at once with an
// empty trace, never a partial one, when a read it depends on cannot be
// trusted: a trace read that timed out or failed; a span read back (start,
// then stop) that timed out or failed, is no frequency or has its stop
// below its start, or not above it when the span is divided into more than
// one segment (a zero span is swept as one); a later segment's start (the
// analyser's stop read back) that timed out or failed, is no frequency or
// is not above the start of the segment before. Nothing computed from such
// a read is written: the span found is written back, as read whole at the
// start, only when the acquisition had changed it; continuous sweep comes
// back, one event is raised and one trace line says why. Every frequency
// written is finite: a boundary is a frequency read plus at most a span.
//
// Decided beyond the analysers' own rules: an end of sweep that arrives with
// no acquisition under way (a stray service request, a late tick) does
// nothing at all, and the segment counter never wraps; continuous sweep that
// comes back after the event is not switched on when the receiver has
// started a new acquisition meanwhile.
#pragma once

#include "drivers/measurement/spectrum/VisaSpectrumBase.h"
#include "foundation/diagnostics/Trace.h"
#include "foundation/threads/Mutex.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tolvex {

// What differs between analyser families in an acquisition.
struct TraceFamily {
    // A one-segment acquisition writes the unchanged stop frequency before
    // its sweep (it always writes the first segment's stop when there are
    // more).
    bool stopWrittenForOneSegment = false;
    // Continuous sweep comes back before the event is raised; otherwise
    // right after it.
    bool continuousBeforeEvent = false;
    // Written once single sweep is selected, before the span is read; empty
    // for none.
    std::string setupCommand;
    // The queries that read the span's start and stop frequency back, the
    // getters' own: the acquisition parses their answers itself, so that an
    // answer that is no number is not taken for a getter's fall-back 0.
    std::string startQuery;
    std::string stopQuery;
    // The query that reads a trace, from the driver's trace number.
    std::function<std::string(std::int32_t trace)> traceQuery;
    // The values of a trace answer.
    std::function<std::vector<double>(const std::string& answer)> parseTrace;
};

class SegmentedTrace {
public:
    // Arms the analyser to signal the end of one sweep and starts it; the
    // driver's StartSweep.
    using SweepStarter = std::function<void(std::int32_t trace)>;

    // The analyser and its instrument mutex belong to the driver that holds
    // this object and outlive it.
    SegmentedTrace(VisaSpectrumBase& analyser, Mutex& instrumentMutex, TraceFamily family, SweepStarter startSweep);
    SegmentedTrace(const SegmentedTrace&) = delete;
    SegmentedTrace& operator=(const SegmentedTrace&) = delete;

    // Starts afresh (what an acquisition under way collected is dropped):
    // single sweep, the family's setup, the span read, the first segment set
    // and swept. A count of 0 acquires one segment. `first` runs before all
    // that, with the locks held (a polling driver stops its polling there).
    void Acquire(std::int32_t trace, std::uint64_t segments, const std::function<void()>& first = {});

    // Ends an acquisition under way without an event (a session that
    // closes): what it collected is dropped, and a step that let go of the
    // locks to raise its event does not switch continuous sweep on after
    // it. `first` runs before, with the locks held.
    void Cancel(const std::function<void()>& first = {});

    // The driver's receiver of an end-of-sweep signal. With an acquisition
    // under way, sweepEnded runs (instrument mutex held): it disarms the
    // signal and says whether the segment's sweep is over; when it is, the
    // segment's trace is read and the acquisition moves on. With none under
    // way nothing runs and nothing is sent.
    void OnSweepEnd(const std::function<bool()>& sweepEnded);

    // Queries the trace by the family's numbering and parses the answer;
    // empty, with a trace line, when the read timed out or failed.
    std::vector<double> ReadTrace(std::int32_t trace);

    // The state, each read under the lock.
    bool IsRunning() const;
    std::int32_t TraceIndex() const;
    // StartSweep stores the trace it arms for.
    void SetTraceIndex(std::int32_t trace);
    std::uint64_t SegmentsLeft() const;
    // What the last acquisition collected, kept until the next starts.
    std::vector<double> Values() const;

private:
    class Hold;

    // Adds one segment's values (whole: its read neither timed out nor
    // failed) and either starts the next segment or, after the last or a
    // failure, ends the acquisition; true then, with the values to raise.
    bool CompleteSegment(std::vector<double> values, bool whole, std::vector<double>& completed);
    // Reads the span into sweepStart_ and sweepStop_; false, with why, when
    // a read was not whole or the two are no span of segmentCount_ segments:
    // a stop below the start, or not above it for more than one segment.
    bool ReadSpan(std::string& why);
    // One frequency read back by the query: false when the read timed out
    // or failed, or its answer is no frequency (not finite, or as large as
    // SCPI's codes for infinity and not-a-number).
    bool ReadFrequency(const std::string& query, double& hertz);
    // The trace's values, and whether its read neither timed out nor failed.
    std::vector<double> ReadSegment(std::int32_t trace, bool& whole);
    // Ends the acquisition under way: the span written back when asked, and
    // continuous sweep for the families that want it before the event.
    void EndAcquisition(bool restoreSpan);
    // Ends it with nothing collected, and traces why.
    void Abandon(const std::string& why, bool restoreSpan);
    // "segment 2 of 3".
    std::string SegmentText(std::uint64_t segment) const;
    // Raises the event, with no lock held, and then switches continuous
    // sweep on for the families that want it after the event.
    void Deliver(std::vector<double> completed, std::uint64_t acquisition);

    VisaSpectrumBase& analyser_;
    Mutex& instrumentMutex_;
    const TraceFamily family_;
    const SweepStarter startSweep_;

    // The acquisition state, under stateLock_ (recursive: the driver's
    // StartSweep stores the trace from inside a step).
    mutable Mutex stateLock_;
    std::int32_t traceIndex_ = 0;
    std::uint64_t segmentsLeft_ = 0;
    std::uint64_t segmentCount_ = 0;
    double sweepStart_ = 0.0;
    double sweepStop_ = 0.0;
    double segmentSpan_ = 0.0;
    // The start of the segment under way, which its stop read back must pass.
    double segmentStart_ = 0.0;
    std::vector<double> traceValues_;
    // Counts acquisitions started and cancelled, so that a step that let go
    // of the locks knows whether a new one began meanwhile.
    std::uint64_t started_ = 0;

    Trace trace_{true, 5};
};

} // namespace Tolvex
