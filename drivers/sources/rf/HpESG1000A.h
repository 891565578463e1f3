// Tolvex::HpESG1000A: the RF output of the ESG signal generators
// ("ESG-2000B", "ESG-4000A", "ESG-4420B", "ESG-E4433B", "ESG-D4000B"). Their
// LF generator is driven by HpESG1000A_LF, a separate driver with its own
// session.
//
// One output and no screen capture. The level unit lives here: a voltage
// level (units 0 and 1) goes out in millivolts, a power level (unit 2) in dBm
// limited to [-135, 20]. Level reads the instrument's number back as it
// answers, in whatever unit the instrument is set to. A unit outside 0..2
// makes SetLevel send nothing and Level read 0 without a query.
#pragma once

#include "drivers/sources/rf/VisaRfArbBase.h"

#include <cstdint>

namespace Tolvex {

class HpESG1000A : public VisaRfArbBase {
public:
    HpESG1000A();
    ~HpESG1000A() override;

    std::int32_t ChannelCount() override;
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetLevel(double value) override;
    double Level() override;
    void SetPhase(double degrees) override;
    double Phase() override;
    void SetLevelUnit(std::int32_t unit) override;
    std::int32_t LevelUnit() override;
    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
    void SetModulationEnabled(bool on) override;
    bool ModulationEnabled() override;
    // The generator takes no reference command: ignored, and reads false.
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    virtual void SetBurstEnabled(bool on);
    virtual bool BurstEnabled();

private:
    std::int32_t levelUnit_ = LevelDbm;
};

} // namespace Tolvex
