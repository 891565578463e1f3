// Rules every RF generator driver keeps, whatever its command set: the level
// unit and the channel live in the driver, a unit outside 0..2 reaches no
// instrument, a switch reads on from "1" or "ON" in any case and from no
// other answer, and a closed session sends nothing and reads 0 or false.
#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSml.h"
#include "drivers/sources/rf/VisaRfArbBase.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tolvex::VisaRfArbBase;

// The queries of each driver's switches on its first channel.
template <class Driver>
struct SwitchQueries;

// The primary template is only declared, so a driver added to RfDrivers without a specialization
// here stops the build instead of running with wrong queries.
template <>
struct SwitchQueries<Tolvex::HpESG1000A> {
    static constexpr const char* output = ":OUTP:STAT?";
    static constexpr const char* modulation = ":OUTP:MOD?";
    static constexpr const char* burst = ":BURS:STAT?";
};

template <>
struct SwitchQueries<Tolvex::RsSml> {
    static constexpr const char* output = ":OUTPut1:STATe?";
    static constexpr const char* modulation = ":OUTP:MOD?";
    static constexpr const char* burst = ":BURS:STAT?";
};

// Inherits the strings of RsSml, so a change to those queries changes what is expected of both
// drivers.
template <>
struct SwitchQueries<Tolvex::RsSma100B> : SwitchQueries<Tolvex::RsSml> {};

template <class Driver>
class RfGenerators : public TestSupport::DriverFixture<Driver> {};

using RfDrivers = ::testing::Types<Tolvex::HpESG1000A, Tolvex::RsSml, Tolvex::RsSma100B>;
TYPED_TEST_SUITE(RfGenerators, RfDrivers);

// The rows list no answers and no lines, so the values can come only from the driver's own state.
TYPED_TEST(RfGenerators, LevelUnitAndChannelLiveInTheDriver)
{
    this->RunGetters({
        {"a new driver sets dBm", {}, [](VisaRfArbBase& d) { return d.LevelUnit(); }, {}, 2},
        {"the unit set", {}, [](VisaRfArbBase& d) { d.SetLevelUnit(1); return d.LevelUnit(); }, {}, 1},
        {"channel 0 as set", {},
         [](VisaRfArbBase& d) {
             // Channel 1 is selected but not read back, because that is no common rule: the ESG
             // driver ignores it and stays at 0. What must hold for all three is that channel 0
             // reads 0 afterwards.
             d.SetChannel(1);
             d.SetChannel(0);
             return d.Channel();
         },
         {}, 0},
    });
    // Repeated without a session, as neither value may depend on the instrument. Unit 0 differs
    // from the 2 of a new driver, so a lost setting would show.
    this->RunClosed({
        {"the unit set while closed", [](VisaRfArbBase& d) { d.SetLevelUnit(0); return d.LevelUnit(); }, 0},
        {"the channel set while closed", [](VisaRfArbBase& d) { d.SetChannel(0); return d.Channel(); }, 0},
    });
}

TYPED_TEST(RfGenerators, LevelUnitOutsideTheRangeReachesNoInstrument)
{
    // 3 and -1 lie just outside either end of the range, 100 well beyond it.
    for (const std::int32_t unit : {3, -1, 100}) {
        // The row names are the same in each pass, so the trace is what tells which unit failed.
        SCOPED_TRACE(unit);
        this->RunSetters({
            {"set", [unit](VisaRfArbBase& d) {
                 d.SetLevelUnit(unit);
                 d.SetLevel(1.0);
             },
             {}},
        });
        this->RunGetters({
            {"read", {}, [unit](VisaRfArbBase& d) {
                 d.SetLevelUnit(unit);
                 return d.Level();
             },
             {}, 0.0},
        });
    }
}

// Each switch meets every shared answer, with the query text taken from SwitchQueries for the
// driver under test.
TYPED_TEST(RfGenerators, SwitchesReadOnFromOneOrOnInAnyCase)
{
    using Queries = SwitchQueries<TypeParam>;
    this->RunGetters(RfTest::SwitchRows<TypeParam>("output", Queries::output,
                                                   [](VisaRfArbBase& d) { return d.OutputEnabled(); }));
    this->RunGetters(RfTest::SwitchRows<TypeParam>("modulation", Queries::modulation,
                                                   [](VisaRfArbBase& d) { return d.ModulationEnabled(); }));
    // This operation takes the driver's own type, where the two above go through VisaRfArbBase.
    this->RunGetters(
        RfTest::SwitchRows<TypeParam>("burst", Queries::burst, [](TypeParam& d) { return d.BurstEnabled(); }));
}

// Covers getters and setters alike; text reads empty and the output type 0.
TYPED_TEST(RfGenerators, ClosedSessionSendsNothing)
{
    this->RunClosed({
        {"frequency", [](VisaRfArbBase& d) { return d.Frequency(); }, 0.0},
        {"level", [](VisaRfArbBase& d) { return d.Level(); }, 0.0},
        {"phase", [](VisaRfArbBase& d) { return d.Phase(); }, 0.0},
        {"output", [](VisaRfArbBase& d) { return d.OutputEnabled(); }, false},
        {"modulation", [](VisaRfArbBase& d) { return d.ModulationEnabled(); }, false},
        {"reference", [](VisaRfArbBase& d) { return d.ExternalReference(); }, false},
        {"output type", [](VisaRfArbBase& d) { return d.OutputType(); }, 0u},
        {"capture", [](VisaRfArbBase& d) { return d.CaptureScreen(); }, ""},
        {"burst", [](TypeParam& d) { return d.BurstEnabled(); }, false},
        {"setters", [](TypeParam& d) {
             // The level is set in the new driver's unit, 2, so its silence is owed to the closed
             // session and not to a unit outside the range.
             d.SetFrequency(1e9);
             d.SetLevel(-10);
             d.SetPhase(90);
             d.SetOutputEnabled(true);
             d.SetOutputType(1);
             d.SetModulationEnabled(true);
             d.SetExternalReference(true);
             d.SetBurstEnabled(true);
         }},
    });
}

} // namespace
