/*
 * Remembers the step mode last set, so range and step are answered without asking the instrument.
 */
#include "drivers/measurement/delayline/Pdl10.h"

namespace Tolvex {

Pdl10::~Pdl10()
{
    BeginDestruction();
    StopSupportThread();
}

void Pdl10::Open()
{
    VisaScpi::Open();
    // Brings the unit and stepMode_ into agreement, whatever mode the unit was in.
    SetStepMode(false);
}

void Pdl10::SetStepMode(bool halfStep)
{
    stepMode_ = halfStep;
    Write(StepModeCommand(halfStep));
}

bool Pdl10::StepMode()
{
    return stepMode_;
}

double Pdl10::Resolution()
{
    return StepModeResolution(stepMode_);
}

double Pdl10::MaximumDelay()
{
    return (stepMode_ ? 3.125e-10 : 6.25e-10) + Offset();
}

} // namespace Tolvex
