/*
 * Supplies fallbacks for screen capture and auxiliary output type, which drivers override where
 * supported.
 */
#include "drivers/sources/rf/VisaRfArbBase.h"

namespace Tolvex {

VisaRfArbBase::~VisaRfArbBase() = default;

std::string VisaRfArbBase::CaptureScreen()
{
    return std::string();
}

void VisaRfArbBase::SetOutputType(std::uint32_t)
{
}

std::uint32_t VisaRfArbBase::OutputType()
{
    return 0;
}

} // namespace Tolvex
