// Tolvex::RsSml_LF: the LF generator of the SML and SMA100 signal generators
// (their second source, the ":SOUR2" and ":OUTP2" commands), served as a
// waveform generator beside the RF driver, with a session of its own.
//
// One channel, a sine only, no screen capture. The frequency goes out in
// engineering form, limited to [0.1, 1000000] Hz. The amplitude goes out and
// comes back in volts peak to peak, converted from and to the amplitude unit
// kept here, with dBm computed into 200 ohm for a high-impedance load and
// into 50 ohm otherwise; the load setting is never sent. An amplitude unit
// outside 0..2 makes SetAmplitude send nothing and Amplitude read 0 without a
// query.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>

namespace Tolvex {

class RsSml_LF : public VisaArbBase {
public:
    RsSml_LF();
    ~RsSml_LF() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetAmplitude(double value) override;
    // Minus infinity in dBm for a zero (or missing) voltage.
    double Amplitude() override;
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
    void SetOutputLoad(bool highImpedance) override;
    bool OutputLoad() override;
    void SetSpareOption(bool on) override;
    bool SpareOption() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

private:
    bool HasAmplitudeUnit() const;
    // The resistance the dBm forms of the amplitude are computed into.
    double Load() const;

    std::int32_t amplitudeUnit_ = Vpp;
    bool highImpedanceLoad_ = false;
};

} // namespace Tolvex
