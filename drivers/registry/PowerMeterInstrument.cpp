/*
 * Maps three power meter model strings to AgilentU2000 for the shared manager base.
 */
#include "drivers/registry/PowerMeterInstrument.h"

#include "drivers/measurement/powermeter/AgilentU2000.h"

namespace Tolvex {

const DriverTable<VisaPowerMeterBase>& PowerMeterCategory::Drivers()
{
    using Row = DriverRow<VisaPowerMeterBase>;
    // The suffix letters count: a "U2001A" record contains none of these strings, so the narrowing
    // after a scan drops it.
    static const DriverTable<VisaPowerMeterBase> table{
        Row::Of<AgilentU2000>("U2004A"),
        Row::Of<AgilentU2000>("U2001H"),
        Row::Of<AgilentU2000>("U2049XA"),
    };
    return table;
}

PowerMeterInstrument::PowerMeterInstrument() : CategoryManager(PowerMeterCategory::Drivers()) {}

PowerMeterInstrument::~PowerMeterInstrument() = default;

} // namespace Tolvex
