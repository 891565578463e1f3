#include "drivers/measurement/delayline/Pdl100.h"

#include "foundation/text/StringUtils.h"

namespace Tolvex {

Pdl100::~Pdl100()
{
    BeginDestruction();
    StopSupportThread();
}

void Pdl100::Open()
{
    VisaScpi::Open();
    // The identity's model is cut after "100A"; the rest, "-5NS" say, is the
    // suffix. Only a negative value is a range (the dash reads as a sign).
    std::string suffix = ToUpper(SelectedResource().modelSuffix);
    const double range = TakeDuration(suffix);
    if (range < 0)
        range_ = -range;
    stepMode_ = QueryValue("MODE?").find("312.5") != std::string::npos;
}

void Pdl100::SetStepMode(bool halfStep)
{
    stepMode_ = halfStep;
    Write(StepModeCommand(halfStep));
}

bool Pdl100::StepMode()
{
    return stepMode_;
}

double Pdl100::Resolution()
{
    return StepModeResolution(stepMode_);
}

double Pdl100::MaximumDelay()
{
    return (stepMode_ ? range_ * 0.5 : range_) + Offset();
}

} // namespace Tolvex
