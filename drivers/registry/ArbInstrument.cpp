#include "drivers/registry/ArbInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaArbBase>& ArbCategory::Drivers()
{
    // One row per model string: DriverRow<VisaArbBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaArbBase> table{};
    return table;
}

ArbInstrument::ArbInstrument() : CategoryManager(ArbCategory::Drivers()) {}

ArbInstrument::~ArbInstrument() = default;

} // namespace Tolvex
