#include "drivers/registry/DaqInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaDaqBase>& DaqCategory::Drivers()
{
    // One row per model string: DriverRow<VisaDaqBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaDaqBase> table{};
    return table;
}

DaqInstrument::DaqInstrument() : CategoryManager(DaqCategory::Drivers()) {}

DaqInstrument::~DaqInstrument() = default;

} // namespace Tolvex
