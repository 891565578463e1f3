// Tolvex::HP9010: the spectrum-analyser driver of the N9010A, in the
// analyser's long SCPI forms (":SENSe:FREQuency:STARt 1.5e+09"). It adds a
// logarithmic or linear vertical scale.
//
// Sweep time in milliseconds; trace numbers count from 0 (trace 0 is the
// analyser's TRACE1); 1001 points per trace. An acquisition writes the stop
// frequency for one segment too, and switches continuous sweep back on after
// the event. The end of each segment's sweep comes as a service request:
// the operation-complete bit summarised into bit 5 of the status byte.
//
// Reading the attenuation switches automatic attenuation off first: kept on
// purpose, callers of this driver rely on it.
#pragma once

#include "drivers/measurement/spectrum/SegmentedTrace.h"
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

class HP9010 : public VisaSpectrumBase {
public:
    // Construct on the GUI thread: service requests are delivered there.
    HP9010();
    // Closes the session first, so that no service request reaches a driver
    // that is going.
    ~HP9010() override;

    // 0 free run, 1 external, 4 video; every other code free run.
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
    // Switches automatic attenuation off first.
    double Attenuation() override;
    void SetReferenceLevel(double level) override;
    double ReferenceLevel() override;
    void SetPreampEnabled(bool on) override;
    bool PreampEnabled() override;
    void SetAutoResolutionBandwidth() override;
    void SetResolutionBandwidth(double hertz) override;
    double ResolutionBandwidth() override;
    void SetAutoVideoBandwidth() override;
    void SetVideoBandwidth(double hertz) override;
    double VideoBandwidth() override;
    // The state and the count, the count for 0 too.
    void SetAveraging(std::int32_t count) override;
    // The count, also while averaging is off.
    std::int32_t Averaging() override;
    void SetAutoSweepTime() override;
    // Milliseconds.
    void SetSweepTime(double milliseconds) override;
    double SweepTime() override;
    void SetAmplitudeUnit(std::int32_t unit) override;
    std::int32_t AmplitudeUnit() override;
    void SetContinuousSweep(bool on) override;
    bool ContinuousSweep() override;
    std::int32_t TracePoints() override;
    void AcquireTrace(std::int32_t trace, std::uint64_t segments) override;

    virtual void SetLogarithmicScale(bool logarithmic);
    virtual bool LogarithmicScale();
    // Arms the end-of-sweep service request and starts one sweep of the trace.
    virtual void StartSweep(std::int32_t trace);

    // The values of a trace (0 is the analyser's TRACE1).
    std::vector<double> ReadTrace(std::int32_t trace);

protected:
    SegmentedTrace& Acquisition() { return acquisition_; }

private:
    void OnServiceRequest(ProcessCompletionEvent& event);

    SegmentedTrace acquisition_;
};

} // namespace Tolvex
