#include "drivers/registry/MuxInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaMuxBase>& MuxCategory::Drivers()
{
    // One row per model string: DriverRow<VisaMuxBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaMuxBase> table{};
    return table;
}

MuxInstrument::MuxInstrument() : CategoryManager(MuxCategory::Drivers()) {}

MuxInstrument::~MuxInstrument() = default;

} // namespace Tolvex
