#include "drivers/registry/DvmInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaDvmBase>& DvmCategory::Drivers()
{
    // One row per model string: DriverRow<VisaDvmBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaDvmBase> table{};
    return table;
}

DvmInstrument::DvmInstrument() : CategoryManager(DvmCategory::Drivers()) {}

DvmInstrument::~DvmInstrument() = default;

} // namespace Tolvex
