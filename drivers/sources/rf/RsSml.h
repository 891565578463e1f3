// Tolvex::RsSml: the RF output of the SML03 signal generator. RsSma100B
// derives from it for the SMA100 models; the LF generator of both families is
// driven by RsSml_LF, a separate driver with its own session.
//
// One output and no screen capture. Frequencies and voltage levels go out in
// engineering form with nine significant digits ("1.23456789 GHz",
// "500.000000 mV"); a power level in dBm with nine digits, limited to
// [-135, 20]. Level reads the instrument's number back as it answers. A level
// unit outside 0..2 makes SetLevel send nothing and Level read 0 without a
// query. The reference oscillator and the burst state belong to the whole
// instrument.
#pragma once

#include "drivers/sources/rf/VisaRfArbBase.h"

#include <cstdint>

namespace Tolvex {

class RsSml : public VisaRfArbBase {
public:
    RsSml();
    ~RsSml() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetLevel(double value) override;
    double Level() override;
    // Addresses the phase of the selected channel's source (":SOUR:PHASe1"
    // for channel 0).
    void SetPhase(double degrees) override;
    double Phase() override;
    void SetLevelUnit(std::int32_t unit) override;
    std::int32_t LevelUnit() override;
    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
    void SetModulationEnabled(bool on) override;
    bool ModulationEnabled() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    virtual void SetBurstEnabled(bool on);
    virtual bool BurstEnabled();

private:
    std::int32_t levelUnit_ = LevelDbm;
};

} // namespace Tolvex
