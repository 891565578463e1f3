/*
 * Maps each waveform generator model string to the driver class created for it and hands the table
 * to the shared manager base, which fills its factory from the rows once a scan completes. The
 * ESG, SML and SMA strings name low-frequency classes here; RfArbInstrument.cpp maps several of
 * the same strings to RF classes for its own manager.
 */
#include "drivers/registry/ArbInstrument.h"

#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "drivers/sources/waveform/DS360.h"
#include "drivers/sources/waveform/Hp33120.h"
#include "drivers/sources/waveform/RigolDG1022.h"
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "drivers/sources/waveform/Sdg5000.h"

namespace Tolvex {

const DriverTable<VisaArbBase>& ArbCategory::Drivers()
{
    using Row = DriverRow<VisaArbBase>;
    // Built no later than the manager's constructor, thus before Instance() registers the exit
    // handler, so the table is destroyed after the manager that refers to it. A repeated string
    // would lose its second row at registration.
    static const DriverTable<VisaArbBase> table{
        Row::Of<Hp33120>("33120A"),
        Row::Of<Hp33220>("33220A"),
        Row::Of<RigolDG1022>("DG1022"),
        Row::Of<RigolDG9xx>("DG800"),
        Row::Of<RigolDG9xx>("DG812"),
        Row::Of<RigolDG9xx>("DG822"),
        Row::Of<RigolDG9xx>("DG832"),
        Row::Of<RigolDG9xx>("DG900"),
        Row::Of<RigolDG9xx>("DG952"),
        Row::Of<RigolDG9xx>("DG972"),
        Row::Of<RigolDG9xx>("DG992"),
        Row::Of<Sdg5000>("SDG5082"),
        Row::Of<Sdg5000>("SDG5122"),
        Row::Of<Sdg5000>("SDG5162"),
        Row::Of<Sdg5000>("SDG2042X"),
        Row::Of<Sdg5000>("SDG2082X"),
        Row::Of<Sdg5000>("SDG2122X"),
        Row::Of<HpESG1000A_LF>("ESG-2000B"),
        Row::Of<HpESG1000A_LF>("ESG-4000A"),
        Row::Of<HpESG1000A_LF>("ESG-4420B"),
        Row::Of<HpESG1000A_LF>("ESG-E4433B"),
        Row::Of<HpESG1000A_LF>("ESG-D4000B"),
        Row::Of<RsSml_LF>("SML01"),
        Row::Of<RsSml_LF>("SML02"),
        Row::Of<RsSml_LF>("SML03"),
        Row::Of<RsSml_LF>("SMA100A"),
        Row::Of<RsSml_LF>("SMA100B"),
        Row::Of<DS360>("DS360"),
    };
    return table;
}

ArbInstrument::ArbInstrument() : CategoryManager(ArbCategory::Drivers()) {}

ArbInstrument::~ArbInstrument() = default;

} // namespace Tolvex
