// Tolvex::Pdl100: the "PDL-100A" delay line, 10 ns unless the model suffix
// names its range ("-5NS"); the half-step mode halves the range and the
// 0.5 ps step. Opening reads the range from the suffix and the mode from the
// instrument.
#pragma once

#include "drivers/measurement/delayline/ColbyPdl.h"

namespace Tolvex {

class Pdl100 : public ColbyPdl {
public:
    Pdl100() = default;
    ~Pdl100() override;

    void Open() override;
    // Written at once, on the caller's thread.
    void SetStepMode(bool halfStep) override;
    bool StepMode() override;
    double Resolution() override;
    double MaximumDelay() override;

private:
    bool stepMode_ = false;
    double range_ = 1e-8; // without the offset, full-step mode
};

} // namespace Tolvex
