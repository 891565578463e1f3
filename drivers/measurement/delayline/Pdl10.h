// Tolvex::Pdl10: the "PDL 10A" delay line, 625 ps in steps of 0.5 ps, or
// 312.5 ps in steps of 0.25 ps in its half-step mode. Opening sets the full
// range ("MODE 625PS").
#pragma once

#include "drivers/measurement/delayline/ColbyPdl.h"

namespace Tolvex {

class Pdl10 : public ColbyPdl {
public:
    Pdl10() = default;
    ~Pdl10() override;

    void Open() override;
    // Written at once, on the caller's thread.
    void SetStepMode(bool halfStep) override;
    bool StepMode() override;
    double Resolution() override;
    double MaximumDelay() override;

private:
    bool stepMode_ = false;
};

} // namespace Tolvex
