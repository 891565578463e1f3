#include "drivers/measurement/spectrum/SegmentedTrace.h"

#include "drivers/measurement/spectrum/AnalyserText.h"
#include "foundation/text/NumberConvert.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

namespace Tolvex {

namespace {

// SCPI answers +infinity as 9.9E+37, -infinity as -9.9E+37 and not-a-number
// as 9.91E+37: a read-back of that magnitude or beyond is no frequency.
constexpr double kScpiInfinity = 9.9e37;

// Frequencies read back lie within kScpiInfinity, so a segment boundary, a
// start plus at most a whole span, is always a finite number to write.
static_assert(3 * kScpiInfinity < DBL_MAX, "segment boundaries stay finite");

} // namespace

// The instrument mutex, then the state's lock: the one order every step
// takes them in.
class SegmentedTrace::Hold {
public:
    explicit Hold(const SegmentedTrace& trace) : instrument_(trace.instrumentMutex_), state_(trace.stateLock_) {}

private:
    MutexLock instrument_;
    MutexLock state_;
};

SegmentedTrace::SegmentedTrace(VisaSpectrumBase& analyser, Mutex& instrumentMutex, TraceFamily family,
                               SweepStarter startSweep)
    : analyser_(analyser), instrumentMutex_(instrumentMutex), family_(std::move(family)),
      startSweep_(std::move(startSweep))
{
}

void SegmentedTrace::Acquire(std::int32_t trace, std::uint64_t segments, const std::function<void()>& first)
{
    std::uint64_t acquisition = 0;
    {
        Hold hold(*this);
        if (first)
            first();
        analyser_.SetContinuousSweep(false);
        if (!family_.setupCommand.empty())
            analyser_.Write(family_.setupCommand);
        const std::uint64_t count = segments == 0 ? 1 : segments;
        acquisition = ++started_;
        segmentsLeft_ = count;
        segmentCount_ = count;
        traceValues_.clear();
        std::string why;
        // Nothing of the span was changed yet: none to write back.
        if (!ReadSpan(why)) {
            Abandon(why, false);
        } else if (count > 1 || family_.stopWrittenForOneSegment) {
            // One segment of a zero span writes its stop equal to its start.
            segmentSpan_ = (sweepStop_ - sweepStart_) / static_cast<double>(count);
            segmentStart_ = sweepStart_;
            analyser_.SetStopFrequency(sweepStart_ + segmentSpan_);
        }
        if (segmentsLeft_ > 0) {
            startSweep_(trace);
            return;
        }
    }
    Deliver({}, acquisition);
}

void SegmentedTrace::Cancel(const std::function<void()>& first)
{
    Hold hold(*this);
    if (first)
        first();
    ++started_;
    segmentsLeft_ = 0;
    traceValues_.clear();
}

void SegmentedTrace::OnSweepEnd(const std::function<bool()>& sweepEnded)
{
    std::vector<double> completed;
    std::uint64_t acquisition = 0;
    {
        Hold hold(*this);
        if (segmentsLeft_ == 0 || !sweepEnded())
            return;
        acquisition = started_;
        bool whole = false;
        std::vector<double> values = ReadSegment(traceIndex_, whole);
        if (!CompleteSegment(std::move(values), whole, completed))
            return;
    }
    Deliver(std::move(completed), acquisition);
}

void SegmentedTrace::Deliver(std::vector<double> completed, std::uint64_t acquisition)
{
    analyser_.TraceCompletionHandler.Raise(TraceCompletionEvent(std::move(completed)));
    if (family_.continuousBeforeEvent)
        return;
    Hold hold(*this);
    // A receiver that started the next acquisition keeps its single sweep.
    if (started_ == acquisition)
        analyser_.SetContinuousSweep(true);
}

bool SegmentedTrace::CompleteSegment(std::vector<double> values, bool whole, std::vector<double>& completed)
{
    const std::uint64_t segment = segmentCount_ - segmentsLeft_ + 1;
    if (!whole) {
        // The front of a trace cut off by a time-out still parses: its values
        // would stand at the wrong frequencies.
        Abandon(SegmentText(segment) + ": the trace read timed out or failed", true);
        completed.clear();
        return true;
    }
    traceValues_.insert(traceValues_.end(), values.begin(), values.end());
    --segmentsLeft_;
    if (segmentsLeft_ > 0) {
        // The analyser's own stop, which may differ from the one computed.
        double start = 0.0;
        if (!ReadFrequency(family_.stopQuery, start) || !(start > segmentStart_)) {
            Abandon(SegmentText(segment + 1) + ": its start, the analyser's stop read back, timed out, failed or is "
                        "no frequency above " + AnalyserText::Number(segmentStart_),
                    true);
            completed.clear();
            return true;
        }
        analyser_.SetStartFrequency(start);
        analyser_.SetStopFrequency(start + segmentSpan_);
        segmentStart_ = start;
        startSweep_(traceIndex_);
        return false;
    }
    EndAcquisition(true);
    completed = traceValues_;
    return true;
}

bool SegmentedTrace::ReadSpan(std::string& why)
{
    if (!ReadFrequency(family_.startQuery, sweepStart_)) {
        why = "the span read back: its start timed out, failed or is no frequency";
        return false;
    }
    if (!ReadFrequency(family_.stopQuery, sweepStop_)) {
        why = "the span read back: its stop timed out, failed or is no frequency";
        return false;
    }
    // A zero span is a sweep at one frequency, but divides into no segments.
    const bool divided = segmentCount_ > 1;
    if (divided ? !(sweepStop_ > sweepStart_) : sweepStop_ < sweepStart_) {
        why = "the span read back, " + AnalyserText::Number(sweepStart_) + " to " +
              AnalyserText::Number(sweepStop_) + ", has its stop " + (divided ? "not above" : "below") +
              " its start";
        return false;
    }
    return true;
}

bool SegmentedTrace::ReadFrequency(const std::string& query, double& hertz)
{
    // Whole asked right after the read: a cut answer's front still parses
    // ("+1.234" of "+1.23456E+09"). Parsed here rather than through a
    // getter, whose fall-back 0 for "-1e999" would pass for a real 0 Hz.
    const std::string answer = analyser_.QueryValue(query);
    if (!analyser_.LastAnswerWhole())
        return false;
    bool ok = true; // the parser only ever clears it
    hertz = ParseDouble(answer, ok);
    return ok && std::isfinite(hertz) && std::fabs(hertz) < kScpiInfinity;
}

std::string SegmentedTrace::SegmentText(std::uint64_t segment) const
{
    return "segment " + std::to_string(segment) + " of " + std::to_string(segmentCount_);
}

void SegmentedTrace::Abandon(const std::string& why, bool restoreSpan)
{
    trace_.Write("Trace acquisition: " + why + "; the acquisition ends with an empty trace");
    traceValues_.clear();
    EndAcquisition(restoreSpan);
}

void SegmentedTrace::EndAcquisition(bool restoreSpan)
{
    segmentsLeft_ = 0;
    if (restoreSpan) {
        analyser_.SetStartFrequency(sweepStart_);
        analyser_.SetStopFrequency(sweepStop_);
    }
    if (family_.continuousBeforeEvent)
        analyser_.SetContinuousSweep(true);
}

std::vector<double> SegmentedTrace::ReadTrace(std::int32_t trace)
{
    bool whole = false;
    std::vector<double> values = ReadSegment(trace, whole);
    if (whole)
        return values;
    // The front of a cut answer still parses, into values that are not the trace.
    trace_.Write("Trace read of trace " + std::to_string(trace) + " timed out or failed; an empty trace");
    return {};
}

std::vector<double> SegmentedTrace::ReadSegment(std::int32_t trace, bool& whole)
{
    const std::string answer = analyser_.Query(family_.traceQuery(trace));
    whole = analyser_.LastAnswerWhole();
    return family_.parseTrace(answer);
}

bool SegmentedTrace::IsRunning() const
{
    MutexLock lock(stateLock_);
    return segmentsLeft_ > 0;
}

std::int32_t SegmentedTrace::TraceIndex() const
{
    MutexLock lock(stateLock_);
    return traceIndex_;
}

void SegmentedTrace::SetTraceIndex(std::int32_t trace)
{
    MutexLock lock(stateLock_);
    traceIndex_ = trace;
}

std::uint64_t SegmentedTrace::SegmentsLeft() const
{
    MutexLock lock(stateLock_);
    return segmentsLeft_;
}

std::vector<double> SegmentedTrace::Values() const
{
    MutexLock lock(stateLock_);
    return traceValues_;
}

} // namespace Tolvex
