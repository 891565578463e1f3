#include "drivers/registry/AttenuatorInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaAttenuatorBase>& AttenuatorCategory::Drivers()
{
    // One row per model string: DriverRow<VisaAttenuatorBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaAttenuatorBase> table{};
    return table;
}

AttenuatorInstrument::AttenuatorInstrument() : CategoryManager(AttenuatorCategory::Drivers()) {}

AttenuatorInstrument::~AttenuatorInstrument() = default;

} // namespace Tolvex
