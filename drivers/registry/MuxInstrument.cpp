/*
 * Maps the one model string "EX7204L" to Ex7204 and gives the table to the shared manager base,
 * which registers it after a scan.
 */
#include "drivers/registry/MuxInstrument.h"

#include "drivers/measurement/mux/Ex7204.h"

namespace Tolvex {

const DriverTable<VisaMuxBase>& MuxCategory::Drivers()
{
    using Row = DriverRow<VisaMuxBase>;
    static const DriverTable<VisaMuxBase> table{
        Row::Of<Ex7204>("EX7204L"),
    };
    return table;
}

MuxInstrument::MuxInstrument() : CategoryManager(MuxCategory::Drivers()) {}

MuxInstrument::~MuxInstrument() = default;

} // namespace Tolvex
