#include "drivers/registry/SpectrumInstrument.h"

// The drivers the table names.

namespace Tolvex {

const DriverTable<VisaSpectrumBase>& SpectrumCategory::Drivers()
{
    // One row per model string: DriverRow<VisaSpectrumBase>::Of<DriverClass>("MODEL").
    static const DriverTable<VisaSpectrumBase> table{};
    return table;
}

SpectrumInstrument::SpectrumInstrument() : CategoryManager(SpectrumCategory::Drivers()) {}

SpectrumInstrument::~SpectrumInstrument() = default;

} // namespace Tolvex
