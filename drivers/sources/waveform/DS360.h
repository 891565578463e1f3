// Tolvex::DS360: the single-channel DS360 function generator, with its terse
// four-letter commands and numeric codes.
//
// Frequency, amplitude, offset, waveform (sine, square, noise), output state
// and output termination; everything else of the interface is a fixed value.
// Frequencies go out with up to 15 significant digits, so that what is set
// is what the caller asked for; other numbers with the stream's default 6.
//
// The amplitude unit is the driver's: it travels with every amplitude
// ("AMPL 1 VP", "AMPL?VP") and nothing is converted here. Any value is
// stored; every one but Vrms (1) and dBm (2) acts as Vpp.
//
// Waveforms: 1 is square, 5 noise, and every other index sine; read back,
// any answer but square or noise (an empty one included) is sine.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>

namespace Tolvex {

class DS360 : public VisaArbBase {
public:
    DS360();
    ~DS360() override;

    // One channel: SetChannel is ignored and Channel is 0.
    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetDutyCycle(double percent) override;
    // 100.0: the square wave has no duty-cycle setting.
    double DutyCycle() override;
    void SetAmplitude(double value) override;
    double Amplitude() override;
    // Stored as given; nothing is sent.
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
    // True selects the high-impedance termination, false 50 ohm.
    void SetOutputLoad(bool highImpedance) override;
    bool OutputLoad() override;
    void SetSpareOption(bool on) override;
    bool SpareOption() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    // No sync output and no burst mode: ignored, and read false.
    virtual void SetSyncOutputEnabled(bool on);
    virtual bool SyncOutputEnabled();
    virtual void SetBurstEnabled(bool on);
    virtual bool BurstEnabled();

private:
    std::int32_t unit_ = Vpp;
};

} // namespace Tolvex
