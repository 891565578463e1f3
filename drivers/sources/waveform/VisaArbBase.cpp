/*
 * Fallbacks for generators without a feature: the setters drop their value and the getters return
 * constants, with no exchange with the instrument.
 */
#include "drivers/sources/waveform/VisaArbBase.h"

namespace Tolvex {

VisaArbBase::~VisaArbBase() = default;

std::string VisaArbBase::CaptureScreen()
{
    return std::string();
}

void VisaArbBase::SetDutyCycle(double)
{
}

double VisaArbBase::DutyCycle()
{
    return 50.0;
}

void VisaArbBase::SetPhase(double)
{
}

double VisaArbBase::Phase()
{
    return 0.0;
}

void VisaArbBase::SetSpareOption(bool)
{
}

bool VisaArbBase::SpareOption()
{
    return true;
}

} // namespace Tolvex
