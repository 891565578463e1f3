/*
 * Supplies the one-row table that maps "DAT64L" to Dat64 and passes it to the shared manager base,
 * which registers it after a scan.
 */
#include "drivers/registry/AttenuatorInstrument.h"

#include "drivers/measurement/attenuator/Dat64.h"

namespace Tolvex {

const DriverTable<VisaAttenuatorBase>& AttenuatorCategory::Drivers()
{
    using Row = DriverRow<VisaAttenuatorBase>;
    static const DriverTable<VisaAttenuatorBase> table{
        Row::Of<Dat64>("DAT64L"),
    };
    return table;
}

AttenuatorInstrument::AttenuatorInstrument() : CategoryManager(AttenuatorCategory::Drivers()) {}

AttenuatorInstrument::~AttenuatorInstrument() = default;

} // namespace Tolvex
