#include "drivers/measurement/delayline/Cpdl100.h"

#include "foundation/text/StringUtils.h"

namespace Tolvex {

Cpdl100::~Cpdl100()
{
    BeginDestruction();
    StopSupportThread();
}

void Cpdl100::Open()
{
    VisaScpi::Open();
    // Range and step come as a pair ("-15.5NS-500PS"), each with its dash;
    // one alone changes nothing.
    std::string suffix = ToUpper(SelectedResource().modelSuffix);
    const double range = TakeDuration(suffix);
    if (range >= 0)
        return;
    const double step = TakeDuration(suffix);
    if (step >= 0)
        return;
    resolution_ = -step;
    range_ = -range;
}

double Cpdl100::Resolution()
{
    return resolution_;
}

double Cpdl100::MaximumDelay()
{
    return range_ + Offset();
}

} // namespace Tolvex
