// The category managers at work on a bench of every category, each with a
// table of the tests' own drivers under real model strings: what each finds,
// the driver it gives for a record or an index, that driver's records and
// its first operation on the instrument, and every failure's exact text.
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
#include "tests/drivers/registry/RegistryBench.h"
#include "tests/drivers/registry/TestDrivers.h"
#include "tests/support/TraceLines.h"

#include <Poco/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace RegistryTest {
namespace {

// Classes are compared as text so that a failed EXPECT_EQ prints both names. The text depends on
// the compiler, so compare it with another result of Name, never with a literal.
std::string Name(const std::type_info& type)
{
    return type.name();
}

template <class Interface, class Driver>
DriverRow<Interface> Row(const char* model)
{
    // The word template is required: DriverRow<Interface> depends on a template parameter, and
    // without it the compiler would read the < after Of as a comparison.
    return DriverRow<Interface>::template Of<Driver>(model);
}

// One discovered instrument of the category and what the manager gives for it.
struct Served {
    // The key with which the tests look up the scanned record, so it must be spelled exactly as
    // the bench reports it.
    std::string model;
    // The address under which the simulated bench logs what this instrument received.
    std::string descriptor;
    // A plain pointer is enough, since the objects that typeid refers to live until the program
    // ends.
    const std::type_info* driver;
    std::vector<std::string> kept; // the driver's records, "model #serial", in order
    // Without the line end: the test appends "\n" before it compares.
    std::string line;              // what the case's operation sends
};

// ---- The cases: one per category ----------------------------------------------

struct ArbCase {
    using Category = ArbCategory;
    // Compared as whole strings, so a change of case or wording in the manager's message fails the
    // test.
    static constexpr const char* kEmpty = "No Arbs detected";
    static constexpr const char* kInvalid = "Invalid Arb specified";
    // The table is built at the first call and lives until the program ends, so a reference to it
    // outlasts each manager made in the tests.
    static const DriverTable<VisaArbBase>& Table()
    {
        // Two rows may share a class, as the 33220A and the DG812 do here. The DG812 is in no
        // entry of Instruments(), so the tests also see that a registered model without an
        // instrument adds nothing to the list.
        static const DriverTable<VisaArbBase> table{Row<VisaArbBase, TestArb<0>>("33220A"),
                                                    Row<VisaArbBase, TestArb<1>>("ESG-4000A"),
                                                    Row<VisaArbBase, TestArb<0>>("DG812")};
        return table;
    }
    // The order must be that in which the scan lists the instruments: the tests compare whole
    // sequences and use the position here as the index for GetByIndex.
    static std::vector<Served> Instruments()
    {
        return {{"33220A", "GPIB0::1::INSTR", &typeid(TestArb<0>), {"33220A #MY44000001"}, "ARB0 FREQ"},
                {"ESG-4000A", "GPIB0::2::INSTR", &typeid(TestArb<1>), {"ESG-4000A #US38440101"}, "ARB1 FREQ"}};
    }
    static void Operate(VisaArbBase& driver) { driver.SetFrequency(1000); }
};

struct RfArbCase {
    using Category = RfArbCategory;
    static constexpr const char* kEmpty = "No RfArbs detected";
    static constexpr const char* kInvalid = "Invalid RfArb specified";
    static const DriverTable<VisaRfArbBase>& Table()
    {
        // The rows stand in the opposite order of their variant numbers, so taking a row's
        // position for its variant would give the wrong class: the ESG-4000A is row 0 but needs
        // TestRfArb<1>.
        static const DriverTable<VisaRfArbBase> table{Row<VisaRfArbBase, TestRfArb<1>>("ESG-4000A"),
                                                      Row<VisaRfArbBase, TestRfArb<0>>("SMA100B")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        // The same instrument, at the same address, as the second one of ArbCase. It belongs to
        // two categories, and each manager must give its own category's driver for it.
        return {{"ESG-4000A", "GPIB0::2::INSTR", &typeid(TestRfArb<1>), {"ESG-4000A #US38440101"}, "RF1 FREQ"}};
    }
    static void Operate(VisaRfArbBase& driver) { driver.SetFrequency(1e9); }
};

struct DvmCase {
    using Category = DvmCategory;
    static constexpr const char* kEmpty = "No Dvms detected";
    static constexpr const char* kInvalid = "Invalid Dvm specified";
    static const DriverTable<VisaDvmBase>& Table()
    {
        // The 34461A has a class of its own and no instrument in the list below, so a lookup that
        // took the wrong row would show as TestDvm<1>.
        static const DriverTable<VisaDvmBase> table{Row<VisaDvmBase, TestDvm<0>>("34401A"),
                                                    Row<VisaDvmBase, TestDvm<1>>("34461A")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"34401A", "GPIB0::3::INSTR", &typeid(TestDvm<0>), {"34401A #0"}, "DVM0 CONF"}};
    }
    static void Operate(VisaDvmBase& driver) { driver.ConfigureMeasurement(DvmConfiguration()); }
};

struct CounterCase {
    using Category = CounterCategory;
    static constexpr const char* kEmpty = "No Counters detected";
    static constexpr const char* kInvalid = "Invalid Counter specified";
    static const DriverTable<VisaCounterBase>& Table()
    {
        // Both rows lead to the same class, so the class check cannot tell them apart here; the
        // check of the registered models still can.
        static const DriverTable<VisaCounterBase> table{Row<VisaCounterBase, TestCounter<0>>("53131A"),
                                                        Row<VisaCounterBase, TestCounter<0>>("53132A")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"53131A", "GPIB0::4::INSTR", &typeid(TestCounter<0>), {"53131A #0"}, "COUNTER0 MEAS"}};
    }
    static void Operate(VisaCounterBase& driver) { driver.Measure(); }
};

struct AttenuatorCase {
    using Category = AttenuatorCategory;
    static constexpr const char* kEmpty = "No Attenuators detected";
    static constexpr const char* kInvalid = "Invalid Attenuator specified";
    static const DriverTable<VisaAttenuatorBase>& Table()
    {
        // A table of one row, the smallest case: its single model is registered, found and served.
        static const DriverTable<VisaAttenuatorBase> table{Row<VisaAttenuatorBase, TestAttenuator<0>>("DAT64L")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"DAT64L", "GPIB0::5::INSTR", &typeid(TestAttenuator<0>), {"DAT64L #A17"}, "ATT0 SET"}};
    }
    static void Operate(VisaAttenuatorBase& driver) { driver.SetAttenuation(3.0f); }
};

struct PowerMeterCase {
    using Category = PowerMeterCategory;
    static constexpr const char* kEmpty = "No power meters detected";
    static constexpr const char* kInvalid = "Invalid power meter specified";
    static const DriverTable<VisaPowerMeterBase>& Table()
    {
        static const DriverTable<VisaPowerMeterBase> table{Row<VisaPowerMeterBase, TestPowerMeter<0>>("U2004A"),
                                                           Row<VisaPowerMeterBase, TestPowerMeter<0>>("U2001H")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"U2004A", "GPIB0::6::INSTR", &typeid(TestPowerMeter<0>), {"U2004A #MY50000006"}, "PM0 ZERO"}};
    }
    // The argument is free to choose, as the test driver sends the same line for both values.
    static void Operate(VisaPowerMeterBase& driver) { driver.Zero(false); }
};

struct DaqCase {
    using Category = DaqCategory;
    static constexpr const char* kEmpty = "No Daqs detected";
    static constexpr const char* kInvalid = "Invalid Daq specified";
    static const DriverTable<VisaDaqBase>& Table()
    {
        static const DriverTable<VisaDaqBase> table{Row<VisaDaqBase, TestDaq<0>>("34970A"),
                                                    Row<VisaDaqBase, TestDaq<0>>("34972A")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"34970A", "GPIB0::7::INSTR", &typeid(TestDaq<0>), {"34970A #0"}, "DAQ0 SCAN"}};
    }
    static void Operate(VisaDaqBase& driver) { driver.StartScan(true); }
};

struct SpectrumCase {
    using Category = SpectrumCategory;
    // This category's messages use plain words where others, such as "No Arbs detected", use a
    // short name, so the text cannot be derived from the one of another case.
    static constexpr const char* kEmpty = "No spectrum analyzers detected";
    static constexpr const char* kInvalid = "Invalid spectrum analyzer specified";
    static const DriverTable<VisaSpectrumBase>& Table()
    {
        static const DriverTable<VisaSpectrumBase> table{Row<VisaSpectrumBase, TestSpectrum<0>>("N9320B"),
                                                         Row<VisaSpectrumBase, TestSpectrum<1>>("E4440A")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"N9320B", "GPIB0::8::INSTR", &typeid(TestSpectrum<0>), {"N9320B #CN0000008"}, "SA0 CENT"}};
    }
    static void Operate(VisaSpectrumBase& driver) { driver.SetCenterFrequency(1e6); }
};

struct MuxCase {
    using Category = MuxCategory;
    static constexpr const char* kEmpty = "No multiplexers detected";
    static constexpr const char* kInvalid = "Invalid multiplexer specified";
    static const DriverTable<VisaMuxBase>& Table()
    {
        static const DriverTable<VisaMuxBase> table{Row<VisaMuxBase, TestMux<0>>("EX7204L")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        return {{"EX7204L", "GPIB0::9::INSTR", &typeid(TestMux<0>), {"EX7204L #S9"}, "MUX0 SEL"}};
    }
    static void Operate(VisaMuxBase& driver) { driver.SelectPosition(0, 1); }
};

struct DelayLineCase {
    using Category = DelayLineCategory;
    static constexpr const char* kEmpty = "No delay lines detected";
    static constexpr const char* kInvalid = "Invalid delay line specified";
    static const DriverTable<VisaDelayLineBase>& Table()
    {
        // The row order differs from the order on the bench: the PDL 10A is the first row but the
        // last instrument found. Registered models are expected in the order of the rows, found
        // records in the order of the scan, and this case would show a mix-up of the two. "PDL
        // 10A" with its space is not contained in either of the other two models.
        static const DriverTable<VisaDelayLineBase> table{Row<VisaDelayLineBase, TestDelayLine<0>>("PDL 10A"),
                                                          Row<VisaDelayLineBase, TestDelayLine<1>>("CPDL-100A"),
                                                          Row<VisaDelayLineBase, TestDelayLine<2>>("PDL-100A")};
        return table;
    }
    static std::vector<Served> Instruments()
    {
        // The PDL-100A's driver also keeps the CPDL-100A, whose model and
        // serial contain its own, but behind the exactly requested record.
        return {{"CPDL-100A", "GPIB0::10::INSTR", &typeid(TestDelayLine<1>), {"CPDL-100A #123"}, "DL1 TEST"},
                {"PDL-100A", "GPIB0::11::INSTR", &typeid(TestDelayLine<2>), {"PDL-100A #12", "CPDL-100A #123"},
                 "DL2 TEST"},
                {"PDL 10A", "GPIB0::12::INSTR", &typeid(TestDelayLine<0>), {"PDL 10A #7"}, "DL0 TEST"}};
    }
    static void Operate(VisaDelayLineBase& driver) { driver.StartSelfTest(); }
};

// ---- Helpers --------------------------------------------------------------------

template <class F>
std::string FrameworkError(F&& call)
{
    // The text of a framework exception comes back unchanged. Another standard exception gets a
    // prefix, so the right words in the wrong type still fail the comparison, and a call that
    // returns normally gives a text that matches no expected message.
    try {
        call();
    } catch (const Tolvex::Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "nothing thrown";
}

// The model text a Poco::NotFoundException carries.
template <class F>
std::string NotFoundModel(F&& call)
{
    try {
        call();
    } catch (const Poco::NotFoundException& e) {
        // message() is the bare text given to the exception; what() would give Poco's fixed name
        // for the exception class instead of the model.
        return e.message();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "nothing thrown";
}

// Takes the first kept record of each instrument, which must be the instrument's own: for the
// PDL-100A that is "PDL-100A #12" and not the CPDL-100A behind it. An entry with an empty kept
// list is not allowed, since front() needs an element.
std::vector<std::string> FoundModels(const std::vector<Served>& served)
{
    std::vector<std::string> models;
    for (const Served& s : served)
        models.push_back(s.kept.front());
    return models;
}

// Lists the models in row order and keeps duplicates, so it equals the registered models just for
// tables that name each model once.
template <class Interface>
std::vector<std::string> TableModels(const DriverTable<Interface>& table)
{
    std::vector<std::string> models;
    for (const auto& row : table)
        models.push_back(row.model);
    return models;
}

// ---- The typed tests --------------------------------------------------------------

template <class Case>
class CategoryManagerTest : public RegistryBench {
protected:
    using Category = typename Case::Category;
    using Interface = typename Category::Interface;
    using Manager = TestManager<Category>;

    // The manager returns a raw pointer that the caller has to delete, so it goes straight into a
    // unique_ptr. The request is the complete scanned record, serial number included, and not the
    // model alone.
    std::unique_ptr<Interface> Get(Manager& manager, const Served& served)
    {
        return std::unique_ptr<Interface>(manager.Get(Discovered(manager, served.model)));
    }
};

using Cases = ::testing::Types<ArbCase, RfArbCase, DvmCase, CounterCase, AttenuatorCase, PowerMeterCase, DaqCase,
                               SpectrumCase, MuxCase, DelayLineCase>;
// Must stand before the first TYPED_TEST. The five tests below run once for each of the ten cases,
// so a new category needs a struct with the same members and an entry in Cases. Inside the tests,
// members of the fixture need this-> or TestFixture:: because their base depends on the case.
TYPED_TEST_SUITE(CategoryManagerTest, Cases);

TYPED_TEST(CategoryManagerTest, DiscoversExactlyTheInstrumentsOfItsCategory)
{
    typename TestFixture::Manager manager(TypeParam::Table());
    this->Scan(manager);

    // Whole sequences are compared, so an instrument of another category, a missing one and a
    // changed order all fail.
    EXPECT_EQ(FoundModels(TypeParam::Instruments()), ModelsOf(manager.Scanner().Resources()));
    // The full table is expected, including the rows whose model is not on the bench.
    EXPECT_EQ(TableModels(TypeParam::Table()), Strings(manager.RegisteredModels()));
}

TYPED_TEST(CategoryManagerTest, GetByRecordAndByIndexGiveTheRowsDriverClosedWithItsReducedList)
{
    typename TestFixture::Manager manager(TypeParam::Table());
    this->Scan(manager);

    const std::vector<Served> instruments = TypeParam::Instruments();
    // The index counts through the expected instruments and the manager's list together, which
    // works because both are in scan order.
    for (std::uint32_t index = 0; index < instruments.size(); ++index) {
        const Served& served = instruments[index];
        SCOPED_TRACE(served.model);
        auto byRecord = this->Get(manager, served);
        std::unique_ptr<typename TestFixture::Interface> byIndex(manager.GetByIndex(index));
        // The loop borrows the raw pointers; the two unique_ptrs above remain the owners.
        for (auto* driver : {byRecord.get(), byIndex.get()}) {
            // An assertion that ends the test, because the next lines dereference the pointer.
            ASSERT_NE(nullptr, driver);
            // typeid on the dereferenced pointer gives the class of the object itself, not the
            // category's interface, because the interface is polymorphic.
            EXPECT_EQ(Name(*served.driver), Name(typeid(*driver)));
            EXPECT_FALSE(driver->IsOpen());
            // The complete reduced list in its order: two records for the PDL-100A, one for each
            // of the other instruments.
            EXPECT_EQ(served.kept, ModelsOf(driver->Resources()));
        }
    }
}

TYPED_TEST(CategoryManagerTest, TheDriverOpensOnItsInstrumentAndPerformsAnOperation)
{
    typename TestFixture::Manager manager(TypeParam::Table());
    this->Scan(manager);

    for (const Served& served : TypeParam::Instruments()) {
        SCOPED_TRACE(served.model);
        // The scan has already left its query in the log, so the log is saved first. For a first
        // Arb that holds "*IDN?\n", the text expected at the end is "*IDN?\nARB0 FREQ\n".
        const std::string before = Visa::SimBench::Received(served.descriptor);
        auto driver = this->Get(manager, served);
        driver->Open();
        ASSERT_TRUE(driver->IsOpen());
        TypeParam::Operate(*driver);
        // Equality, not a search: it also requires that Get and Open sent nothing of their own to
        // this instrument.
        EXPECT_EQ(before + served.line + "\n", Visa::SimBench::Received(served.descriptor));
    }
}

TYPED_TEST(CategoryManagerTest, EachFailureHasTheCategorysExactText)
{
    const std::string empty = TypeParam::kEmpty;
    const std::string invalid = TypeParam::kInvalid;
    typename TestFixture::Manager manager(TypeParam::Table());
    const Served first = TypeParam::Instruments().front();
    // A record with a model and no serial number. Its model is in the table, so after a scan the
    // model itself would not be the reason for a failure.
    ResourceRecord registered;
    registered.model = first.model;

    // Before any scan the list is empty, whatever is asked for.
    EXPECT_EQ(empty, FrameworkError([&] { manager.Get(registered); }));
    EXPECT_EQ(empty, FrameworkError([&] { manager.GetByIndex(0); }));
    // An index that would be too large for a filled list as well; with no instruments the message
    // for the empty list comes first.
    EXPECT_EQ(empty, FrameworkError([&] { manager.GetByIndex(7); }));

    this->Scan(manager);
    const std::uint32_t count = static_cast<std::uint32_t>(TypeParam::Instruments().size());
    // The first index past the end: with the three delay lines the valid ones are 0 to 2 and count
    // is 3.
    EXPECT_EQ(invalid, FrameworkError([&] { manager.GetByIndex(count); }));
    // The largest 32-bit value, which would turn into -1 in a signed comparison and must still be
    // refused.
    EXPECT_EQ(invalid, FrameworkError([&] { manager.GetByIndex(0xFFFFFFFFu); }));
    ResourceRecord elsewhere = this->Discovered(manager, first.model);
    // The model is registered and present, but no scanned record has this serial number, so the
    // answer is the category's "invalid" text and not an unknown model.
    elsewhere.serialNumber = "NOT-ON-THE-BENCH";
    EXPECT_EQ(invalid, FrameworkError([&] { manager.Get(elsewhere); }));
    ResourceRecord unregistered;
    unregistered.model = "UNREGISTERED";
    // This record matches neither the table nor the list. The unknown model is what gets reported,
    // as a Poco exception that carries the model's name.
    EXPECT_EQ("UNREGISTERED", NotFoundModel([&] { manager.Get(unregistered); }));
    EXPECT_EQ("UNREGISTERED", NotFoundModel([&] { manager.CreateDriver("UNREGISTERED"); }));

    // A scan that finds nothing of the category empties the list again.
    Tolvex::VisaScpi::ClearCache();
    // No table has a row for this model. The cache had to be cleared first, or the scan would
    // answer with the instruments of the earlier bench.
    this->LoadInstruments({{"GPIB0::13::INSTR", "ACME,STUB,1,1.0"}});
    this->Scan(manager);
    EXPECT_TRUE(manager.Scanner().Resources().empty());
    // The table has been registered by now, yet the message is the same as before the first scan:
    // it depends on the list, not on the registration.
    EXPECT_EQ(empty, FrameworkError([&] { manager.Get(registered); }));
    EXPECT_EQ(empty, FrameworkError([&] { manager.GetByIndex(0); }));
}

TYPED_TEST(CategoryManagerTest, RescansAfterACacheClearRegisterTheTableOnceMore)
{
    // Starts before the manager exists, so that messages of the very first scan are caught too.
    TestSupport::TraceLines trace;
    typename TestFixture::Manager manager(TypeParam::Table());
    this->Scan(manager);
    this->Scan(manager); // from the cache, at once

    // The bench changes; the cleared cache sends the next rescan to the instruments.
    const std::vector<Served> instruments = TypeParam::Instruments();
    std::vector<BenchInstrument> bench = EveryCategory();
    // remove_if just moves the instruments to keep to the front and returns where they end; erase
    // then cuts off the rest. What goes is the category's first expected instrument, found by its
    // address.
    bench.erase(std::remove_if(bench.begin(), bench.end(),
                               [&](const BenchInstrument& i) { return i.descriptor == instruments.front().descriptor; }),
                bench.end());
    Tolvex::VisaScpi::ClearCache();
    this->LoadInstruments(bench);
    this->Scan(manager);

    // Three scans have run, and a second registration of a row would show as an extra model here.
    EXPECT_EQ(TableModels(TypeParam::Table()), Strings(manager.RegisteredModels()));
    std::vector<std::string> remaining;
    // Starts at 1 because the first instrument has left the bench. For a category with one
    // instrument the expected list is empty.
    for (std::size_t i = 1; i < instruments.size(); ++i)
        remaining.push_back(instruments[i].kept.front());
    EXPECT_EQ(remaining, ModelsOf(manager.Scanner().Resources()));
    EXPECT_EQ(0, trace.Count("no driver registered")) << ::testing::PrintToString(trace.Lines());
    // True for the Arbs and the delay lines; the other categories have one instrument, which is
    // gone by now.
    if (instruments.size() > 1) {
        auto driver = this->Get(manager, instruments[1]);
        // Just the class is compared. The kept list of the PDL-100A no longer applies here, since
        // it names the CPDL-100A that was taken off the bench.
        EXPECT_EQ(Name(*instruments[1].driver), Name(typeid(*driver)));
    }
}

// ---- One category's details ------------------------------------------------------

using ArbManager = TestManager<ArbCategory>;
// The plain fixture for tests that need a bench of their own. Some of them use the delay lines'
// manager, so the name does not limit the category.
class ArbManagerTest : public RegistryBench {};

// Three rows with three classes, so the class of a driver tells which row served it. The
// instruments loaded by the tests below never report a DG800, and that row does not stand for its
// whole family: a DG811 is not taken.
const DriverTable<VisaArbBase>& RigolTable()
{
    static const DriverTable<VisaArbBase> table{Row<VisaArbBase, TestArb<0>>("DG800"),
                                                Row<VisaArbBase, TestArb<1>>("DG812"),
                                                Row<VisaArbBase, TestArb<2>>("DG1022")};
    return table;
}

TEST_F(ArbManagerTest, TheNarrowingIgnoresCaseAndTakesLongerModelsButTheLookupIsExact)
{
    // The second field of a reply is the model and the third the serial number. "dg812" differs
    // from its row by case, "DG1022Z" by a longer ending, "DG811" matches no row and "DG812"
    // matches exactly.
    LoadInstruments({{"GPIB0::1::INSTR", "RIGOL TECHNOLOGIES,dg812,DG8A1,1.0"},
                     {"GPIB0::2::INSTR", "RIGOL TECHNOLOGIES,DG1022Z,DG1Z2,1.0"},
                     {"GPIB0::3::INSTR", "RIGOL TECHNOLOGIES,DG811,DG8B3,1.0"},
                     {"GPIB0::4::INSTR", "RIGOL TECHNOLOGIES,DG812,DG8C4,1.0"}});
    ArbManager manager(RigolTable());
    Scan(manager);

    EXPECT_EQ((std::vector<std::string>{"dg812 #DG8A1", "DG1022Z #DG1Z2", "DG812 #DG8C4"}),
              ModelsOf(manager.Scanner().Resources()))
        << "no row names DG811";
    // The instrument is on the list, but the driver is looked up by the exact string, and the
    // table has "DG812" and not "dg812".
    EXPECT_EQ("dg812", NotFoundModel([&] { manager.Get(Discovered(manager, "dg812")); }));
    // Index 1 is the DG1022Z. It came onto the list because it contains "DG1022", which is not
    // enough to find a driver.
    EXPECT_EQ("DG1022Z", NotFoundModel([&] { manager.GetByIndex(1); }));
    std::unique_ptr<VisaArbBase> driver(manager.Get(Discovered(manager, "DG812")));
    EXPECT_EQ(Name(typeid(TestArb<1>)), Name(typeid(*driver)));
    // The "dg812" with the other serial number stays out of this driver's list.
    EXPECT_EQ((std::vector<std::string>{"DG812 #DG8C4"}), ModelsOf(driver->Resources()));
}

TEST_F(ArbManagerTest, TwoInstrumentsOfOneModelWithoutSerialNumbersShareTheDriversListAndTheFirstOpens)
{
    // On two interfaces: on one, the second would be the same instrument again.
    LoadInstruments({{"GPIB0::1::INSTR", "RIGOL TECHNOLOGIES,DG812,,1.0"},
                     {"TCPIP0::192.168.0.2::inst0::INSTR", "RIGOL TECHNOLOGIES,DG812,,1.0"}});
    ArbManager manager(RigolTable());
    // The pattern has to admit both interfaces. In a VISA expression ? stands for any character
    // and * repeats it, so ?* covers whatever lies between the interface name and INSTR.
    Scan(manager, "(GPIB|TCPIP)?*INSTR");
    const std::string scannedFirst = Visa::SimBench::Received("GPIB0::1::INSTR");
    const std::string scannedSecond = Visa::SimBench::Received("TCPIP0::192.168.0.2::inst0::INSTR");
    ASSERT_EQ(2u, manager.Scanner().Resources().size());

    // Index 1 asks for the instrument on TCPIP. Both records have the same model and an empty
    // serial number, so nothing in the request separates them and the driver keeps both.
    std::unique_ptr<VisaArbBase> second(manager.GetByIndex(1));
    EXPECT_EQ((std::vector<std::string>{"DG812 #", "DG812 #"}), ModelsOf(second->Resources()));
    second->Open();
    second->SetFrequency(1);
    // The command arrives at the first record's instrument although the second index was asked
    // for; the next line confirms that the other one received nothing after the scan.
    EXPECT_EQ(scannedFirst + "ARB1 FREQ\n", Visa::SimBench::Received("GPIB0::1::INSTR"));
    EXPECT_EQ(scannedSecond, Visa::SimBench::Received("TCPIP0::192.168.0.2::inst0::INSTR"));
}

// The delay lines' case: the CPDL-100A #123 was found first and contains
// both the model and the serial number of the PDL-100A #12.
TEST_F(ArbManagerTest, TheExactlyRequestedInstrumentIsTheOneOpened)
{
    TestManager<DelayLineCategory> manager(DelayLineCase::Table());
    Scan(manager);
    const std::string scanned = "*IDN?\n";
    // Checks the starting point: the CPDL-100A has had the scan's query once and nothing else, so
    // a later difference can come only from the driver.
    ASSERT_EQ(scanned, Visa::SimBench::Received("GPIB0::10::INSTR"));

    std::unique_ptr<VisaDelayLineBase> driver(manager.Get(Discovered(manager, "PDL-100A")));
    EXPECT_EQ(Name(typeid(TestDelayLine<2>)), Name(typeid(*driver)));
    // "PDL-100A" is part of "CPDL-100A" and "12" is part of "123", so the other record is kept
    // too. Its place behind the exact match decides which instrument Open() uses.
    ASSERT_EQ((std::vector<std::string>{"PDL-100A #12", "CPDL-100A #123"}), ModelsOf(driver->Resources()));
    driver->Open();
    driver->StartSelfTest();
    EXPECT_EQ(scanned + "DL2 TEST\n", Visa::SimBench::Received("GPIB0::11::INSTR"));
    // The log of the CPDL-100A is unchanged, so it was not opened and tried before the right one.
    EXPECT_EQ(scanned, Visa::SimBench::Received("GPIB0::10::INSTR"));

    // A record asked for by model alone picks the record of exactly that model.
    ResourceRecord byModel;
    // The serial number stays empty, so the model alone has to choose between the two records,
    // although the CPDL-100A was found first.
    byModel.model = "PDL-100A";
    std::unique_ptr<VisaDelayLineBase> any(manager.Get(byModel));
    EXPECT_EQ("PDL-100A #12", ModelsOf(any->Resources()).front());
}

TEST_F(ArbManagerTest, AStringTwiceInTheTableIsTracedRegisteredOnceAndLaterRescansStillComplete)
{
    // The two DG812 rows name different classes, so the driver's class shows which of them was
    // registered.
    static const DriverTable<VisaArbBase> duplicated{Row<VisaArbBase, TestArb<1>>("DG812"),
                                                     Row<VisaArbBase, TestArb<0>>("33220A"),
                                                     Row<VisaArbBase, TestArb<2>>("DG812")};
    LoadInstruments({{"GPIB0::1::INSTR", "RIGOL TECHNOLOGIES,DG812,DG8C4,1.0"},
                     {"GPIB0::2::INSTR", "Agilent Technologies,33220A,MY44000001,2.02"}});
    TestSupport::TraceLines trace;
    ArbManager manager(duplicated);
    Scan(manager);
    Scan(manager);
    Scan(manager);

    // The DG812 appears once, at the place of its first row.
    EXPECT_EQ((std::vector<std::string>{"DG812", "33220A"}), Strings(manager.RegisteredModels()));
    // One message for each of the three scans: the repeated row is reported again every time, but
    // does not stop the rest of the scan's work.
    EXPECT_EQ(3, trace.Count("ArbInstrument: no driver registered for \"DG812\""));
    std::unique_ptr<VisaArbBase> driver(manager.GetByIndex(0));
    EXPECT_EQ(Name(typeid(TestArb<1>)), Name(typeid(*driver))) << "the first row serves";
    // After the third scan both instruments are still listed, the 33220A included, whose row comes
    // before the repeated one.
    EXPECT_EQ(2u, manager.Scanner().Resources().size());
}

// A double click: the second Rescan arrives while the first scan still runs
// on the scan thread and the GUI thread goes on delivering its events. It is
// served after the first completion, from the cache the first pass filled,
// and each completion finds the list narrowed to the category, the table
// registered once, nothing traced. Served at once, the second scan would
// race the first completion with its copy of the cache: the case repeats.
TEST_F(ArbManagerTest, ARescanDuringAScanIsServedAfterItAndEveryCompletionSeesTheCategorysList)
{
    using Manager = TestManager<DelayLineCategory>;
    struct Completions {
        Manager* manager;
        int found = 0;
        std::vector<std::vector<std::string>> lists;
        void OnFound(Tolvex::InstrumentDiscoveryEvent&) { ++found; }
        // The list is copied inside the handler because the next scan changes it; reading it after
        // the loop would hide what a listener saw at that moment.
        void OnCompleted(Tolvex::ProcessCompletionEvent&) { lists.push_back(ModelsOf(manager->Scanner().Resources())); }
    };
    const std::vector<std::string> category{"CPDL-100A #123", "PDL-100A #12", "PDL 10A #7"};
    TestSupport::TraceLines trace;
    Manager manager(DelayLineCase::Table());
    Completions completions{&manager, 0, {}};
    // The first found instrument tells the test that the scan is under way, which is the moment
    // for the second click.
    manager.ResourceFoundEvent.Connect(&completions, &Completions::OnFound);
    manager.ScanCompletionEvent.Connect(&completions, &Completions::OnCompleted);

    const int kClicks = 20;
    int unnarrowed = 0;
    for (int click = 0; click < kClicks; ++click) {
        // Without this the first Rescan would be answered from the cache, and there would be no
        // running scan for the second to meet.
        Tolvex::VisaScpi::ClearCache();
        completions.lists.clear();
        completions.found = 0;
        manager.Rescan("(GPIB)?*INSTR");
        // Waits by delivering events, which the handlers need in order to run. If the wait gives
        // up, the test ends here instead of clicking at an undefined moment.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return completions.found > 0; })) << "click " << click;
        manager.Rescan("(GPIB)?*INSTR");
        // What a caller reading the list after the first completion finds.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return !completions.lists.empty(); })) << "click " << click;
        // The comparison counts as 1 when the lists differ, so the sum is the number of wrong
        // lists. With 20 clicks and three looks per click, this one and the two copies from the
        // handlers, 60 lists are checked.
        unnarrowed += ModelsOf(manager.Scanner().Resources()) != category;
        // The second Rescan must complete as well before the next click clears the cache and the
        // counters.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return completions.lists.size() >= 2; })) << "click " << click;
        for (const auto& list : completions.lists)
            unnarrowed += list != category;
        EXPECT_EQ(TableModels(DelayLineCase::Table()), Strings(manager.RegisteredModels())) << "click " << click;
    }
    EXPECT_EQ(0, unnarrowed) << "lists other than the category's, of " << 3 * kClicks;
    // The lists are cleared at the start of each click, so this looks at the last click: two
    // Rescans, two completions.
    EXPECT_EQ(2u, completions.lists.size()) << "one completion per Rescan";
    EXPECT_EQ(0, trace.Count("no driver registered")) << ::testing::PrintToString(trace.Lines());
}

TEST_F(ArbManagerTest, CreateDriverGivesTheRowsClassWithNoRecords)
{
    ArbManager manager(RigolTable());
    // DG800 has a row in the table and is still unknown, because the rows are registered by a scan
    // and not by the constructor.
    EXPECT_EQ("DG800", NotFoundModel([&] { manager.CreateDriver("DG800"); })) << "nothing registers before a scan";
    Scan(manager);
    // After one scan each row can be created, whether or not its model is on the bench.
    for (const auto& row : RigolTable()) {
        SCOPED_TRACE(row.model);
        std::unique_ptr<VisaArbBase> driver(manager.CreateDriver(row.model));
        EXPECT_EQ(Name(*row.driver), Name(typeid(*driver)));
        // No record is passed, so the driver has no instrument to open yet, unlike one from Get or
        // GetByIndex.
        EXPECT_TRUE(driver->Resources().empty());
        EXPECT_FALSE(driver->IsOpen());
    }
}

} // namespace
} // namespace RegistryTest
