// Tolvex::HP8560: the spectrum-analyser driver of the HP8562E, in the
// analyser's own mnemonics, each command closed by a semicolon ("FA 1e+09;").
// It replaces the preset and adds the logarithmic scale and the peak search.
//
// Sweep time in seconds; trace 0 is the analyser's trace A, every other
// number trace B; 601 points per trace. An acquisition writes no frequency
// for one segment and switches continuous sweep back on after the event.
// The end of each segment's sweep comes as the analyser's end-of-sweep
// service request (mask 4), which the driver clears before it reads the
// trace. The analyser has no preamplifier: its switch reads false.
#pragma once

#include "drivers/measurement/spectrum/SegmentedTrace.h"
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

class HP8560 : public VisaSpectrumBase {
public:
    // Construct on the GUI thread: service requests are delivered there.
    HP8560();
    // Closes the session first, so that no service request reaches a driver
    // that is going.
    ~HP8560() override;

    // "IP;".
    void Preset() override;
    // 0 free run, 1 external, 3 line, 4 video; every other code free run.
    void SetTriggerSource(std::int32_t source) override;
    std::int32_t TriggerSource() override;

    void SetStartFrequency(double hertz) override;
    double StartFrequency() override;
    void SetStopFrequency(double hertz) override;
    double StopFrequency() override;
    void SetCenterFrequency(double hertz) override;
    double CenterFrequency() override;
    void SetFullSpan() override;
    void SetSpan(double hertz) override;
    double Span() override;
    void SetAutoAttenuation() override;
    void SetAttenuation(double decibels) override;
    // Whole decibels: the answer is read as an integer.
    double Attenuation() override;
    void SetReferenceLevel(double level) override;
    double ReferenceLevel() override;
    // No preamplifier: nothing is sent.
    void SetPreampEnabled(bool on) override;
    bool PreampEnabled() override;
    void SetAutoResolutionBandwidth() override;
    void SetResolutionBandwidth(double hertz) override;
    double ResolutionBandwidth() override;
    void SetAutoVideoBandwidth() override;
    void SetVideoBandwidth(double hertz) override;
    double VideoBandwidth() override;
    void SetAveraging(std::int32_t count) override;
    std::int32_t Averaging() override;
    void SetAutoSweepTime() override;
    // Seconds.
    void SetSweepTime(double seconds) override;
    double SweepTime() override;
    void SetAmplitudeUnit(std::int32_t unit) override;
    std::int32_t AmplitudeUnit() override;
    void SetContinuousSweep(bool on) override;
    bool ContinuousSweep() override;
    std::int32_t TracePoints() override;
    void AcquireTrace(std::int32_t trace, std::uint64_t segments) override;

    // Arms the end-of-sweep service request and takes one sweep.
    virtual void StartSweep(std::int32_t trace);

    // The values of trace A (0) or B (any other number).
    std::vector<double> ReadTrace(std::int32_t trace);

    // Decibels per division; 0 selects the linear scale.
    void SetLogScale(std::int32_t decibelsPerDivision);
    std::int32_t LogScale();
    // Moves the marker to the highest peak.
    void PeakSearch();

private:
    void OnServiceRequest(ProcessCompletionEvent& event);

    SegmentedTrace acquisition_;
};

} // namespace Tolvex
