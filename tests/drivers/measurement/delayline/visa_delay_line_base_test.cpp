// What a delay-line driver must supply.
#include "drivers/measurement/delayline/VisaDelayLineBase.h"

#include <string>
#include <type_traits>

namespace {

// The delay-line operations, without the error query.
class WithoutErrorQuery : public Tolvex::VisaDelayLineBase {
public:
    void StartCalibration() override {}
    void StartSelfTest() override {}
    void SetStepMode(bool) override {}
    bool StepMode() override { return false; }
    double SetDelay(double delay, bool) override { return delay; }
    double Delay() override { return 0.0; }
    void SetOffset(double) override {}
    double Offset() override { return 0.0; }
    double Resolution() override { return 0.0; }
    double MinimumDelay() override { return 0.0; }
    double MaximumDelay() override { return 0.0; }
};

class WithErrorQuery : public WithoutErrorQuery {
public:
    std::string SystemError() override { return std::string(); }
};

// Delay lines don't know "SYST:ERR?": a driver must ask its own error query.
static_assert(std::is_abstract<WithoutErrorQuery>::value, "SystemError must be a driver's own");
static_assert(!std::is_abstract<WithErrorQuery>::value, "the error query is all a driver adds to the operations");

} // namespace
