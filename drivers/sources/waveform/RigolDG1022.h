// Tolvex::RigolDG1022: the two-channel DG1022 function/arbitrary generator.
//
// Its short headers address channel 1 when written bare and channel 2 when
// ":CH2" follows them ("FREQ:CH2 1000", "FREQ:CH2?"); the output load, the
// sync output and burst mode carry no suffix. Frequencies go out with up to
// 15 significant digits, so that what is set is what the caller asked for;
// other numbers with the stream's default 6.
//
// The amplitude unit is the instrument's setting: the driver sets and reads
// it there and passes amplitudes through unconverted.
//
// Waveforms: 0 SIN, 1 SQU, 3 RAMP, 4 PULS, 5 NOIS, 6 DC are sent; triangle
// (2), the user waveform (7) and anything above send nothing, the
// instrument having no command for them. Read back, "TRI" gives 2 and a
// pulse or user waveform 7.
//
// No pulse width, reference oscillator or screen capture: those are the
// interface's fixed values, and the spare option reads false.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class RigolDG1022 : public VisaArbBase {
public:
    RigolDG1022();
    ~RigolDG1022() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    // Clamped to 1 ... 100.
    void SetDutyCycle(double percent) override;
    double DutyCycle() override;
    // In the instrument's current unit.
    void SetAmplitude(double value) override;
    double Amplitude() override;
    // A unit other than Vpp, Vrms and dBm sends nothing.
    void SetAmplitudeUnit(std::int32_t unit) override;
    // dBm for an answer naming neither VPP nor VRMS.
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
    void SetSpareOption(bool on) override;
    bool SpareOption() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    // The sync output and burst mode, for both channels.
    void SetSyncOutputEnabled(bool on);
    bool SyncOutputEnabled();
    void SetBurstEnabled(bool on);
    bool BurstEnabled();

private:
    // The header with the selected channel's suffix.
    std::string Header(const char* header) const;

    std::uint32_t channel_ = 0;
};

} // namespace Tolvex
