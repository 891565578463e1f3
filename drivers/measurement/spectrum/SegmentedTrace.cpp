#include "drivers/measurement/spectrum/SegmentedTrace.h"

#include <utility>

namespace Tolvex {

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

void SegmentedTrace::Acquire(std::int32_t trace, std::uint64_t segments)
{
    Hold hold(*this);
    analyser_.SetContinuousSweep(false);
    if (!family_.setupCommand.empty())
        analyser_.Write(family_.setupCommand);
    const std::uint64_t count = segments == 0 ? 1 : segments;
    ++started_;
    segmentsLeft_ = count;
    traceValues_.clear();
    sweepStart_ = analyser_.StartFrequency();
    sweepStop_ = analyser_.StopFrequency();
    if (count > 1 || family_.stopWrittenForOneSegment) {
        segmentSpan_ = (sweepStop_ - sweepStart_) / static_cast<double>(count);
        analyser_.SetStopFrequency(sweepStart_ + segmentSpan_);
    }
    startSweep_(trace);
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
        if (!CompleteSegment(ReadTrace(traceIndex_), completed))
            return;
    }
    analyser_.TraceCompletionHandler.Raise(TraceCompletionEvent(std::move(completed)));
    if (family_.continuousBeforeEvent)
        return;
    Hold hold(*this);
    // A receiver that started the next acquisition keeps its single sweep.
    if (started_ == acquisition)
        analyser_.SetContinuousSweep(true);
}

bool SegmentedTrace::CompleteSegment(std::vector<double> values, std::vector<double>& completed)
{
    traceValues_.insert(traceValues_.end(), values.begin(), values.end());
    --segmentsLeft_;
    if (segmentsLeft_ > 0) {
        // The analyser's own stop, which may differ from the one computed.
        const double start = analyser_.StopFrequency();
        analyser_.SetStartFrequency(start);
        analyser_.SetStopFrequency(start + segmentSpan_);
        startSweep_(traceIndex_);
        return false;
    }
    analyser_.SetStartFrequency(sweepStart_);
    analyser_.SetStopFrequency(sweepStop_);
    if (family_.continuousBeforeEvent)
        analyser_.SetContinuousSweep(true);
    completed = traceValues_;
    return true;
}

std::vector<double> SegmentedTrace::ReadTrace(std::int32_t trace)
{
    return family_.parseTrace(analyser_.Query(family_.traceQuery(trace)));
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
