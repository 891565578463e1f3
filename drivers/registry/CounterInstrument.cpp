#include "drivers/registry/CounterInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaCounterBase>& CounterCategory::Drivers()
{
    // One row per model string: DriverRow<VisaCounterBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaCounterBase> table{};
    return table;
}

CounterInstrument::CounterInstrument() : CategoryManager(CounterCategory::Drivers()) {}

CounterInstrument::~CounterInstrument() = default;

} // namespace Tolvex
