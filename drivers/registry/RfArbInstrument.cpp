#include "drivers/registry/RfArbInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaRfArbBase>& RfArbCategory::Drivers()
{
    // One row per model string: DriverRow<VisaRfArbBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaRfArbBase> table{};
    return table;
}

RfArbInstrument::RfArbInstrument() : CategoryManager(RfArbCategory::Drivers()) {}

RfArbInstrument::~RfArbInstrument() = default;

} // namespace Tolvex
