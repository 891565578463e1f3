#include "drivers/registry/PowerMeterInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaPowerMeterBase>& PowerMeterCategory::Drivers()
{
    // One row per model string: DriverRow<VisaPowerMeterBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaPowerMeterBase> table{};
    return table;
}

PowerMeterInstrument::PowerMeterInstrument() : CategoryManager(PowerMeterCategory::Drivers()) {}

PowerMeterInstrument::~PowerMeterInstrument() = default;

} // namespace Tolvex
