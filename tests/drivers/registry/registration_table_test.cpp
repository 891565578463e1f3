// The registration tables row by row: each row's model string, in order, and
// the driver class its instantiator creates, against a table of what each
// category must register. A new driver's rows are new lines in its
// manager's source and in the expected table here.
#include "drivers/measurement/attenuator/Dat64.h"
#include "drivers/measurement/counter/Hp53131.h"
#include "drivers/measurement/daq/Hp34970.h"
#include "drivers/measurement/delayline/Cpdl100.h"
#include "drivers/measurement/delayline/Pdl10.h"
#include "drivers/measurement/delayline/Pdl100.h"
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/dmm/Hp3446x.h"
#include "drivers/measurement/mux/Ex7204.h"
#include "drivers/measurement/powermeter/AgilentU2000.h"
#include "drivers/measurement/spectrum/E444x.h"
#include "drivers/measurement/spectrum/HP8560.h"
#include "drivers/measurement/spectrum/HP9010.h"
#include "drivers/measurement/spectrum/HP9320.h"
#include "drivers/registry/ArbInstrument.h"
#include "drivers/registry/AttenuatorInstrument.h"
#include "drivers/registry/CounterInstrument.h"
#include "drivers/registry/DaqInstrument.h"
#include "drivers/registry/DelayLineInstrument.h"
#include "drivers/registry/DvmInstrument.h"
#include "drivers/registry/MuxInstrument.h"
#include "drivers/registry/PowerMeterInstrument.h"
#include "drivers/registry/RfArbInstrument.h"
#include "drivers/registry/SpectrumInstrument.h"
#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSml.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "drivers/sources/waveform/DS360.h"
#include "drivers/sources/waveform/Hp33120.h"
#include "drivers/sources/waveform/RigolDG1022.h"
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "drivers/sources/waveform/Sdg5000.h"
#include "tests/drivers/registry/TestDrivers.h"
#include "tests/drivers/InterfaceBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace RegistryTest {
namespace {

struct ExpectedRow {
    std::string model;
    // A pointer keeps the struct assignable, which a reference member would not. It can't dangle,
    // since type_info objects live until the program ends.
    const std::type_info* driver;
};

// The class is given as a template argument and no driver is constructed, so building the expected
// table opens nothing.
template <class Driver>
ExpectedRow Expect(const char* model)
{
    return ExpectedRow{model, &typeid(Driver)};
}

// Each row in order: its string, the class it names, and that its
// instantiator creates exactly that class, closed and without records; no
// string twice.
template <class Interface>
void ExpectRows(const Tolvex::DriverTable<Interface>& table, const std::vector<ExpectedRow>& expected)
{
    // Ends this function before expected[i] could run past a shorter list. ASSERT returns only
    // from ExpectRows, so the caller still goes on to the next category.
    ASSERT_EQ(expected.size(), table.size()) << "rows";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        // Rows are counted from 1 in messages: a failure at i = 1 of the Arb table reads row 2
        // "33220A".
        SCOPED_TRACE("row " + std::to_string(i + 1) + " \"" + row.model + "\"");
        // Compared by position, so one row inserted in the middle makes every later row with a
        // different string fail as well. The first failure reported shows where the tables part.
        EXPECT_EQ(expected[i].model, row.model);
        // insert gives false when the string is already there. The set lives for one call, so a
        // model may stand in two categories, as ESG-4000A does, but not twice in one.
        EXPECT_TRUE(seen.insert(row.model).second) << "registered twice";
        ASSERT_NE(nullptr, row.driver);
        // This is the class the row declares; the check after createInstance is of the class it
        // really makes. Both are needed, since a row could state one and create another.
        EXPECT_STREQ(expected[i].driver->name(), row.driver->name());
        // The instantiator and the driver it creates are both new objects owned by the caller,
        // hence a unique_ptr for each.
        std::unique_ptr<typename Tolvex::DriverRow<Interface>::Instantiator> instantiator(row.newInstantiator());
        std::unique_ptr<Interface> driver(instantiator->createInstance());
        // Dereferencing gives the dynamic type; typeid of the pointer itself would only name the
        // Interface.
        EXPECT_STREQ(expected[i].driver->name(), typeid(*driver).name());
        // Creating a driver must neither open a session nor attach a record: those are left to the
        // manager and to Open().
        EXPECT_FALSE(driver->IsOpen());
        EXPECT_TRUE(driver->Resources().empty());
    }
}

// Drivers open sessions on the simulated VISA library.
using RegistrationTable = DriverInterfaceTest::InterfaceBench;

// Written out here apart from the tables: a row added, dropped, moved or
// naming another class fails. Exact class names, since several drivers
// derive from another one in the list (Hp33220 from Hp33120, E440x from
// E444x, RsSma100B from RsSml).
TEST_F(RegistrationTable, EachCategoryRegistersExactlyItsRows)
{
    {
        // Each category has its own block so that its trace ends with it. A failure then names one
        // category and the row inside it.
        SCOPED_TRACE("ArbInstrument");
        // Several strings may share a driver: the SDG2000 models are served by Sdg5000 along with
        // the SDG5000 ones, and seven DG8xx and DG9xx strings by RigolDG9xx.
        ExpectRows(Tolvex::ArbCategory::Drivers(), {
            Expect<Hp33120>("33120A"),
            Expect<Hp33220>("33220A"),
            Expect<RigolDG1022>("DG1022"),
            Expect<RigolDG9xx>("DG800"),
            Expect<RigolDG9xx>("DG812"),
            Expect<RigolDG9xx>("DG822"),
            Expect<RigolDG9xx>("DG832"),
            Expect<RigolDG9xx>("DG900"),
            Expect<RigolDG9xx>("DG952"),
            Expect<RigolDG9xx>("DG972"),
            Expect<RigolDG9xx>("DG992"),
            Expect<Sdg5000>("SDG5082"),
            Expect<Sdg5000>("SDG5122"),
            Expect<Sdg5000>("SDG5162"),
            Expect<Sdg5000>("SDG2042X"),
            Expect<Sdg5000>("SDG2082X"),
            Expect<Sdg5000>("SDG2122X"),
            Expect<HpESG1000A_LF>("ESG-2000B"),
            Expect<HpESG1000A_LF>("ESG-4000A"),
            Expect<HpESG1000A_LF>("ESG-4420B"),
            Expect<HpESG1000A_LF>("ESG-E4433B"),
            Expect<HpESG1000A_LF>("ESG-D4000B"),
            Expect<RsSml_LF>("SML01"),
            Expect<RsSml_LF>("SML02"),
            Expect<RsSml_LF>("SML03"),
            Expect<RsSml_LF>("SMA100A"),
            Expect<RsSml_LF>("SMA100B"),
            Expect<DS360>("DS360"),
        });
    }
    {
        SCOPED_TRACE("RfArbInstrument");
        // The ESG rows are in another order than in the Arb table: ESG-2000B comes third here and
        // first there. SML01 and SML02 have no RF row, so the RF manager doesn't list an SML01.
        ExpectRows(Tolvex::RfArbCategory::Drivers(), {
            Expect<HpESG1000A>("ESG-4000A"),
            Expect<HpESG1000A>("ESG-4420B"),
            Expect<HpESG1000A>("ESG-2000B"),
            Expect<HpESG1000A>("ESG-E4433B"),
            Expect<HpESG1000A>("ESG-D4000B"),
            Expect<RsSml>("SML03"),
            Expect<RsSma100B>("SMA100A"),
            Expect<RsSma100B>("SMA100B"),
        });
    }
    {
        SCOPED_TRACE("DvmInstrument");
        // 34401A has a driver of its own, while the other three models share Hp3446x.
        ExpectRows(Tolvex::DvmCategory::Drivers(), {
            Expect<Hp34401>("34401A"),
            Expect<Hp3446x>("34461A"),
            Expect<Hp3446x>("34465A"),
            Expect<Hp3446x>("34470A"),
        });
    }
    {
        SCOPED_TRACE("CounterInstrument");
        ExpectRows(Tolvex::CounterCategory::Drivers(), {
            Expect<Hp53131>("53131A"),
            Expect<Hp53131>("53132A"),
            Expect<Hp53131>("53210A"),
            Expect<Hp53131>("53220A"),
            Expect<Hp53131>("53230A"),
        });
    }
    {
        SCOPED_TRACE("AttenuatorInstrument");
        ExpectRows(Tolvex::AttenuatorCategory::Drivers(), {Expect<Dat64>("DAT64L")});
    }
    {
        SCOPED_TRACE("PowerMeterInstrument");
        ExpectRows(Tolvex::PowerMeterCategory::Drivers(), {
            Expect<AgilentU2000>("U2004A"),
            Expect<AgilentU2000>("U2001H"),
            Expect<AgilentU2000>("U2049XA"),
        });
    }
    {
        SCOPED_TRACE("DaqInstrument");
        ExpectRows(Tolvex::DaqCategory::Drivers(), {Expect<Hp34970>("34970A"), Expect<Hp34970>("34972A")});
    }
    {
        SCOPED_TRACE("SpectrumInstrument");
        // The E4401B to E4407B rows must name E440x. As it derives from E444x, a check that
        // accepted derived classes would not notice the two being mixed up.
        ExpectRows(Tolvex::SpectrumCategory::Drivers(), {
            Expect<HP9320>("N9320B"),
            Expect<HP9010>("N9010A"),
            Expect<HP8560>("HP8562E"),
            Expect<E444x>("E4440A"),
            Expect<E444x>("E4443A"),
            Expect<E444x>("E4445A"),
            Expect<E444x>("E4447A"),
            Expect<E444x>("E4448A"),
            Expect<E440x>("E4401B"),
            Expect<E440x>("E4402B"),
            Expect<E440x>("E4404B"),
            Expect<E440x>("E4405B"),
            Expect<E440x>("E4407B"),
        });
    }
    {
        SCOPED_TRACE("MuxInstrument");
        ExpectRows(Tolvex::MuxCategory::Drivers(), {Expect<Ex7204>("EX7204L")});
    }
    {
        SCOPED_TRACE("DelayLineInstrument");
        // The strings are exact: "PDL 10A" has a space where the other two have a hyphen.
        // "PDL-100A" is also contained in "CPDL-100A", which stands before it.
        ExpectRows(Tolvex::DelayLineCategory::Drivers(), {
            Expect<Pdl10>("PDL 10A"),
            Expect<Cpdl100>("CPDL-100A"),
            Expect<Pdl100>("PDL-100A"),
        });
    }
}

// The check itself, on a table of the tests' drivers: several rows naming
// one class each get their own instantiator of it.
TEST_F(RegistrationTable, TheRowCheckTakesEveryRowsStringAndClass)
{
    using Tolvex::DriverRow;
    using Tolvex::VisaDelayLineBase;
    // The last two rows name the same class under different strings, which the check must accept:
    // only a repeated string is an error.
    const Tolvex::DriverTable<VisaDelayLineBase> table{DriverRow<VisaDelayLineBase>::Of<TestDelayLine<0>>("PDL 10A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<1>>("CPDL-100A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<2>>("PDL-100A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<2>>("PDL-200A")};
    ExpectRows(table, {Expect<TestDelayLine<0>>("PDL 10A"), Expect<TestDelayLine<1>>("CPDL-100A"),
                       Expect<TestDelayLine<2>>("PDL-100A"), Expect<TestDelayLine<2>>("PDL-200A")});

    // Both instantiators are kept alive until the comparison. If the first were freed before the
    // second was made, the second could get the same address and the check would fail wrongly.
    std::unique_ptr<DriverRow<VisaDelayLineBase>::Instantiator> first(table[2].newInstantiator());
    std::unique_ptr<DriverRow<VisaDelayLineBase>::Instantiator> second(table[3].newInstantiator());
    EXPECT_NE(first.get(), second.get());
}

} // namespace
} // namespace RegistryTest
