// The simulated instruments the RF generator drivers and the drivers of
// their LF generators open on: the two drivers of one instrument open on the
// same one.
#pragma once

#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSma100B_LF.h"
#include "drivers/sources/rf/RsSml.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "tests/support/DriverFixture.h"

namespace RfTest {

inline TestSupport::SimulatedInstrument Esg()
{
    return {TestSupport::Bus::Gpib, "ACME,ESG-4000A,US40000001,B.03.86"};
}

inline TestSupport::SimulatedInstrument Sml()
{
    return {TestSupport::Bus::Gpib, "ACME,SML03,100001,2.10"};
}

inline TestSupport::SimulatedInstrument Sma()
{
    return {TestSupport::Bus::Tcpip, "ACME,SMA100B,101234,4.70.026"};
}

} // namespace RfTest

template <>
struct TestSupport::InstrumentOf<Tolvex::HpESG1000A> {
    static SimulatedInstrument Get() { return RfTest::Esg(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::HpESG1000A_LF> {
    static SimulatedInstrument Get() { return RfTest::Esg(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSml> {
    static SimulatedInstrument Get() { return RfTest::Sml(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSml_LF> {
    static SimulatedInstrument Get() { return RfTest::Sml(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSma100B> {
    static SimulatedInstrument Get() { return RfTest::Sma(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSma100B_LF> {
    static SimulatedInstrument Get() { return RfTest::Sma(); }
};
