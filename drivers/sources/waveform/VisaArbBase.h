// Tolvex::VisaArbBase: what a caller can ask of any function or arbitrary
// waveform generator (and of the low-frequency generator inside some RF
// generators), whatever its command set. Each driver is a VisaScpi that
// knows one family's commands and supplies the pure operations; the others
// have behaviours here that fit an instrument without the feature.
//
// Shared meanings:
// - Channel: a zero-based index; the instrument's channel number is the
//   index plus one. A single-channel driver reports one channel and index 0
//   and ignores SetChannel; a two-channel driver selects the second channel
//   for every index but 0. Channel-specific calls address the selected one.
// - Output load: true is high impedance (open), false 50 ohm.
// - External reference: true takes the reference oscillator from the
//   external input, false uses the internal one.
// - Frequency in hertz, offset in volts, amplitude in the unit AmplitudeUnit
//   reports, duty cycle in percent of the period, pulse width in seconds,
//   phase in degrees.
// - Screen image: the bytes of an image file in the instrument's own format;
//   empty when the driver has no capture.
//
// No operation throws. While the session is closed setters send nothing and
// getters read an empty answer: 0, false, or what they give for an answer
// they do not recognise. Getters are not const: they ask the instrument.
#pragma once

#include "drivers/sources/waveform/AmplitudeValue.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <string>

namespace Tolvex {

// The waveform index of SetWaveform and Waveform.
enum ArbWaveform : std::uint32_t {
    Sine = 0,
    Square = 1,
    Triangle = 2,
    Ramp = 3,
    Pulse = 4,
    Noise = 5,
    Dc = 6,        // a DC level
    Arbitrary = 7, // a user waveform; also what most drivers read back for a shape they don't know
};

class VisaArbBase : public VisaScpi {
public:
    ~VisaArbBase() override;

    virtual std::int32_t ChannelCount() = 0;
    // No capture: an empty image.
    virtual std::string CaptureScreen();
    virtual void SetChannel(std::int32_t index) = 0;
    virtual std::int32_t Channel() = 0;
    virtual void SetFrequency(double hertz) = 0;
    virtual double Frequency() = 0;
    // Ignored: the generator has no duty-cycle setting.
    virtual void SetDutyCycle(double percent);
    // 50.0: a square wave without a duty-cycle setting is symmetric.
    virtual double DutyCycle();
    // In the current amplitude unit.
    virtual void SetAmplitude(double value) = 0;
    virtual double Amplitude() = 0;
    // ArbAmplitudeUnit.
    virtual void SetAmplitudeUnit(std::int32_t unit) = 0;
    virtual std::int32_t AmplitudeUnit() = 0;
    virtual void SetOutputEnabled(bool on) = 0;
    virtual bool OutputEnabled() = 0;
    // ArbWaveform.
    virtual void SetWaveform(std::uint32_t index) = 0;
    virtual std::uint32_t Waveform() = 0;
    virtual void SetOffset(double volts) = 0;
    virtual double Offset() = 0;
    virtual void SetPulseWidth(double seconds) = 0;
    virtual double PulseWidth() = 0;
    // Ignored: the generator has no phase setting.
    virtual void SetPhase(double degrees);
    // 0.0.
    virtual double Phase();
    virtual void SetOutputLoad(bool highImpedance) = 0;
    virtual bool OutputLoad() = 0;
    // A switch no generator gives a command to: ignored, and reads true.
    // A driver that overrides it makes the setter ignore the value and the
    // getter read false.
    virtual void SetSpareOption(bool on);
    virtual bool SpareOption();
    virtual void SetExternalReference(bool external) = 0;
    virtual bool ExternalReference() = 0;
};

} // namespace Tolvex
