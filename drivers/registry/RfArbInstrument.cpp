/*
 * Maps signal generator model strings to the classes that drive their RF output, for the shared
 * manager base. The strings also appear in ArbInstrument.cpp with other classes; each manager has
 * its own factory, so the two registrations do not collide.
 */
#include "drivers/registry/RfArbInstrument.h"

#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSml.h"

namespace Tolvex {

const DriverTable<VisaRfArbBase>& RfArbCategory::Drivers()
{
    using Row = DriverRow<VisaRfArbBase>;
    static const DriverTable<VisaRfArbBase> table{
        Row::Of<HpESG1000A>("ESG-4000A"),
        Row::Of<HpESG1000A>("ESG-4420B"),
        Row::Of<HpESG1000A>("ESG-2000B"),
        Row::Of<HpESG1000A>("ESG-E4433B"),
        Row::Of<HpESG1000A>("ESG-D4000B"),
        Row::Of<RsSml>("SML03"),
        Row::Of<RsSma100B>("SMA100A"),
        Row::Of<RsSma100B>("SMA100B"),
    };
    return table;
}

RfArbInstrument::RfArbInstrument() : CategoryManager(RfArbCategory::Drivers()) {}

RfArbInstrument::~RfArbInstrument() = default;

} // namespace Tolvex
