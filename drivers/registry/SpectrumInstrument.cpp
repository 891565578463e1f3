/*
 * Maps spectrum analyser model strings to driver classes for the shared manager base. E440x has no
 * include of its own: its declaration arrives through one of the headers below.
 */
#include "drivers/registry/SpectrumInstrument.h"

#include "drivers/measurement/spectrum/E444x.h"
#include "drivers/measurement/spectrum/HP8560.h"
#include "drivers/measurement/spectrum/HP9010.h"
#include "drivers/measurement/spectrum/HP9320.h"

namespace Tolvex {

const DriverTable<VisaSpectrumBase>& SpectrumCategory::Drivers()
{
    using Row = DriverRow<VisaSpectrumBase>;
    // "HP8562E" carries its prefix, so a record whose model text is just "8562E" does not contain
    // it and is dropped after the scan.
    static const DriverTable<VisaSpectrumBase> table{
        Row::Of<HP9320>("N9320B"),
        Row::Of<HP9010>("N9010A"),
        Row::Of<HP8560>("HP8562E"),
        Row::Of<E444x>("E4440A"),
        Row::Of<E444x>("E4443A"),
        Row::Of<E444x>("E4445A"),
        Row::Of<E444x>("E4447A"),
        Row::Of<E444x>("E4448A"),
        Row::Of<E440x>("E4401B"),
        Row::Of<E440x>("E4402B"),
        Row::Of<E440x>("E4404B"),
        Row::Of<E440x>("E4405B"),
        Row::Of<E440x>("E4407B"),
    };
    return table;
}

SpectrumInstrument::SpectrumInstrument() : CategoryManager(SpectrumCategory::Drivers()) {}

SpectrumInstrument::~SpectrumInstrument() = default;

} // namespace Tolvex
