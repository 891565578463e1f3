// Tolvex::Cpdl100: the "CPDL-100A" delay line, 15.5 ns in steps of 0.5 ns
// unless the model suffix names both ("-15.5NS-500PS"). No step mode.
#pragma once

#include "drivers/measurement/delayline/ColbyPdl.h"

namespace Tolvex {

class Cpdl100 : public ColbyPdl {
public:
    Cpdl100() = default;
    ~Cpdl100() override;

    void Open() override;
    double Resolution() override;
    double MaximumDelay() override;

private:
    double resolution_ = 5e-10;
    double range_ = 1.55e-8; // without the offset
};

} // namespace Tolvex
