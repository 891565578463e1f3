// The SMA100 generators on a simulated instrument: channel 0 is driven as
// the SML's RF output, any other channel is the clock-synthesis output; the
// screen capture. Every operation's exact lines, the answers it parses and
// its fall-backs.
#include "drivers/sources/rf/RsSma100B.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FloatValues.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using TestSupport::NotWholeRow;
using TestSupport::Reading;
using Tolvex::RsSma100B;
using Answer = Visa::Answer;

using TestSupport::kNaN;
using TestSupport::kInfinity;

// Checks the SMA100 driver through tables of rows: an action run on the driver, the exact lines it
// has to send and, for getters, the scripted answers and the value read from them. The channel
// decides which command set an action uses, so actions for the clock output are mostly built by
// OnClock, which selects channel 1 first, while RF actions rely on a new driver starting on
// channel 0. Level rows also depend on the unit kept in the driver, which the helpers set before
// the level is written or read. The last table repeats reads and writes on a closed session, where
// reads must give fixed fall-back values.
class RsSma100BTest : public TestSupport::DriverFixture<RsSma100B> {};

// An operation on the clock-synthesis output (channel 1).
template <class F>
auto OnClock(F f)
{
    // The returned callable holds its own copy of f, as it runs later from a table row, after
    // OnClock has returned. Passing on f's result lets one wrapper serve setters, where it is
    // void, and getters. Selecting the channel sends nothing, so a row lists just the lines of f
    // itself.
    return [f](RsSma100B& d) {
        d.SetChannel(1);
        return f(d);
    };
}

// The unit has to be set before the level, because SetLevel converts with the unit in force when
// it is called. Units are 0 for Vpp, 1 for Vrms and 2 for dBm.
auto ClockLevelIn(std::int32_t unit, double value)
{
    return OnClock([unit, value](RsSma100B& d) {
        d.SetLevelUnit(unit);
        d.SetLevel(value);
    });
}

// The instrument is asked for dBm whatever the unit; the unit decides how the answer is converted,
// or, when it is unknown, that no query is sent.
auto ClockLevelReadIn(std::int32_t unit)
{
    return OnClock([unit](RsSma100B& d) {
        d.SetLevelUnit(unit);
        return d.Level();
    });
}

// The query stands in the row twice: as the key of the scripted answer and as the line that must
// have been sent. A row that expects no query can't be built with this helper.
TestSupport::GetterRow<RsSma100B> ClockLevel(const std::string& name, const std::string& answer, std::int32_t unit,
                                              Reading expected)
{
    return {name, {{":CSYNthesis:POWer?", answer}}, ClockLevelReadIn(unit), {":CSYNthesis:POWer?"}, expected};
}

// Levels in volts come through a power of ten and a square root, whose last bits may differ
// between math libraries, hence a tolerance instead of equality.
Reading About(double value)
{
    return Reading::Near(value, 1e-12);
}

// An empty list of lines demands that nothing is sent, as for an output type outside 0 to 3 or for
// modulation, which the clock output doesn't offer. Frequency keeps twelve digits but phase six,
// so 12.3456789 goes out as 12.3457.
TEST_F(RsSma100BTest, ClockSynthesisSetters)
{
    RunSetters({
        {"frequency 100 MHz", OnClock([](RsSma100B& d) { d.SetFrequency(1e8); }), {":CSYNthesis:FREQuency 100000000"}},
        {"frequency of twelve digits", OnClock([](RsSma100B& d) { d.SetFrequency(123456789.125); }),
         {":CSYNthesis:FREQuency 123456789.125"}},
        {"phase", OnClock([](RsSma100B& d) { d.SetPhase(45.5); }), {":CSYNthesis:PHASe 45.5"}},
        {"phase at six digits", OnClock([](RsSma100B& d) { d.SetPhase(12.3456789); }),
         {":CSYNthesis:PHASe 12.3457"}},
        {"output on", OnClock([](RsSma100B& d) { d.SetOutputEnabled(true); }), {":CSYNthesis:STATe ON"}},
        {"output off", OnClock([](RsSma100B& d) { d.SetOutputEnabled(false); }), {":CSYNthesis:STATe OFF"}},
        {"single-ended sine", OnClock([](RsSma100B& d) { d.SetOutputType(0); }), {":CSYNthesis:OTYPe SESine"}},
        {"differential sine", OnClock([](RsSma100B& d) { d.SetOutputType(1); }), {":CSYNthesis:OTYPe DSINe"}},
        {"differential square", OnClock([](RsSma100B& d) { d.SetOutputType(2); }), {":CSYNthesis:OTYPe DSQuare"}},
        {"CMOS", OnClock([](RsSma100B& d) { d.SetOutputType(3); }), {":CSYNthesis:OTYPe CMOS"}},
        {"no output type 4", OnClock([](RsSma100B& d) { d.SetOutputType(4); }), {}},
        {"no modulation", OnClock([](RsSma100B& d) { d.SetModulationEnabled(true); }), {}},
        {"channel 5 is the clock output", [](RsSma100B& d) {
             // Channel 5 is beyond the reported count of two, yet it is neither refused nor turned
             // back to 0: what isn't 0 drives the clock output.
             d.SetChannel(5);
             d.SetOutputEnabled(true);
         },
         {":CSYNthesis:STATe ON"}},
        // Settings of the whole instrument, whatever the channel.
        {"reference", OnClock([](RsSma100B& d) { d.SetExternalReference(true); }),
         {":SOURce:ROSCillator:SOURce EXT"}},
        {"burst", OnClock([](RsSma100B& d) { d.SetBurstEnabled(true); }), {":BURS:STAT ON"}},
        {"channel is kept here", [](RsSma100B& d) { d.SetChannel(1); }, {}},
    });
}

// The clock output's level both ways: a sine into 50 ohm, 0 dBm = 0.632 Vpp
// = 0.224 Vrms, the power limited to [-24, 10] dBm.
TEST_F(RsSma100BTest, ClockSynthesisLevelGoesOutAsPower)
{
    // Volts become power by Vpp squared / 8 / 50 ohm, or Vrms squared / 50 ohm: 0.2 Vpp is 0.1 mW,
    // so -10 dBm, and 0.1 Vrms is 0.2 mW, so -6.9897 dBm. The limit applies after the conversion:
    // 10 Vpp would be about 24 dBm and goes out as 10. Zero volts must be refused before that,
    // since its logarithm is minus infinity and the limit would turn it into a valid -24 dBm.
    RunSetters({
        {"dBm", ClockLevelIn(2, -3.5), {":CSYNthesis:POWer -3.5 dBm"}},
        {"dBm at nine digits", ClockLevelIn(2, -3.123456789), {":CSYNthesis:POWer -3.12345679 dBm"}},
        {"dBm below the range", ClockLevelIn(2, -30), {":CSYNthesis:POWer -24 dBm"}},
        {"dBm above the range", ClockLevelIn(2, 15), {":CSYNthesis:POWer 10 dBm"}},
        {"dBm at the lower end", ClockLevelIn(2, -24), {":CSYNthesis:POWer -24 dBm"}},
        {"dBm NaN passes the range", ClockLevelIn(2, kNaN), {":CSYNthesis:POWer nan dBm"}},
        {"0.632 Vpp is 0 dBm", ClockLevelIn(0, 0.6324555320336759), {":CSYNthesis:POWer 0 dBm"}},
        {"0.2 Vpp is -10 dBm", ClockLevelIn(0, 0.2), {":CSYNthesis:POWer -10 dBm"}},
        {"2 Vpp is 10 dBm", ClockLevelIn(0, 2.0), {":CSYNthesis:POWer 10 dBm"}},
        {"10 Vpp is above the range", ClockLevelIn(0, 10.0), {":CSYNthesis:POWer 10 dBm"}},
        {"1 mVpp is below the range", ClockLevelIn(0, 1e-3), {":CSYNthesis:POWer -24 dBm"}},
        {"infinite volts are the upper end", ClockLevelIn(0, kInfinity), {":CSYNthesis:POWer 10 dBm"}},
        {"0.224 Vrms is 0 dBm", ClockLevelIn(1, 0.22360679774997896), {":CSYNthesis:POWer 0 dBm"}},
        {"0.707 Vrms is 10 dBm", ClockLevelIn(1, 0.7071067811865476), {":CSYNthesis:POWer 10 dBm"}},
        {"0.1 Vrms", ClockLevelIn(1, 0.1), {":CSYNthesis:POWer -6.98970004 dBm"}},
        {"1 Vrms is above the range", ClockLevelIn(1, 1.0), {":CSYNthesis:POWer 10 dBm"}},
        // Volts the output can't have: nothing is sent, on no output.
        {"0 Vpp", ClockLevelIn(0, 0), {}},
        {"negative Vpp", ClockLevelIn(0, -1), {}},
        {"NaN Vpp", ClockLevelIn(0, kNaN), {}},
        {"0 Vrms", ClockLevelIn(1, 0), {}},
        {"NaN Vrms", ClockLevelIn(1, kNaN), {}},
        {"unit 3", ClockLevelIn(3, 1), {}},
        {"unit -1", ClockLevelIn(-1, 1), {}},
    });
    // The way back: 10 dBm is 10 mW, which into 50 ohm is 0.707 Vrms or 2 Vpp. An answer that
    // can't be parsed must be caught before the conversion, as a fall-back of 0 would count as 0
    // dBm. The cut answer shows the same danger: "-1" alone is a valid number and would read as
    // about 0.564 Vpp.
    RunGetters({
        ClockLevel("0 dBm in Vpp", "0", 0, 0.6324555320336759),
        ClockLevel("10 dBm in Vpp", "10", 0, About(2.0)),
        ClockLevel("-10 dBm in Vpp", "-1.0E+01", 0, About(0.2)),
        ClockLevel("0 dBm in Vrms", "0", 1, About(0.22360679774997896)),
        ClockLevel("10 dBm in Vrms", "10", 1, About(0.7071067811865476)),
        ClockLevel("dBm", "-5.5", 2, -5.5),
        ClockLevel("dBm of an empty answer", "", 2, 0.0),
        // No power is no level: not the 0.632 V of 0 dBm.
        ClockLevel("Vpp of an empty answer", "", 0, 0.0),
        ClockLevel("Vrms of an empty answer", "", 1, 0.0),
        ClockLevel("Vpp of an answer that is no number", "ERR", 0, 0.0),
        NotWholeRow<RsSma100B>("Vpp of \"-1\" of \"-1.0E+01\", then a time-out", ":CSYNthesis:POWer?",
                               Answer::Text("-1.0E+01").CutAfter(2), ClockLevelReadIn(0), 0.0),
        {"unit 3 asks nothing", {}, ClockLevelReadIn(3), {}, 0.0},
    });
}

// The type is recognised from the short forms DSIN, DSQ and SES as well, though the setter writes
// the longer DSINe, DSQuare and SESine.
TEST_F(RsSma100BTest, ClockSynthesisGetters)
{
    RunGetters({
        {"frequency", {{":CSYNthesis:FREQuency?", "1E+08"}}, OnClock([](RsSma100B& d) { return d.Frequency(); }),
         {":CSYNthesis:FREQuency?"}, 1e8},
        {"phase", {{":CSYNthesis:PHASe?", "45.5"}}, OnClock([](RsSma100B& d) { return d.Phase(); }),
         {":CSYNthesis:PHASe?"}, 45.5},
        {"output 1", {{":CSYNthesis:STATe?", "1"}}, OnClock([](RsSma100B& d) { return d.OutputEnabled(); }),
         {":CSYNthesis:STATe?"}, true},
        {"output ON", {{":CSYNthesis:STATe?", "ON"}}, OnClock([](RsSma100B& d) { return d.OutputEnabled(); }),
         {":CSYNthesis:STATe?"}, true},
        {"output 0", {{":CSYNthesis:STATe?", "0"}}, OnClock([](RsSma100B& d) { return d.OutputEnabled(); }),
         {":CSYNthesis:STATe?"}, false},
        {"type DSIN", {{":CSYNthesis:OTYPe?", "DSIN"}}, OnClock([](RsSma100B& d) { return d.OutputType(); }),
         {":CSYNthesis:OTYPe?"}, 1u},
        {"type DSQ", {{":CSYNthesis:OTYPe?", "DSQ"}}, OnClock([](RsSma100B& d) { return d.OutputType(); }),
         {":CSYNthesis:OTYPe?"}, 2u},
        {"type CMOS", {{":CSYNthesis:OTYPe?", "CMOS"}}, OnClock([](RsSma100B& d) { return d.OutputType(); }),
         {":CSYNthesis:OTYPe?"}, 3u},
        {"type SES", {{":CSYNthesis:OTYPe?", "SES"}}, OnClock([](RsSma100B& d) { return d.OutputType(); }),
         {":CSYNthesis:OTYPe?"}, 0u},
        {"no modulation", {}, OnClock([](RsSma100B& d) { return d.ModulationEnabled(); }), {}, false},
        {"channel 5", {}, [](RsSma100B& d) { d.SetChannel(5); return d.Channel(); }, {}, 5},
        {"two channels", {}, [](RsSma100B& d) { return d.ChannelCount(); }, {}, 2},
        {"reference on the clock channel", {{":SOURce:ROSCillator:SOURce?", "EXT"}},
         OnClock([](RsSma100B& d) { return d.ExternalReference(); }), {":SOURce:ROSCillator:SOURce?"}, true},
        {"burst on the clock channel", {{":BURS:STAT?", "1"}},
         OnClock([](RsSma100B& d) { return d.BurstEnabled(); }), {":BURS:STAT?"}, true},
        {"level unit is the instrument's", {},
         [](RsSma100B& d) {
             // The unit is set while channel 0 is selected and read back on channel 1, so both
             // outputs share one unit.
             d.SetLevelUnit(0);
             d.SetChannel(1);
             return d.LevelUnit();
         },
         {}, 0},
    });
}

// Uses the shared switch rows with the clock's own query, so the clock output is held to the same
// reading of on and off as the LF generator's output.
TEST_F(RsSma100BTest, ClockOutputReadsOnOnlyFromOneOrOn)
{
    RunGetters(RfTest::SwitchRows<RsSma100B>("clock output", ":CSYNthesis:STATe?",
                                             OnClock([](RsSma100B& d) { return d.OutputEnabled(); })));
}

// Channel 0 is the RF output, exactly as the SML drives it.
TEST_F(RsSma100BTest, RfOutputOnChannelZero)
{
    // Power is limited at -135 dBm here, not at the clock output's -24, and a level in volts goes
    // out as volts without becoming dBm. The first rows select neither channel nor unit: they need
    // a new driver to start on channel 0 in dBm.
    RunSetters({
        {"frequency", [](RsSma100B& d) { d.SetFrequency(1e9); }, {":SOUR:FREQ:CW 1.000000000 GHz"}},
        {"power", [](RsSma100B& d) { d.SetLevel(-150); }, {":POW -135 dBm"}},
        {"voltage level", [](RsSma100B& d) {
             d.SetLevelUnit(0);
             d.SetLevel(0.5);
         },
         {":SOUR:POW:LEV:IMM:AMPL 500.000000 mV"}},
        {"phase", [](RsSma100B& d) { d.SetPhase(90); }, {":SOUR:PHASe1 90.0000000 DEG"}},
        {"output", [](RsSma100B& d) { d.SetOutputEnabled(true); }, {":OUTPut1:STATe ON"}},
        {"modulation", [](RsSma100B& d) { d.SetModulationEnabled(true); }, {":OUTP:MOD ON"}},
        {"no output type", [](RsSma100B& d) { d.SetOutputType(2); }, {}},
        {"back from the clock output", [](RsSma100B& d) {
             // Going to channel 1 and back must leave nothing of the clock output behind: the
             // switch goes out in the RF command again.
             d.SetChannel(1);
             d.SetChannel(0);
             d.SetOutputEnabled(false);
         },
         {":OUTPut1:STATe OFF"}},
    });
    RunGetters({
        {"frequency", {{":SOUR:FREQ:CW?", "1E9"}}, [](RsSma100B& d) { return d.Frequency(); }, {":SOUR:FREQ:CW?"},
         1e9},
        {"power", {{":POW?", "-20"}}, [](RsSma100B& d) { return d.Level(); }, {":POW?"}, -20.0},
        {"voltage level, not converted", {{":SOUR:POW:LEV:IMM:AMPL?", "0.5"}},
         [](RsSma100B& d) {
             // With this unit the clock output would ask for power and convert it; the RF output
             // asks for the voltage and returns the number as it came.
             d.SetLevelUnit(1);
             return d.Level();
         },
         {":SOUR:POW:LEV:IMM:AMPL?"}, 0.5},
        {"phase", {{":SOUR:PHASe1?", "90"}}, [](RsSma100B& d) { return d.Phase(); }, {":SOUR:PHASe1?"}, 90.0},
        {"output", {{":OUTPut1:STATe?", "1"}}, [](RsSma100B& d) { return d.OutputEnabled(); }, {":OUTPut1:STATe?"},
         true},
        {"modulation", {{":OUTP:MOD?", "ON"}}, [](RsSma100B& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"},
         true},
        {"no output type", {}, [](RsSma100B& d) { return d.OutputType(); }, {}, 0u},
    });
}

TEST_F(RsSma100BTest, CaptureScreen)
{
    // Format and region have to be set before the data is asked for, or the picture would come in
    // whatever setting was last in force.
    const TestSupport::Lines sent = {":HCOPy:DEVice:LANGuage BMP", ":HCOPy:REGion ALL", ":HCOPy:DATA?"};
    auto capture = [](RsSma100B& d) { return d.CaptureScreen(); };
    // The length is given because a plain literal would end at the zero behind "BM". Ten counts
    // the nine bytes written here and the literal's closing zero.
    const std::string bitmap("BM\x00\x01\n\r#2\xFF", 10);
    // A block starts with "#", the number of length digits, then the length: "#15ABCDE" announces
    // five bytes. "#19ABCDE" announces nine and brings five, and "#3" lacks its three digits, so
    // both give an empty result instead of a partial picture. "#0" has no length, so what follows
    // is taken to the end.
    RunGetters({
        {"definite block", {{":HCOPy:DATA?", Answer::Raw("#15ABCDE")}}, capture, sent, "ABCDE"},
        // The data is not cut at the declared length.
        {"the line feed behind the block stays on the data", {{":HCOPy:DATA?", Answer::Text("#15ABCDE")}},
         capture, sent, "ABCDE\n"},
        {"bytes behind the block stay on the data", {{":HCOPy:DATA?", Answer::Raw("#13XYZ\r\n")}}, capture, sent,
         "XYZ\r\n"},
        {"binary data with line feeds and zeros", {{":HCOPy:DATA?", Answer::DefiniteBlock(bitmap)}}, capture, sent,
         bitmap + "\n"},
        {"block shorter than it announces", {{":HCOPy:DATA?", Answer::Raw("#19ABCDE")}}, capture, sent, ""},
        {"header cut short", {{":HCOPy:DATA?", Answer::Raw("#3")}}, capture, sent, ""},
        {"indefinite block", {{":HCOPy:DATA?", Answer::Raw("#0ABC")}}, capture, sent, "ABC"},
        {"no block: the whole answer", {{":HCOPy:DATA?", Answer::Raw("BMXYZ")}}, capture, sent, "BMXYZ"},
        {"on the clock channel too", {{":HCOPy:DATA?", Answer::Raw("#13XYZ")}}, OnClock(capture), sent, "XYZ"},
    });
}

// With no answer to convert, the clock level reads 0 in volts too, not the 0.632 Vpp that 0 dBm
// would give. Rows that end after the action are setters and have no value to compare.
TEST_F(RsSma100BTest, ClosedSession)
{
    RunClosed({
        {"capture", [](RsSma100B& d) { return d.CaptureScreen(); }, ""},
        {"clock frequency", OnClock([](RsSma100B& d) { return d.Frequency(); }), 0.0},
        {"clock level in dBm", ClockLevelReadIn(2), 0.0},
        {"clock level in Vpp", ClockLevelReadIn(0), 0.0},
        {"clock level in Vrms", ClockLevelReadIn(1), 0.0},
        {"clock phase", OnClock([](RsSma100B& d) { return d.Phase(); }), 0.0},
        {"clock output", OnClock([](RsSma100B& d) { return d.OutputEnabled(); }), false},
        {"clock output type", OnClock([](RsSma100B& d) { return d.OutputType(); }), 0u},
        {"RF frequency", [](RsSma100B& d) { return d.Frequency(); }, 0.0},
        {"RF output", [](RsSma100B& d) { return d.OutputEnabled(); }, false},
        {"set clock frequency", OnClock([](RsSma100B& d) { d.SetFrequency(1e8); })},
        {"set clock level", ClockLevelIn(0, 1)},
        {"set clock output", OnClock([](RsSma100B& d) { d.SetOutputEnabled(true); })},
        {"set clock output type", OnClock([](RsSma100B& d) { d.SetOutputType(1); })},
        {"set RF frequency", [](RsSma100B& d) { d.SetFrequency(1e9); }},
    });
}

} // namespace
