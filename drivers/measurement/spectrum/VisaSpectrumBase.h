// Tolvex::VisaSpectrumBase: what a caller can ask of any spectrum analyser:
// the frequency axis, input attenuation, reference level and vertical scale,
// preamplifier, resolution and video bandwidths, averaging, sweep time,
// amplitude unit, continuous or single sweep, markers, reference oscillator,
// screen image, and the segmented acquisition of a trace.
//
// An acquisition is asynchronous: AcquireTrace returns at once, the driver
// sweeps the analyser's span in equal segments one after another and, after
// the last, restores the span and raises one TraceCompletionEvent through
// TraceCompletionHandler with all values in frequency order. The handler
// delivers on the thread that constructed the driver, so construct it on
// the GUI thread.
//
// Codes: the amplitude unit is an index into the driver's own unit names
// (kUnknownAmplitudeUnit when the analyser names none of them); the trigger
// source is the SCPI layer's code, and every analyser has its own trigger
// commands, so both trigger operations are pure again here. Frequencies and
// bandwidths in hertz, attenuation in dB, levels in the current amplitude
// unit, the sweep time in the driver's own unit. Getters are not const:
// they ask the analyser.
#pragma once

#include "drivers/measurement/spectrum/TraceCompletionEvent.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class VisaSpectrumBase : public VisaScpi {
public:
    // What AmplitudeUnit gives for an answer that names none of the driver's units.
    static constexpr std::int32_t kUnknownAmplitudeUnit = -1;

    ~VisaSpectrumBase() override;

    Sylvarn::ThunkedEventHandler<TraceCompletionEvent> TraceCompletionHandler{GetEventSource()};

    void SetTriggerSource(std::int32_t source) override = 0;
    std::int32_t TriggerSource() override = 0;

    virtual void SetStartFrequency(double hertz) = 0;
    virtual double StartFrequency() = 0;
    virtual void SetStopFrequency(double hertz) = 0;
    virtual double StopFrequency() = 0;
    virtual void SetCenterFrequency(double hertz) = 0;
    virtual double CenterFrequency() = 0;
    // The widest span the analyser has.
    virtual void SetFullSpan() = 0;
    virtual void SetSpan(double hertz) = 0;
    virtual double Span() = 0;
    virtual void SetAutoAttenuation() = 0;
    virtual void SetAttenuation(double decibels) = 0;
    virtual double Attenuation() = 0;
    // The top of the display.
    virtual void SetReferenceLevel(double level) = 0;
    virtual double ReferenceLevel() = 0;
    // Ignored: the analyser's scale is fixed.
    virtual void SetScalePerDivision(double decibels);
    // 10 dB per division.
    virtual double ScalePerDivision();
    virtual void SetPreampEnabled(bool on) = 0;
    virtual bool PreampEnabled() = 0;
    virtual void SetAutoResolutionBandwidth() = 0;
    virtual void SetResolutionBandwidth(double hertz) = 0;
    virtual double ResolutionBandwidth() = 0;
    virtual void SetAutoVideoBandwidth() = 0;
    virtual void SetVideoBandwidth(double hertz) = 0;
    virtual double VideoBandwidth() = 0;
    // 0 switches averaging off.
    virtual void SetAveraging(std::int32_t count) = 0;
    virtual std::int32_t Averaging() = 0;
    virtual void SetAutoSweepTime() = 0;
    virtual void SetSweepTime(double time) = 0;
    virtual double SweepTime() = 0;
    virtual void SetAmplitudeUnit(std::int32_t unit) = 0;
    virtual std::int32_t AmplitudeUnit() = 0;
    // False selects single sweep.
    virtual void SetContinuousSweep(bool on) = 0;
    virtual bool ContinuousSweep() = 0;
    // Ignored: the analyser has no signal tracking.
    virtual void SetMarkerTracking(std::int32_t marker, bool on);
    // False.
    virtual bool MarkerTracking(std::int32_t marker);
    // The values one sweep's trace holds.
    virtual std::int32_t TracePoints() = 0;
    // Starts the acquisition of one trace in segments (0 is taken as 1).
    virtual void AcquireTrace(std::int32_t trace, std::uint64_t segments) = 0;
    // No capture: an empty image.
    virtual std::string CaptureScreen();
    // Ignored: the analyser has no peak search.
    virtual void MarkerToPeak(std::int32_t marker);
    // Ignored: the analyser has no reference input to choose.
    virtual void SetExternalReference(bool external);
    // False.
    virtual bool ExternalReference();
};

} // namespace Tolvex
