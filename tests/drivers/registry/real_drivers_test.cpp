// The registration tables at work: a manager with its category's own table,
// on a bench of real-looking instruments, creates the driver each model
// names, and that driver opens on the instrument and performs an operation
// with the instrument's own command text. An RF generator with a
// low-frequency output is served by both generator managers.
#include "drivers/measurement/attenuator/Dat64.h"
#include "drivers/measurement/counter/Hp53131.h"
#include "drivers/measurement/daq/Hp34970.h"
#include "drivers/measurement/delayline/Cpdl100.h"
#include "drivers/measurement/delayline/Pdl10.h"
#include "drivers/measurement/delayline/Pdl100.h"
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/mux/Ex7204.h"
#include "drivers/measurement/powermeter/AgilentU2000.h"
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
#include "drivers/sources/waveform/Hp33120.h"
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "drivers/sources/waveform/Sdg5000.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/drivers/registry/RegistryBench.h"
#include "tests/support/Wait.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace RegistryTest {
namespace {

using namespace Tolvex;

using Lines = std::vector<std::string>;

// The lines the instrument received after the first `from`.
Lines After(const std::string& descriptor, std::size_t from)
{
    // One copy is taken and both the size test and the iterators use it, because the instrument
    // may receive further lines between two calls of ReceivedLines.
    const Lines all = Visa::SimBench::ReceivedLines(descriptor);
    // With five lines and `from` 3 this gives the fourth and fifth. A `from` at or beyond the end
    // gives an empty list, so the begin iterator is never moved past the end.
    return from < all.size() ? Lines(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()) : Lines();
}

// Each category's instrument on RegistryBench, the driver its model's row
// names, and one operation through the category interface with the lines
// the instrument receives for it first. A counter's measurement and a
// scan go on when the instrument asks for service; what follows is their
// drivers' own tests' subject.
struct ArbReal {
    using Category = ArbCategory;
    static constexpr const char* kModel = "33220A";
    // Must belong to the same instrument as kModel: the test looks up the record by model and the
    // list index by descriptor, then expects the opened driver to be on this descriptor.
    static constexpr const char* kDescriptor = "GPIB0::1::INSTR";
    using Driver = Hp33220;
    static void Operate(VisaArbBase& d) { d.SetFrequency(1000); }
    // Compared character by character, so the number format is part of the expectation: 1000 goes
    // out without decimals or a unit.
    static Lines Sent() { return {"SOUR:FREQ 1000"}; }
};
struct RfArbReal {
    using Category = RfArbCategory;
    // This model also has a row in the Arb table, where it names HpESG1000A_LF. The category
    // therefore decides which class is created, not the model alone.
    static constexpr const char* kModel = "ESG-4000A";
    static constexpr const char* kDescriptor = "GPIB0::2::INSTR";
    using Driver = HpESG1000A;
    static void Operate(VisaRfArbBase& d) { d.SetFrequency(1e9); }
    // Here 1e9 is written out in full with its unit, unlike the power meter's and the analyzer's
    // exponent form. Each list follows its own driver's formatting and can't be made uniform.
    static Lines Sent() { return {":SOUR:FREQ:CW 1000000000 Hz"}; }
};
struct DvmReal {
    using Category = DvmCategory;
    static constexpr const char* kModel = "34401A";
    static constexpr const char* kDescriptor = "GPIB0::3::INSTR";
    using Driver = Hp34401;
    static void Operate(VisaDvmBase& d) { d.ConfigureMeasurement(DvmConfiguration()); }
    // A default-constructed configuration comes out as DC volts with DEF for both parameters.
    static Lines Sent() { return {"CONF:VOLT:DC DEF,DEF"}; }
};
struct CounterReal {
    using Category = CounterCategory;
    static constexpr const char* kModel = "53131A";
    static constexpr const char* kDescriptor = "GPIB0::4::INSTR";
    using Driver = Hp53131;
    static void Operate(VisaCounterBase& d) { d.Measure(); }
    // By IEEE 488.2, *ESE 1 enables the operation-complete event and *SRE 32 lets the event
    // summary raise a service request. Both are set before INIT, and the closing *OPC makes the
    // end of the measurement raise that request. The list stops there, since later lines depend on
    // the instrument's answer.
    static Lines Sent() { return {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"}; }
};
struct AttenuatorReal {
    using Category = AttenuatorCategory;
    static constexpr const char* kModel = "DAT64L";
    static constexpr const char* kDescriptor = "GPIB0::5::INSTR";
    using Driver = Dat64;
    static void Operate(VisaAttenuatorBase& d) { d.SetAttenuation(10.0f); }
    static Lines Sent() { return {"POW:ATT 10"}; }
};
struct PowerMeterReal {
    using Category = PowerMeterCategory;
    static constexpr const char* kModel = "U2004A";
    static constexpr const char* kDescriptor = "GPIB0::6::INSTR";
    using Driver = AgilentU2000;
    static void Operate(VisaPowerMeterBase& d) { d.SetFrequency(50e6); }
    // 50e6 has eight digits before the point, more than the six significant digits of default
    // stream formatting, hence 5e+07 and not 50000000.
    static Lines Sent() { return {"FREQ 5e+07"}; }
};
struct DaqReal {
    using Category = DaqCategory;
    static constexpr const char* kModel = "34970A";
    static constexpr const char* kDescriptor = "GPIB0::7::INSTR";
    using Driver = Hp34970;
    static void Operate(VisaDaqBase& d) { d.StartScan(true); }
    // The same service-request preparation as the counter's, line for line, so a change in that
    // sequence has to be made in both lists.
    static Lines Sent() { return {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"}; }
};
struct SpectrumReal {
    using Category = SpectrumCategory;
    static constexpr const char* kModel = "N9320B";
    static constexpr const char* kDescriptor = "GPIB0::8::INSTR";
    using Driver = HP9320;
    static void Operate(VisaSpectrumBase& d) { d.SetCenterFrequency(1e6); }
    static Lines Sent() { return {":SENSe:FREQuency:CENTer 1e+06"}; }
};
struct MuxReal {
    using Category = MuxCategory;
    static constexpr const char* kModel = "EX7204L";
    static constexpr const char* kDescriptor = "GPIB0::9::INSTR";
    using Driver = Ex7204;
    static void Operate(VisaMuxBase& d) { d.SelectPosition(0, 1); }
    static Lines Sent()
    {
        // Both channels are opened and the module is waited for before the wanted one closes, so
        // two are not closed together. Position 1 is channel K1_2: the arguments count from 0, the
        // channel names from 1.
        return {"ROUTe:OPEN(@K1_1,K1_2)", "ROUTe:MODule:WAIT", "ROUTe:CLOSe(@K1_2)", "ROUTe:MODule:WAIT"};
    }
};
// Found behind the CPDL-100A #123, whose model and serial contain its own.
struct DelayLineReal {
    using Category = DelayLineCategory;
    static constexpr const char* kModel = "PDL-100A";
    static constexpr const char* kDescriptor = "GPIB0::11::INSTR";
    using Driver = Pdl100;
    static void Operate(VisaDelayLineBase& d) { d.SetDelay(1e-10, true); }
    // The delay is sent in scientific form with six decimals, so 1e-10 becomes 1.000000e-10.
    static Lines Sent() { return {"DEL 1.000000e-10", "*OPC?"}; }
};

// Takes everything category-specific from the case struct. A new category needs a struct with the
// same six members (Category, kModel, kDescriptor, Driver, Operate, Sent) and a place in
// RealCases; a struct missing from that list is compiled but never tested.
template <class Case>
class RealDriverTest : public RegistryBench {
protected:
    using Category = typename Case::Category;
    using Interface = typename Category::Interface;
    using Manager = TestManager<Category>;
};

using RealCases = ::testing::Types<ArbReal, RfArbReal, DvmReal, CounterReal, AttenuatorReal, PowerMeterReal, DaqReal,
                                   SpectrumReal, MuxReal, DelayLineReal>;
TYPED_TEST_SUITE(RealDriverTest, RealCases);

// Reaches the driver in two ways, by list index and by record, and checks both results for the
// exact class. Only the one made from the record is then opened and operated.
TYPED_TEST(RealDriverTest, TheCategorysTableServesTheRealDriverWhichOpensAndOperates)
{
    // A local manager on the category's real table, not the process-wide Instance(), so no case
    // sees what another one discovered. Declared before the drivers, it is destroyed after them.
    typename TestFixture::Manager manager(TypeParam::Category::Drivers());
    this->Scan(manager);

    const ResourceRecord record = this->Discovered(manager, TypeParam::kModel);
    std::uint32_t index = 0;
    const std::vector<ResourceRecord> discovered = manager.Scanner().Resources();
    // The index is a position in the scanner's list, so it is searched for by descriptor and not
    // assumed from the order of the bench. Without a match the loop ends at size().
    while (index < discovered.size() && discovered[index].resourceName != TypeParam::kDescriptor)
        ++index;
    // Ends the test before GetByIndex is asked for a position beyond the list.
    ASSERT_LT(index, discovered.size()) << TypeParam::kDescriptor << " not discovered";

    using Interface = typename TestFixture::Interface;
    // Get and GetByIndex hand over ownership of a new driver, so each result has its own
    // unique_ptr.
    std::unique_ptr<Interface> byIndex(manager.GetByIndex(index));
    std::unique_ptr<Interface> driver(manager.Get(record));
    for (Interface* d : {byIndex.get(), driver.get()}) {
        // Has to come before typeid: applied to a dereferenced null pointer it throws
        // std::bad_typeid.
        ASSERT_NE(nullptr, d);
        // typeid of the dereferenced pointer gives the class actually created, so a base or
        // derived class of the expected driver fails too.
        EXPECT_EQ(std::string(typeid(typename TypeParam::Driver).name()), typeid(*d).name());
        EXPECT_FALSE(d->IsOpen());
    }

    driver->Open();
    ASSERT_TRUE(driver->IsOpen());
    // Guards against a driver that opens on a similarly named instrument, as PDL-100A is contained
    // in CPDL-100A.
    EXPECT_EQ(TypeParam::kDescriptor, driver->SelectedResource().resourceName);
    // Counted after Open and before Operate, so whatever opening sends is left out. If opening
    // sent two lines, the operation's first is the one at index 2.
    const std::size_t opened = Visa::SimBench::ReceivedLines(TypeParam::kDescriptor).size();
    TypeParam::Operate(*driver);
    const Lines expected = TypeParam::Sent();
    // Lines may arrive after Operate has returned, so the test polls for them. It asks for at
    // least the expected number, as counter and scan go on sending.
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return After(TypeParam::kDescriptor, opened).size() >= expected.size(); }));
    const Lines sent = After(TypeParam::kDescriptor, opened);
    // Only the leading lines are compared. The wait above ensures there are enough of them for
    // this end iterator.
    EXPECT_EQ(expected, Lines(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(expected.size())));
    driver->Close();
}

// ---- RF generators with a low-frequency output -----------------------------------

class RfAndLfOutputs : public RegistryBench {};

// The four models stand in both generator tables, so both scans must list all of them, while each
// Get must return the class from its own manager's table.
TEST_F(RfAndLfOutputs, EachGeneratorManagerCreatesItsOwnDriverForTheSameInstrument)
{
    // The second field of an identity is the model and the third the serial; they return below as
    // "ESG-4000A #US38440101".
    LoadInstruments({{"GPIB0::2::INSTR", "Agilent,US38440101,ESG-4000A,B.03.50"},
                     {"GPIB0::20::INSTR", "Rohde&Schwarz,SML03,100001,2.10"},
                     {"GPIB0::21::INSTR", "Rohde&Schwarz,SMA100A,101234,3.1.19"},
                     {"GPIB0::22::INSTR", "Rohde&Schwarz,SMA100B,101235,4.70.026"}});
    TestManager<ArbCategory> arbs(ArbCategory::Drivers());
    TestManager<RfArbCategory> rfArbs(RfArbCategory::Drivers());
    Scan(arbs);
    Scan(rfArbs);

    const Lines found{"ESG-4000A #US38440101", "SML03 #100001", "SMA100A #101234", "SMA100B #101235"};
    EXPECT_EQ(found, ModelsOf(arbs.Scanner().Resources()));
    EXPECT_EQ(found, ModelsOf(rfArbs.Scanner().Resources()));

    // std::type_info can't be copied, so the classes are held by reference.
    struct Expected {
        std::string model;
        const std::type_info& lf;
        const std::type_info& rf;
    };
    // Both SMA100 models use RsSml_LF for the low-frequency output, as the SML03 does, but
    // RsSma100B instead of RsSml for RF.
    const std::vector<Expected> cases{{"ESG-4000A", typeid(HpESG1000A_LF), typeid(HpESG1000A)},
                                      {"SML03", typeid(RsSml_LF), typeid(RsSml)},
                                      {"SMA100A", typeid(RsSml_LF), typeid(RsSma100B)},
                                      {"SMA100B", typeid(RsSml_LF), typeid(RsSma100B)}};
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.model);
        std::unique_ptr<VisaArbBase> lf(arbs.Get(Discovered(arbs, e.model)));
        std::unique_ptr<VisaRfArbBase> rf(rfArbs.Get(Discovered(rfArbs, e.model)));
        EXPECT_EQ(std::string(e.lf.name()), typeid(*lf).name());
        EXPECT_EQ(std::string(e.rf.name()), typeid(*rf).name());
        // One record each, checked before front(), which is undefined on an empty list.
        ASSERT_EQ(1u, lf->Resources().size());
        ASSERT_EQ(1u, rf->Resources().size());
        EXPECT_EQ(lf->Resources().front().resourceName, rf->Resources().front().resourceName);
    }
}

// Models the tables do not name, or name only in part.
TEST_F(RfAndLfOutputs, ModelsOutsideTheTablesAreLeftOutOrHaveNoDriver)
{
    // SDG2042X, DG900 and SML01 are rows of the Arb table. SDG1032X matches none, and DG1022Z only
    // contains the row string DG1022.
    LoadInstruments({{"GPIB0::1::INSTR", "Bench Maker,SDG2042X,SDG2X1,2.01"},
                     {"GPIB0::2::INSTR", "Bench Maker,SDG1032X,SDG1X2,2.01"},
                     {"GPIB0::3::INSTR", "RIGOL TECHNOLOGIES,DG900,DG9A3,1.0"},
                     {"GPIB0::4::INSTR", "RIGOL TECHNOLOGIES,DG1022Z,DG1Z4,1.0"},
                     {"GPIB0::5::INSTR", "Rohde&Schwarz,SML01,100005,2.10"}});
    TestManager<ArbCategory> arbs(ArbCategory::Drivers());
    TestManager<RfArbCategory> rfArbs(RfArbCategory::Drivers());
    Scan(arbs);
    Scan(rfArbs);

    // DG1022Z is listed although no row carries its full name; SDG1032X is dropped. Being
    // discovered therefore doesn't guarantee a driver, as the last step shows.
    EXPECT_EQ((Lines{"SDG2042X #SDG2X1", "DG900 #DG9A3", "DG1022Z #DG1Z4", "SML01 #100005"}),
              ModelsOf(arbs.Scanner().Resources()));
    EXPECT_TRUE(rfArbs.Scanner().Resources().empty()) << "the SML01 has no RF driver";
    std::unique_ptr<VisaArbBase> sdg(arbs.Get(Discovered(arbs, "SDG2042X")));
    EXPECT_EQ(std::string(typeid(Sdg5000).name()), typeid(*sdg).name());
    std::unique_ptr<VisaArbBase> dg(arbs.Get(Discovered(arbs, "DG900")));
    EXPECT_EQ(std::string(typeid(RigolDG9xx).name()), typeid(*dg).name());
    std::string missing;
    try {
        // Expected to throw. Should a driver come back instead, delete frees it and `missing`
        // stays empty, which fails the comparison below.
        delete arbs.Get(Discovered(arbs, "DG1022Z"));
    } catch (const Poco::NotFoundException& e) {
        // In Poco, message() is the bare text given to the exception, without the "Not found" that
        // displayText() puts in front.
        missing = e.message();
    }
    EXPECT_EQ("DG1022Z", missing);
}

} // namespace
} // namespace RegistryTest
