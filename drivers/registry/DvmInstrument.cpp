/*
 * Maps four multimeter model strings to two driver classes, "34401A" to Hp34401 and the three
 * 3446x and 34470A strings to Hp3446x, for the shared manager base.
 */
#include "drivers/registry/DvmInstrument.h"

#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/dmm/Hp3446x.h"

namespace Tolvex {

const DriverTable<VisaDvmBase>& DvmCategory::Drivers()
{
    using Row = DriverRow<VisaDvmBase>;
    static const DriverTable<VisaDvmBase> table{
        Row::Of<Hp34401>("34401A"),
        Row::Of<Hp3446x>("34461A"),
        Row::Of<Hp3446x>("34465A"),
        Row::Of<Hp3446x>("34470A"),
    };
    return table;
}

DvmInstrument::DvmInstrument() : CategoryManager(DvmCategory::Drivers()) {}

DvmInstrument::~DvmInstrument() = default;

} // namespace Tolvex
