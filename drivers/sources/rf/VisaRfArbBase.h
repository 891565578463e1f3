// Tolvex::VisaRfArbBase: what a caller can ask of any RF signal generator,
// whatever its command set: CW frequency, output level and its unit, phase,
// RF output, the signal shape of an auxiliary output, modulation, reference
// oscillator, channel and screen image. Each driver is a VisaScpi that knows
// one family's commands. The low-frequency generators inside the same
// instruments are VisaArbBase drivers, not served here.
//
// Shared meanings:
// - Channel: a zero-based index. A single-channel driver reports one channel
//   and index 0 and ignores SetChannel; with two outputs, index 0 is the RF
//   output and every other index the second one.
// - Level unit (LevelUnitCode): kept by the driver in memory, so SetLevelUnit
//   sends nothing and shapes the following SetLevel and Level. A driver that
//   sends a voltage in its instrument's one voltage form uses it for both
//   voltage codes; the two differ only where a driver computes a voltage
//   from a power.
// - Output type: the signal shape of an auxiliary output, named by the
//   driver; a driver without one keeps the behaviour here.
// - External reference: true takes the reference oscillator from the
//   external input, false uses the internal one.
// - Frequency in hertz, phase in degrees, level in the current level unit.
// - Screen image: the bytes of an image file in the instrument's own format;
//   empty when the driver has no capture.
//
// No operation throws. While the session is closed setters send nothing and
// getters read an empty answer: 0, 0.0, false, or what they give for an
// answer they do not recognise. Getters are not const: they ask the
// instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class VisaRfArbBase : public VisaScpi {
public:
    enum LevelUnitCode : std::int32_t {
        LevelVpp = 0,  // a voltage level (peak to peak where a driver converts from a power)
        LevelVrms = 1, // a voltage level (RMS where a driver converts from a power)
        LevelDbm = 2,  // a power level in dBm
    };

    ~VisaRfArbBase() override;

    virtual std::int32_t ChannelCount() = 0;
    // No capture: an empty image.
    virtual std::string CaptureScreen();
    virtual void SetChannel(std::int32_t index) = 0;
    virtual std::int32_t Channel() = 0;
    virtual void SetFrequency(double hertz) = 0;
    virtual double Frequency() = 0;
    // In the current level unit.
    virtual void SetLevel(double value) = 0;
    virtual double Level() = 0;
    virtual void SetPhase(double degrees) = 0;
    virtual double Phase() = 0;
    // LevelUnitCode.
    virtual void SetLevelUnit(std::int32_t unit) = 0;
    virtual std::int32_t LevelUnit() = 0;
    virtual void SetOutputEnabled(bool on) = 0;
    virtual bool OutputEnabled() = 0;
    // Ignored: the generator has no auxiliary output.
    virtual void SetOutputType(std::uint32_t type);
    // 0.
    virtual std::uint32_t OutputType();
    virtual void SetModulationEnabled(bool on) = 0;
    virtual bool ModulationEnabled() = 0;
    virtual void SetExternalReference(bool external) = 0;
    virtual bool ExternalReference() = 0;
};

} // namespace Tolvex
