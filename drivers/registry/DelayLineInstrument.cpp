#include "drivers/registry/DelayLineInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaDelayLineBase>& DelayLineCategory::Drivers()
{
    // One row per model string: DriverRow<VisaDelayLineBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaDelayLineBase> table{};
    return table;
}

DelayLineInstrument::DelayLineInstrument() : CategoryManager(DelayLineCategory::Drivers()) {}

DelayLineInstrument::~DelayLineInstrument() = default;

} // namespace Tolvex
