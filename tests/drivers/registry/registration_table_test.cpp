// The registration tables row by row: each row's model string, in order, and
// the driver class its instantiator creates, against a table of what each
// category must register. A new driver's rows are new lines in its
// manager's source and in the expected table here.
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
    const std::type_info* driver;
};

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
    ASSERT_EQ(expected.size(), table.size()) << "rows";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + " \"" + row.model + "\"");
        EXPECT_EQ(expected[i].model, row.model);
        EXPECT_TRUE(seen.insert(row.model).second) << "registered twice";
        ASSERT_NE(nullptr, row.driver);
        EXPECT_STREQ(expected[i].driver->name(), row.driver->name());
        std::unique_ptr<typename Tolvex::DriverRow<Interface>::Instantiator> instantiator(row.newInstantiator());
        std::unique_ptr<Interface> driver(instantiator->createInstance());
        EXPECT_STREQ(expected[i].driver->name(), typeid(*driver).name());
        EXPECT_FALSE(driver->IsOpen());
        EXPECT_TRUE(driver->Resources().empty());
    }
}

// Drivers open sessions on the simulated VISA library.
using RegistrationTable = DriverInterfaceTest::InterfaceBench;

// Until the drivers of a category are in, its table is empty: a row added
// without its expectation here fails.
TEST_F(RegistrationTable, EachCategoryRegistersExactlyItsRows)
{
    {
        SCOPED_TRACE("ArbInstrument");
        ExpectRows(Tolvex::ArbCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("RfArbInstrument");
        ExpectRows(Tolvex::RfArbCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("DvmInstrument");
        ExpectRows(Tolvex::DvmCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("CounterInstrument");
        ExpectRows(Tolvex::CounterCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("AttenuatorInstrument");
        ExpectRows(Tolvex::AttenuatorCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("PowerMeterInstrument");
        ExpectRows(Tolvex::PowerMeterCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("DaqInstrument");
        ExpectRows(Tolvex::DaqCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("SpectrumInstrument");
        ExpectRows(Tolvex::SpectrumCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("MuxInstrument");
        ExpectRows(Tolvex::MuxCategory::Drivers(), {});
    }
    {
        SCOPED_TRACE("DelayLineInstrument");
        ExpectRows(Tolvex::DelayLineCategory::Drivers(), {});
    }
}

// The check itself, on a table of the tests' drivers: several rows naming
// one class each get their own instantiator of it.
TEST_F(RegistrationTable, TheRowCheckTakesEveryRowsStringAndClass)
{
    using Tolvex::DriverRow;
    using Tolvex::VisaDelayLineBase;
    const Tolvex::DriverTable<VisaDelayLineBase> table{DriverRow<VisaDelayLineBase>::Of<TestDelayLine<0>>("PDL 10A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<1>>("CPDL-100A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<2>>("PDL-100A"),
                                                       DriverRow<VisaDelayLineBase>::Of<TestDelayLine<2>>("PDL-200A")};
    ExpectRows(table, {Expect<TestDelayLine<0>>("PDL 10A"), Expect<TestDelayLine<1>>("CPDL-100A"),
                       Expect<TestDelayLine<2>>("PDL-100A"), Expect<TestDelayLine<2>>("PDL-200A")});

    std::unique_ptr<DriverRow<VisaDelayLineBase>::Instantiator> first(table[2].newInstantiator());
    std::unique_ptr<DriverRow<VisaDelayLineBase>::Instantiator> second(table[3].newInstantiator());
    EXPECT_NE(first.get(), second.get());
}

} // namespace
} // namespace RegistryTest
