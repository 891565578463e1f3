// Tolvex::Hp33120 and Tolvex::Hp33220: the single-channel 33120A and 33220A
// function generators. Both are stateless translators: every operation
// writes one command or sends one query, nothing is cached. The 33220A
// differs only in that its output can be switched and read; the 33120A has
// no output switch, so its output always reads on.
//
// Numbers go out at 8 significant digits in the stream's default notation
// (1234567.891 -> "1234567.9"). The amplitude is sent and read in whatever
// unit the instrument is set to ("VOLT:UNIT"); the instrument converts.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class Hp33120 : public VisaArbBase {
public:
    Hp33120() = default;
    ~Hp33120() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    // Clamped to 1 ... 100 percent.
    void SetDutyCycle(double percent) override;
    double DutyCycle() override;
    void SetAmplitude(double value) override;
    double Amplitude() override;
    // A unit outside ArbAmplitudeUnit sends nothing.
    void SetAmplitudeUnit(std::int32_t unit) override;
    // dBm for an answer that names neither VPP nor VRMS (a closed session too).
    std::int32_t AmplitudeUnit() override;
    // The 33120A has no output switch: ignored.
    void SetOutputEnabled(bool on) override;
    // Always on for the 33120A.
    bool OutputEnabled() override;
    // Pulse, arbitrary and any unknown index send nothing: the 33120A has
    // no pulse shape and its user waveforms are picked by name.
    void SetWaveform(std::uint32_t index) override;
    // Arbitrary for a shape it does not name (a user waveform).
    std::uint32_t Waveform() override;
    void SetOffset(double volts) override;
    double Offset() override;
    // No pulse width: ignored, reads 0.
    void SetPulseWidth(double seconds) override;
    double PulseWidth() override;
    void SetOutputLoad(bool highImpedance) override;
    bool OutputLoad() override;
    void SetSpareOption(bool on) override;
    bool SpareOption() override;
    // The reference is not switchable by command: ignored, reads internal.
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    virtual void SetSyncOutputEnabled(bool on);
    virtual bool SyncOutputEnabled();
    virtual void SetBurstEnabled(bool on);
    virtual bool BurstEnabled();

protected:
    // An on/off query, read by IsOnAnswer; a read that is not whole reads off.
    bool QuerySwitch(const std::string& query);
};

class Hp33220 : public Hp33120 {
public:
    Hp33220() = default;
    ~Hp33220() override;

    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
};

} // namespace Tolvex
