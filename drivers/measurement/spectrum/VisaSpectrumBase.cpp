/*
 * Neutral defaults for the optional analyser features, which a driver overrides where its
 * instrument has them: the setters send nothing, the getters answer constants without a query.
 */
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"

namespace Tolvex {

VisaSpectrumBase::~VisaSpectrumBase() = default;

void VisaSpectrumBase::SetScalePerDivision(double)
{
}

double VisaSpectrumBase::ScalePerDivision()
{
    // Set values are not kept: after SetScalePerDivision(5.0) this still gives 10.0.
    return 10.0;
}

void VisaSpectrumBase::SetMarkerTracking(std::int32_t, bool)
{
}

bool VisaSpectrumBase::MarkerTracking(std::int32_t)
{
    return false;
}

std::string VisaSpectrumBase::CaptureScreen()
{
    return std::string();
}

void VisaSpectrumBase::MarkerToPeak(std::int32_t)
{
}

void VisaSpectrumBase::SetExternalReference(bool)
{
}

bool VisaSpectrumBase::ExternalReference()
{
    // Stays false even after SetExternalReference(true), which stores nothing.
    return false;
}

} // namespace Tolvex
