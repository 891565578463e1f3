/*
 * Maps "34970A" and "34972A" to the same class, Hp34970, and gives that table to the shared
 * manager base, which creates drivers from it.
 */
#include "drivers/registry/DaqInstrument.h"

#include "drivers/measurement/daq/Hp34970.h"

namespace Tolvex {

const DriverTable<VisaDaqBase>& DaqCategory::Drivers()
{
    using Row = DriverRow<VisaDaqBase>;
    static const DriverTable<VisaDaqBase> table{
        Row::Of<Hp34970>("34970A"),
        Row::Of<Hp34970>("34972A"),
    };
    return table;
}

DaqInstrument::DaqInstrument() : CategoryManager(DaqCategory::Drivers()) {}

DaqInstrument::~DaqInstrument() = default;

} // namespace Tolvex
