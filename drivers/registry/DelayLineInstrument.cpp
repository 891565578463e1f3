/*
 * Maps three delay line model strings to three driver classes for the shared manager base.
 */
#include "drivers/registry/DelayLineInstrument.h"

#include "drivers/measurement/delayline/Cpdl100.h"
#include "drivers/measurement/delayline/Pdl10.h"
#include "drivers/measurement/delayline/Pdl100.h"

namespace Tolvex {

const DriverTable<VisaDelayLineBase>& DelayLineCategory::Drivers()
{
    using Row = DriverRow<VisaDelayLineBase>;
    // The space in "PDL 10A" is part of the key. A "CPDL-100A" record also contains "PDL-100A",
    // but the exact lookup still creates Cpdl100.
    static const DriverTable<VisaDelayLineBase> table{
        Row::Of<Pdl10>("PDL 10A"),
        Row::Of<Cpdl100>("CPDL-100A"),
        Row::Of<Pdl100>("PDL-100A"),
    };
    return table;
}

DelayLineInstrument::DelayLineInstrument() : CategoryManager(DelayLineCategory::Drivers()) {}

DelayLineInstrument::~DelayLineInstrument() = default;

} // namespace Tolvex
