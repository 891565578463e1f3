// Tolvex::E444x: the spectrum-analyser driver of the E4440A, E4443A, E4445A,
// E4447A and E4448A, in their short SCPI forms ("FREQ:STARt 1.5e+09"), and
// Tolvex::E440x, derived, of the E4401B, E4402B, E4404B, E4405B and E4407B,
// which differ only in the reference-oscillator and full-screen commands.
//
// Sweep time in seconds; trace numbers go into the trace query unchanged
// (trace 1 is "TRACE1"). An acquisition sets 2048 sweep points, writes no
// frequency for one segment, and switches continuous sweep back on before
// the event, so a receiver always finds the analyser sweeping. TracePoints
// answers 601, the analyser's default, not the 2048 an acquisition sets:
// each segment contributes as many values as the analyser returns, so a
// receiver divides the event's values by the segment count.
//
// The full-screen display goes on whenever the session opens and the
// analyser is preset or reset, and off when the session closes: Close
// switches it off itself, on the thread that closes and before the session
// goes, the destructor's close included, which runs while the driver is
// whole.
#pragma once

#include "drivers/measurement/ServiceRequestMeasurement.h"
#include "drivers/measurement/spectrum/SegmentedTrace.h"
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

class E444x : public VisaSpectrumBase {
public:
    // Construct on the GUI thread: service requests and the opened and
    // closing notifications are delivered there.
    E444x();
    // Closes the session first (full screen off), so that no notification
    // or service request reaches a driver that is going.
    ~E444x() override;

    // Full screen off, then the session's close.
    void Close() override;
    // "SYST:PRES", then full screen.
    void Preset() override;
    // "*RST", then full screen.
    void Reset() override;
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
    double Attenuation() override;
    // In dBm whatever the amplitude unit.
    void SetReferenceLevel(double level) override;
    double ReferenceLevel() override;
    void SetScalePerDivision(double decibels) override;
    double ScalePerDivision() override;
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
    // 0 while averaging is off.
    std::int32_t Averaging() override;
    void SetAutoSweepTime() override;
    // Seconds.
    void SetSweepTime(double seconds) override;
    double SweepTime() override;
    void SetAmplitudeUnit(std::int32_t unit) override;
    std::int32_t AmplitudeUnit() override;
    void SetContinuousSweep(bool on) override;
    bool ContinuousSweep() override;
    void SetMarkerTracking(std::int32_t marker, bool on) override;
    bool MarkerTracking(std::int32_t marker) override;
    std::int32_t TracePoints() override;
    void AcquireTrace(std::int32_t trace, std::uint64_t segments) override;
    // A GIF file, through the analyser's mass memory; empty when nothing
    // came whole (CaptureAnswer).
    std::string CaptureScreen() override;
    void MarkerToPeak(std::int32_t marker) override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    // Arms the end-of-sweep service request and restarts the sweep.
    virtual void StartSweep(std::int32_t trace);
    virtual void SetFullScreen(bool on);

    std::vector<double> ReadTrace(std::int32_t trace);
    // Decibels per division; 0 selects the linear scale.
    void SetLogScale(std::int32_t decibelsPerDivision);
    std::int32_t LogScale();

protected:
    // Closes the session while the driver is whole and unbinds every
    // asynchronous source; each destructor runs it first.
    void Shutdown();

private:
    void OnServiceRequest(ProcessCompletionEvent& event);
    void OnOpened(Sylvarn::NotifyEvent& event);

    ServiceRequestMeasurement sweepEnd_;
    SegmentedTrace acquisition_;
};

class E440x : public E444x {
public:
    ~E440x() override;

    // The reference input is not chosen by command: nothing is sent.
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;
    void SetFullScreen(bool on) override;
};

} // namespace Tolvex
