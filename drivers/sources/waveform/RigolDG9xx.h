// Tolvex::RigolDG9xx: the two-channel function/arbitrary generators of the
// DG800 and DG900 series (DG812, DG822, DG832, DG952, DG972, DG992).
//
// The channel number travels inside the command header, right behind
// ":SOURce" or "OUTP"; the output load, the reference oscillator and burst
// mode carry none. Numbers other than the duty cycle go out in engineering
// exponent form with 8 significant digits ("1.2345000e3").
//
// The amplitude unit is the driver's, one per channel: the instrument is
// always spoken to in volts peak to peak, and the driver converts from and to
// the caller's unit into the load the instrument reports (high impedance
// counted as 200 ohm). A stored unit other than Vpp, Vrms and dBm has no
// conversion: SetAmplitude then sends nothing and Amplitude reads 0.
//
// Waveform indexes follow the instrument, not ArbWaveform, at 2 and 3:
// 0 SIN, 1 SQU, 2 RAMP, 3 TRAPEZIA, 4 PULS, 5 NOIS, 6 DC, 7 USER (also what
// an unknown shape reads as); an index above 7 sends nothing.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class RigolDG9xx : public VisaArbBase {
public:
    RigolDG9xx();
    ~RigolDG9xx() override;

    std::int32_t ChannelCount() override;
    // The PNG file of the screen; empty when the answer did not come whole
    // (CaptureAnswer).
    std::string CaptureScreen() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    // Clamped to 1 ... 100.
    void SetDutyCycle(double percent) override;
    double DutyCycle() override;
    void SetAmplitude(double value) override;
    double Amplitude() override;
    // Stored for the selected channel; nothing is sent.
    void SetAmplitudeUnit(std::int32_t unit) override;
    std::int32_t AmplitudeUnit() override;
    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
    void SetWaveform(std::uint32_t index) override;
    std::uint32_t Waveform() override;
    void SetOffset(double volts) override;
    double Offset() override;
    void SetPulseWidth(double seconds) override;
    double PulseWidth() override;
    void SetPhase(double degrees) override;
    double Phase() override;
    // Both channels' load: the instrument keeps one.
    void SetOutputLoad(bool highImpedance) override;
    bool OutputLoad() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    // Burst mode, for both channels.
    void SetBurstEnabled(bool on);
    bool BurstEnabled();
    // The sync output of the selected channel.
    void SetSyncOutputEnabled(bool on);
    bool SyncOutputEnabled();

private:
    // ":SOURce<n>" for the selected channel.
    std::string Source() const;
    // "OUTP<n>" for the selected channel.
    std::string Output() const;
    // The load the amplitude conversions use, asked of the instrument.
    double ConversionLoad();

    std::uint32_t channel_ = 0;
    std::int32_t units_[2] = {Vpp, Vpp};
};

} // namespace Tolvex
