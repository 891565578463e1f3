// The 53131A counter family: setters store, Configure writes the stored
// set-up as one fixed sequence, Open counts the channels and brings the
// counter to a known state, indexes outside the name lists are refused.
// The armed measurement is tested with the other drivers that share it
// (service_request_measurement_test).
#include "drivers/measurement/counter/Hp53131.h"
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TestSupport::Bus;
using TestSupport::Lines;
using Tolvex::Hp53131;

// What Configure writes with the initial values.
const Lines kInitialConfiguration = {
    ":ROSC:SOUR INT",
    ":SENSe:FREQuency:EXPected1:AUTO OFF",
    "INP1:IMP 1M",
    "EVENT1:LEVEL 0",
    ":DISP:ENAB ON",
    ":CONF:SCALar:FREQuency 500000000,0.1 (@1)",
    ":SENSe:FREQuency:ARM:STARt:SOURce IMMediate",
    ":SENSe:FREQuency:ARM:STOP:SOURce TIMer",
    ":SENSe:FREQuency:ARM:STOP:TIMer 0.1",
};

// The initial configuration with one line replaced.
Lines InitialWith(std::size_t index, const std::string& line)
{
    // Works on a copy, so the shared sequence stays as it is for the other rows. The index counts
    // from 0 and must be within the nine lines: 3 is the trigger level, 5 the CONF line and 8 the
    // gate time.
    Lines lines = kInitialConfiguration;
    lines[index] = line;
    return lines;
}

// Runs the setters on the driver, then Configure.
template <class Setters>
auto ConfigureAfter(Setters setters)
{
    // The setters are captured by copy, as the row runs later. They send nothing themselves, so
    // every line a row expects comes from Configure.
    return [=](Hp53131& d) {
        setters(d);
        d.Configure();
    };
}

// The driver is already open when a test body starts, and the lines its opening sent are not among
// those the rows expect.
class Hp53131Test : public TestSupport::DriverFixture<Hp53131> {};

// The selected channel's number goes into the EXPected, INP and EVENT lines and the channel list.
// The function's name goes into the CONF and ARM lines, while the EXPected line says FREQuency for
// every function. Rows that change one line use InitialWith; those that touch the function, the
// channel or several lines spell out the sequence.
TEST_F(Hp53131Test, ConfigureWritesTheStoredSetUp)
{
    RunSetters({
        {"initial values", [](Hp53131& d) { d.Configure(); }, kInitialConfiguration},
        {"setters alone send nothing",
         [](Hp53131& d) {
             // Setters of each kind without a Configure: nothing may reach the counter before it
             // is called.
             d.SetFunction(3);
             d.SetResolution(1);
             d.SetArmStopSource(3, 7);
             d.SetFiftyOhmInput(true);
         },
         {}},
        {"switches the other way", ConfigureAfter([](Hp53131& d) {
             // Only the values differ from the initial sequence; the order of the lines stays the
             // same whatever order the setters are called in.
             d.SetExternalReference(true);
             d.SetAutoExpectedValue(true);
             d.SetFiftyOhmInput(true);
             d.SetDisplayEnabled(false);
         }),
         {":ROSC:SOUR EXT", ":SENSe:FREQuency:EXPected1:AUTO ON", "INP1:IMP 50", "EVENT1:LEVEL 0", ":DISP:ENAB OFF",
          ":CONF:SCALar:FREQuency 500000000,0.1 (@1)", ":SENSe:FREQuency:ARM:STARt:SOURce IMMediate",
          ":SENSe:FREQuency:ARM:STOP:SOURce TIMer", ":SENSe:FREQuency:ARM:STOP:TIMer 0.1"}},
        {"expected value and resolution 0 are DEF", ConfigureAfter([](Hp53131& d) {
             // Exactly 0 stands for the counter's own default. Negative numbers are not taken for
             // it, as the next row shows.
             d.SetExpectedValue(0);
             d.SetResolution(0);
         }),
         InitialWith(5, ":CONF:SCALar:FREQuency DEF, DEF (@1)")},
        {"negative values are numbers", ConfigureAfter([](Hp53131& d) {
             d.SetExpectedValue(-5);
             d.SetResolution(-0.001);
         }),
         InitialWith(5, ":CONF:SCALar:FREQuency -5,-0.001 (@1)")},
        {"trigger level to 6 digits", ConfigureAfter([](Hp53131& d) { d.SetTriggerLevel(0.123456789); }),
         InitialWith(3, "EVENT1:LEVEL 0.123457")},
        {"negative trigger level", ConfigureAfter([](Hp53131& d) { d.SetTriggerLevel(-1.5); }),
         InitialWith(3, "EVENT1:LEVEL -1.5")},
        {"expected value to 15 digits", ConfigureAfter([](Hp53131& d) { d.SetExpectedValue(123456789.123); }),
         InitialWith(5, ":CONF:SCALar:FREQuency 123456789.123,0.1 (@1)")},
        {"small resolution", ConfigureAfter([](Hp53131& d) { d.SetResolution(1e-9); }),
         InitialWith(5, ":CONF:SCALar:FREQuency 500000000,1e-09 (@1)")},
        {"phase names the second channel", ConfigureAfter([](Hp53131& d) { d.SetFunction(3); }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:PHASe 500000000,0.1 (@1), (@2)", ":SENSe:PHASe:ARM:STARt:SOURce IMMediate",
          ":SENSe:PHASe:ARM:STOP:SOURce TIMer", ":SENSe:PHASe:ARM:STOP:TIMer 0.1"}},
        {"ratio from channel 2 to channel 1", ConfigureAfter([](Hp53131& d) {
             // Channels are stored from 0 and written from 1, so SetChannel(1) gives INP2 and
             // (@2). The measured channel comes first in the list and the second channel after it,
             // here (@2), (@1).
             d.SetChannel(1);
             d.SetSecondChannel(0);
             d.SetFunction(4);
         }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected2:AUTO OFF", "INP2:IMP 1M", "EVENT2:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:FREQ:RATio 500000000,0.1 (@2), (@1)", ":SENSe:FREQ:RATio:ARM:STARt:SOURce IMMediate",
          ":SENSe:FREQ:RATio:ARM:STOP:SOURce TIMer", ":SENSe:FREQ:RATio:ARM:STOP:TIMer 0.1"}},
        {"time interval", ConfigureAfter([](Hp53131& d) { d.SetFunction(2); }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:TINTerval 500000000,0.1 (@1), (@2)", ":SENSe:TINTerval:ARM:STARt:SOURce IMMediate",
          ":SENSe:TINTerval:ARM:STOP:SOURce TIMer", ":SENSe:TINTerval:ARM:STOP:TIMer 0.1"}},
        {"period is one channel", ConfigureAfter([](Hp53131& d) { d.SetFunction(1); }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:PERiod 500000000,0.1 (@1)", ":SENSe:PERiod:ARM:STARt:SOURce IMMediate",
          ":SENSe:PERiod:ARM:STOP:SOURce TIMer", ":SENSe:PERiod:ARM:STOP:TIMer 0.1"}},
        {"totalize, started externally, stopped after digits", ConfigureAfter([](Hp53131& d) {
             // Indexes point into the arm source names: 1 is EXTernal and 3 is DIGits. The last
             // line repeats the name of the stop source and carries its value, so 7 becomes DIGits
             // 7; only TIMer and DIGits have such a line.
             d.SetFunction(5);
             d.SetArmStartSource(1);
             d.SetArmStopSource(3, 7);
         }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:TOTalize 500000000,0.1 (@1)", ":SENSe:TOTalize:ARM:STARt:SOURce EXTernal",
          ":SENSe:TOTalize:ARM:STOP:SOURce DIGits", ":SENSe:TOTalize:ARM:STOP:DIGits 7"}},
        {"an external stop takes no value", ConfigureAfter([](Hp53131& d) { d.SetArmStopSource(1, 5); }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:FREQuency 500000000,0.1 (@1)", ":SENSe:FREQuency:ARM:STARt:SOURce IMMediate",
          ":SENSe:FREQuency:ARM:STOP:SOURce EXTernal"}},
        {"an immediate stop takes no value", ConfigureAfter([](Hp53131& d) { d.SetArmStopSource(0, 5); }),
         {":ROSC:SOUR INT", ":SENSe:FREQuency:EXPected1:AUTO OFF", "INP1:IMP 1M", "EVENT1:LEVEL 0", ":DISP:ENAB ON",
          ":CONF:SCALar:FREQuency 500000000,0.1 (@1)", ":SENSe:FREQuency:ARM:STARt:SOURce IMMediate",
          ":SENSe:FREQuency:ARM:STOP:SOURce IMMediate"}},
        {"a gate time to 15 digits", ConfigureAfter([](Hp53131& d) { d.SetArmStopSource(2, 0.123456789012345678); }),
         InitialWith(8, ":SENSe:FREQuency:ARM:STOP:TIMer 0.123456789012346")},
        {"a function past the list is refused", ConfigureAfter([](Hp53131& d) { d.SetFunction(6); }),
         kInitialConfiguration},
        {"a negative function is refused", ConfigureAfter([](Hp53131& d) { d.SetFunction(-1); }),
         kInitialConfiguration},
        {"a start source past the list is refused", ConfigureAfter([](Hp53131& d) { d.SetArmStartSource(4); }),
         kInitialConfiguration},
        {"a stop source past the list keeps source and value", ConfigureAfter([](Hp53131& d) {
             // One index past the end and one before the start. Had the value been stored in spite
             // of the refusal, the last line would read TIMer 9 and not TIMer 0.1.
             d.SetArmStopSource(4, 9);
             d.SetArmStopSource(-1, 9);
         }),
         kInitialConfiguration},
    });
}

// The getters answer from what the driver holds: no row scripts an answer or expects a line to be
// sent, not even for the channel count, which was settled on opening.
TEST_F(Hp53131Test, GettersGiveWhatWasStored)
{
    RunGetters({
        {"channel count of a 53131A without options", {}, [](Hp53131& d) { return d.ChannelCount(); }, {}, 2},
        {"channel", {}, [](Hp53131& d) { return d.Channel(); }, {}, 0u},
        {"a channel past the count is bounded by the count", {}, [](Hp53131& d) { return d.SetChannel(5); }, {},
         2u},
        {"the bounded channel is stored", {},
         [](Hp53131& d) {
             // Read back through Channel to show that the value SetChannel returned is also the
             // one it stored.
             d.SetChannel(5);
             return d.Channel();
         },
         {}, 2u},
        {"a channel within the count", {}, [](Hp53131& d) { return d.SetChannel(1); }, {}, 1u},
        {"second channel", {}, [](Hp53131& d) { return d.SecondChannel(); }, {}, 1},
        {"second channel stored without a test", {},
         [](Hp53131& d) {
             d.SetSecondChannel(-3);
             return d.SecondChannel();
         },
         {}, -3},
        {"resolution", {}, [](Hp53131& d) { return d.Resolution(); }, {}, 0.1},
        {"expected value", {}, [](Hp53131& d) { return d.ExpectedValue(); }, {}, 500000000.0},
        {"trigger level", {}, [](Hp53131& d) { return d.TriggerLevel(); }, {}, 0.0},
        {"trigger level stored", {},
         [](Hp53131& d) {
             // The setting can be read back without a Configure in between.
             d.SetTriggerLevel(-0.25);
             return d.TriggerLevel();
         },
         {}, -0.25},
        {"external reference", {}, [](Hp53131& d) { return d.ExternalReference(); }, {}, false},
        {"display", {}, [](Hp53131& d) { return d.DisplayEnabled(); }, {}, true},
        {"fifty ohm", {}, [](Hp53131& d) { return d.FiftyOhmInput(); }, {}, false},
        {"auto expected value", {}, [](Hp53131& d) { return d.AutoExpectedValue(); }, {}, false},
        {"function", {}, [](Hp53131& d) { return d.Function(); }, {}, 0},
        {"arm start", {}, [](Hp53131& d) { return d.ArmStartSource(); }, {}, 0},
        {"arm stop", {}, [](Hp53131& d) { return d.ArmStopSource(); }, {}, 2},
        {"function stored", {},
         [](Hp53131& d) {
             // 5 is the last function in the list, the highest index that is accepted.
             d.SetFunction(5);
             return d.Function();
         },
         {}, 5},
        {"a function past the list keeps the previous one", {},
         [](Hp53131& d) {
             // Set to 2 first, so that keeping the previous value can be told from falling back to
             // the initial 0.
             d.SetFunction(2);
             d.SetFunction(6);
             return d.Function();
         },
         {}, 2},
        {"an arm start past the list keeps the previous one", {},
         [](Hp53131& d) {
             // 3 is the last arm source, so this covers both sides of the upper limit: 3 is taken
             // and 4 is refused.
             d.SetArmStartSource(3);
             d.SetArmStartSource(4);
             return d.ArmStartSource();
         },
         {}, 3},
        {"an arm stop past the list keeps the previous one", {},
         [](Hp53131& d) {
             // 1 differs from the initial stop source 2, so the result shows that the earlier
             // choice was kept and not reset.
             d.SetArmStopSource(1, 0);
             d.SetArmStopSource(-2, 0);
             return d.ArmStopSource();
         },
         {}, 1},
        {"function names", {},
         [](Hp53131& d) {
             // Joined into one string, each name followed by a bar, so a single comparison covers
             // the names, their number and their order. The order matters because SetFunction
             // takes a position in this list.
             std::string all;
             for (const std::string& name : d.FunctionNames())
                 all += name + "|";
             return all;
         },
         {}, "FREQuency|PERiod|TINTerval|PHASe|FREQ:RATio|TOTalize|"},
        {"arm source names", {},
         [](Hp53131& d) {
             // One list serves both the start and the stop source; the same indexes mean the same
             // names in SetArmStartSource and SetArmStopSource.
             std::string all;
             for (const std::string& name : d.ArmSourceNames())
                 all += name + "|";
             return all;
         },
         {}, "IMMediate|EXTernal|TIMer|DIGits|"},
    });
}

TEST_F(Hp53131Test, RefusedIndexesAreTraced)
{
    // Must exist before the calls whose lines it is to collect.
    TestSupport::TraceLines trace;
    driver().SetFunction(6);
    driver().SetArmStartSource(-1);
    driver().SetArmStopSource(4, 1.0);
    // The accepted call is in the sequence to show that only refusals are traced: four calls,
    // three lines.
    driver().SetFunction(1); // accepted: no line
    const std::vector<std::string> refusals = trace.Containing("Hp53131::");
    // Fatal, because the checks below index the three lines in the order of the calls.
    ASSERT_EQ(3u, refusals.size()) << ::testing::PrintToString(trace.Lines());
    EXPECT_NE(std::string::npos, refusals[0].find("SetFunction: index 6"));
    EXPECT_NE(std::string::npos, refusals[1].find("SetArmStartSource: index -1"));
    EXPECT_NE(std::string::npos, refusals[2].find("SetArmStopSource: index 4"));
    // A refused index is settled within the driver; nothing goes to the counter.
    EXPECT_EQ(Lines{}, Sent());
}

// Without a session Configure, Measure and Initialize send nothing. The channel count is 1 until
// an opening has counted, and the stored settings can be read all the same.
TEST_F(Hp53131Test, ClosedSessionSendsNothing)
{
    RunClosed({
        {"configure", [](Hp53131& d) { d.Configure(); }},
        {"measure", [](Hp53131& d) { d.Measure(); }},
        {"initialize", [](Hp53131& d) { d.Initialize(); }},
        {"channel count before the first open", [](Hp53131& d) { return d.ChannelCount(); }, 1},
        {"the settings are kept", [](Hp53131& d) { return d.ExpectedValue(); }, 500000000.0},
    });
}

// ---- Opening --------------------------------------------------------------------

const Lines kOpening = {"*OPT?",
                        "*RST",
                        "*CLS",
                        "*SRE 0",
                        "*ESE 0",
                        ":STAT:PRES",
                        "*DDT #15FETC?",
                        ":DIAGnostic:CALibration:INTerpolator:AUTO OFF",
                        ":HCOPy:CONTinuous OFF",
                        ":SENSe:ROSCillator:EXTernal:CHECk OFF",
                        ":CALCulate:MATH:STATe OFF",
                        ":CALCulate2:LIMit:STATe OFF",
                        ":CALCulate3:AVERage:STATe OFF",
                        ":FORMat:DATA ASCii",
                        ":INITiate:CONTinuous OFF"};

// Leaves the driver closed, so a test can script the answer to "*OPT?" before Open asks for it.
class Hp53131OpenTest : public TestSupport::ClosedDriverFixture<Hp53131> {};

// One counter to open: options is its answer to "*OPT?", and channels is the count expected from
// that and the model in its identity.
struct OpenRow {
    const char* name;
    const char* identity;
    const char* options;
    std::int32_t channels;
};

TEST_F(Hp53131OpenTest, CountsTheChannelsAndBringsTheCounterToAKnownState)
{
    // A counter starts from 2 channels, and a 53 model gains one for each option item that names a
    // channel code. "030,001" gives 2 + 1, as 001 is no such code, and "050,050" gives 2 + 2.
    // "030050" is a single item and adds one, though it holds two codes. A model without 53 stays
    // at 2 whatever its options.
    const std::vector<OpenRow> rows = {
        {"53131A with one channel option", "HEWLETT-PACKARD,53131A,0,4613", "030,001", 3},
        {"53131A without options", "HEWLETT-PACKARD,53131A,0,4613", "0", 2},
        {"53230A with two channel options", "Agilent Technologies,53230A,MY1,02.05", "106,115", 4},
        {"one option naming two codes counts once", "HEWLETT-PACKARD,53132A,0,4613", "030050", 3},
        {"the same option twice counts twice", "HEWLETT-PACKARD,53131A,0,4613", "050,050", 4},
        {"a model without 53", "ACME,CNT91,0,1.0", "030", 2},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets an instrument with its own identity and a driver that is still closed, as
        // the count of 1 below confirms.
        Start({Bus::Gpib, row.identity}, false);
        // A fatal failure inside Start returns only from Start, so the test has to stop itself
        // here.
        ASSERT_FALSE(HasFatalFailure());
        // Scripted before Open, because "*OPT?" is the first line the opening sends.
        Script("*OPT?", row.options);
        EXPECT_EQ(1, driver().ChannelCount());

        driver().Open();

        ASSERT_TRUE(driver().IsOpen());
        EXPECT_EQ(row.channels, driver().ChannelCount());
        // The sequence is the same for every model, also for the one whose options are not
        // counted. In "*DDT #15FETC?" the #15 is a block header: one digit of length, then five
        // bytes, "FETC?". That line stores a command and asks for nothing.
        EXPECT_EQ(kOpening, Sent());
        // The device clear comes before "*CLS".
        EXPECT_EQ(1u, Visa::SimBench::Journal("viClear").size());
        // "*OPT?" is the only query of the opening, so its one scripted answer is enough.
        ExpectNoUnscriptedQuery();
    }
}

TEST_F(Hp53131OpenTest, OpeningAgainCountsAgainAndKeepsTheSettings)
{
    Script("*OPT?", "030,001");
    // Set while the driver is closed. The "*RST" of each opening resets the counter but not what
    // the driver has stored.
    driver().SetFunction(3);
    driver().Open();
    ASSERT_EQ(3, driver().ChannelCount());
    driver().Close();
    driver().Open();
    // Counting starts afresh on each opening; adding to the earlier count would give 4 here.
    EXPECT_EQ(3, driver().ChannelCount());
    EXPECT_EQ(3, driver().Function());
}

// "*OPT?" answers as long as the instrument likes: the items are counted in
// one pass. Indexed access walks the list from its head, so the steps it takes
// show whether opening does the work of one pass (four times the items, at most
// four times the steps) or of a pass per item (sixteen times the steps).
TEST_F(Hp53131OpenTest, CountsALongOptionListInOnePass)
{
    // What one opening gave: the channels counted, and the steps that indexed access to string
    // lists took meanwhile.
    struct Opening {
        std::int32_t channels = 0;
        std::uint64_t steps = 0;
    };
    // Every thousandth option adds a channel.
    auto openWith = [this](int items) {
        std::string options;
        // Indexes 999, 1999 and so on get the channel code, so 10000 items hold 10 of them and
        // 40000 hold 40.
        for (int i = 0; i < items; ++i)
            options += i % 1000 == 999 ? "030," : "001,";
        // Drops the comma after the last item, so the list does not end in an empty one.
        options.pop_back();
        Opening opening;
        Start({Bus::Gpib, "HEWLETT-PACKARD,53131A,0,4613"}, false);
        // Returns the zeroed result; the caller asks HasFatalFailure again and ends the test
        // before using it.
        if (HasFatalFailure())
            return opening;
        Script("*OPT?", options);
        // The step counter is a running total for the class, so only the difference across Open
        // belongs to this opening.
        const std::uint64_t before = Tolvex::StringList::IndexedStepsForTest();
        driver().Open();
        opening.steps = Tolvex::StringList::IndexedStepsForTest() - before;
        opening.channels = driver().ChannelCount();
        return opening;
    };

    const Opening small = openWith(10000);
    ASSERT_FALSE(HasFatalFailure());
    const Opening large = openWith(40000);
    ASSERT_FALSE(HasFatalFailure());

    // Two channels of the base unit and one for each channel option, which also shows that the
    // long answer was read to its end.
    EXPECT_EQ(2 + 10, small.channels);
    EXPECT_EQ(2 + 40, large.channels);
    // A pass per item costs about n * n / 2 steps: some 50 million for 10000 items and 800 million
    // for 40000, far above the limit of about 200 million. The extra 40000, one step for each
    // item, keeps the limit usable when the small run takes few steps or none.
    EXPECT_LE(large.steps, 4 * small.steps + 40000) << "10000 items: " << small.steps << " steps";
}

TEST_F(Hp53131OpenTest, WithoutAResourceItStaysClosedWithOneChannel)
{
    // A driver of its own, not the fixture's, because it must never have been given a resource.
    Hp53131 counter;
    counter.Open();
    EXPECT_FALSE(counter.IsOpen());
    EXPECT_EQ(1, counter.ChannelCount());
    // Open gives up before it reaches VISA: no session is tried and no line written. The journal
    // can be empty because the fixture's own driver has not been opened either.
    EXPECT_TRUE(Visa::SimBench::Journal("viOpen").empty());
    EXPECT_TRUE(Visa::SimBench::Journal("viWrite").empty());
}

} // namespace
