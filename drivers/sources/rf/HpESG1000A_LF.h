// Tolvex::HpESG1000A_LF: the internal LF generator of the ESG signal
// generators (their ":LFO" commands), served as a waveform generator beside
// the RF driver HpESG1000A, with a session of its own.
//
// One channel, no screen capture, no offset, pulse width, load or reference
// commands. The amplitude goes out as a bare number limited to [0, 5] and is
// read back unconverted; the amplitude unit is not the driver's to choose and
// always reads Dbm. The frequency is limited to [0.1, 50000] Hz. The pulse
// waveform and any index the generator lacks go out as a sine.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <cstdint>

namespace Tolvex {

class HpESG1000A_LF : public VisaArbBase {
public:
    HpESG1000A_LF();
    ~HpESG1000A_LF() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetAmplitude(double value) override;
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

    virtual void SetBurstEnabled(bool on);
    virtual bool BurstEnabled();
};

} // namespace Tolvex
