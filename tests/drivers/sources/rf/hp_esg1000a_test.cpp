// The RF output of the ESG generators on a simulated instrument: every
// operation's exact lines, the answers it parses and its fall-backs.
#include "drivers/sources/rf/HpESG1000A.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FloatValues.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Tolvex::HpESG1000A;

using TestSupport::kNaN;
using TestSupport::NotWholeRow;

using RfTest::LevelIn;
using RfTest::LevelReadIn;

// Checks one RF driver row by row against exact command text, parsed values and the values given
// without a session. The level unit is the state that links the rows: it is kept in the driver,
// writes nothing itself, and decides which command a later level call uses. LevelIn and
// LevelReadIn therefore set the unit before they touch the level. Answers cut short or failed are
// built with NotWholeRow and must read as 0.0, never as the part that arrived.
class HpESG1000ATest : public TestSupport::DriverFixture<HpESG1000A> {};

// Unit 2 sends :POW in dBm, held within -135 to 20. Units 0 and 1 share the longer amplitude
// command and its mV suffix, and 250 goes out there although it lies far above the dBm limit. Any
// other unit sends nothing. Both level formats keep six significant digits, so 1234.5678 gives
// 1234.57, while a frequency keeps thirteen in 1234567890.125.
TEST_F(HpESG1000ATest, Setters)
{
    // The phase rows pin an engineering format: the number is scaled to a prefix, so 0.5 goes out
    // as 500.000000 mDEG and 2e-6 as 2.00000000 uDEG. The count of digits is part of the expected
    // text and is not constant: 45 is written with nine significant digits, 10 and 1000 with ten.
    // A change of formatter has to reproduce each of these strings, including the plain DEG for
    // zero.
    RunSetters({
        // Frequencies keep every digit the caller gave.
        {"frequency 1 GHz", [](HpESG1000A& d) { d.SetFrequency(1e9); }, {":SOUR:FREQ:CW 1000000000 Hz"}},
        {"frequency of ten digits", [](HpESG1000A& d) { d.SetFrequency(1234567890); },
         {":SOUR:FREQ:CW 1234567890 Hz"}},
        {"frequency with a fraction of a hertz", [](HpESG1000A& d) { d.SetFrequency(1234567890.125); },
         {":SOUR:FREQ:CW 1234567890.125 Hz"}},
        {"frequency 2.5 MHz", [](HpESG1000A& d) { d.SetFrequency(2.5e6); }, {":SOUR:FREQ:CW 2500000 Hz"}},
        {"frequency below a hertz", [](HpESG1000A& d) { d.SetFrequency(0.1); }, {":SOUR:FREQ:CW 0.1 Hz"}},
        {"power in the new driver's unit", [](HpESG1000A& d) { d.SetLevel(-10); }, {":POW -10 dBm"}},
        {"power below the range", LevelIn(2, -150), {":POW -135 dBm"}},
        {"power above the range", LevelIn(2, 25), {":POW 20 dBm"}},
        {"power at six digits", LevelIn(2, -10.123456789), {":POW -10.1235 dBm"}},
        {"power NaN passes the range", LevelIn(2, kNaN), {":POW nan dBm"}},
        {"voltage level, unit 0", LevelIn(0, 250), {":SOUR:POW:LEV:IMM:AMPL 250 mV"}},
        {"voltage level, unit 1", LevelIn(1, 250), {":SOUR:POW:LEV:IMM:AMPL 250 mV"}},
        {"voltage level of seven digits", LevelIn(0, 1234.5678), {":SOUR:POW:LEV:IMM:AMPL 1234.57 mV"}},
        {"level in unit 3 sends nothing", LevelIn(3, 250), {}},
        {"level in unit -1 sends nothing", LevelIn(-1, 250), {}},
        {"phase 0.5", [](HpESG1000A& d) { d.SetPhase(0.5); }, {":SOUR:PHASe 500.000000 mDEG"}},
        {"phase 45", [](HpESG1000A& d) { d.SetPhase(45); }, {":SOUR:PHASe 45.0000000 DEG"}},
        {"phase -90", [](HpESG1000A& d) { d.SetPhase(-90); }, {":SOUR:PHASe -90.0000000 DEG"}},
        {"phase 0", [](HpESG1000A& d) { d.SetPhase(0); }, {":SOUR:PHASe 0.00000000 DEG"}},
        {"phase 1000", [](HpESG1000A& d) { d.SetPhase(1000); }, {":SOUR:PHASe 1.000000000 kDEG"}},
        {"phase 10", [](HpESG1000A& d) { d.SetPhase(10); }, {":SOUR:PHASe 10.00000000 DEG"}},
        {"phase in micro degrees", [](HpESG1000A& d) { d.SetPhase(2e-6); }, {":SOUR:PHASe 2.00000000 uDEG"}},
        {"output on", [](HpESG1000A& d) { d.SetOutputEnabled(true); }, {":OUTP:STAT ON"}},
        {"output off", [](HpESG1000A& d) { d.SetOutputEnabled(false); }, {":OUTP:STAT OFF"}},
        {"modulation on", [](HpESG1000A& d) { d.SetModulationEnabled(true); }, {":OUTP:MOD ON"}},
        {"modulation off", [](HpESG1000A& d) { d.SetModulationEnabled(false); }, {":OUTP:MOD OFF"}},
        {"burst on", [](HpESG1000A& d) { d.SetBurstEnabled(true); }, {":BURS:STAT ON"}},
        {"burst off", [](HpESG1000A& d) { d.SetBurstEnabled(false); }, {":BURS:STAT OFF"}},
        {"channel is ignored", [](HpESG1000A& d) { d.SetChannel(1); }, {}},
        {"level unit is kept here", [](HpESG1000A& d) { d.SetLevelUnit(0); }, {}},
        {"external reference is ignored", [](HpESG1000A& d) { d.SetExternalReference(true); }, {}},
        {"output type is ignored", [](HpESG1000A& d) { d.SetOutputType(2); }, {}},
    });
}

// Level() asks a different query for each unit, and its number comes back unconverted: "-13" read
// in unit 0 gives -13.0. In unit 3 it asks nothing and gives 0.0, yet the unit itself is kept as
// set, so 7 reads back as 7. The rows that set a channel, reference or output type before reading
// it show that those calls leave no trace in the driver.
TEST_F(HpESG1000ATest, Getters)
{
    // The cut frequency is the telling case: its first seven characters, "+1.2345", are a valid
    // number by themselves, so a driver that parsed whatever had arrived would report 1.2345 Hz in
    // place of 1.23456789012 GHz. The expected value is 0.0, the same as for the text "ERR".
    RunGetters({
        {"frequency", {{":SOUR:FREQ:CW?", "+1.23456789012E+09"}}, [](HpESG1000A& d) { return d.Frequency(); },
         {":SOUR:FREQ:CW?"}, 1.23456789012e9},
        {"frequency not a number", {{":SOUR:FREQ:CW?", "ERR"}}, [](HpESG1000A& d) { return d.Frequency(); },
         {":SOUR:FREQ:CW?"}, 0.0},
        NotWholeRow<HpESG1000A>("frequency cut after \"+1.2345\"", ":SOUR:FREQ:CW?",
                                Visa::Answer::Text("+1.23456789012E+09").CutAfter(7),
                                [](HpESG1000A& d) { return d.Frequency(); }, 0.0),
        {"power", {{":POW?", "-1.05E+01"}}, LevelReadIn(2), {":POW?"}, -10.5},
        NotWholeRow<HpESG1000A>("power read that fails", ":POW?", Visa::Answer::IoError(), LevelReadIn(2), 0.0),
        {"voltage level, not converted", {{":SOUR:POW:LEV:IMM:AMPL?", "-13"}}, LevelReadIn(0),
         {":SOUR:POW:LEV:IMM:AMPL?"}, -13.0},
        {"voltage level in unit 1", {{":SOUR:POW:LEV:IMM:AMPL?", "0.25"}}, LevelReadIn(1),
         {":SOUR:POW:LEV:IMM:AMPL?"}, 0.25},
        {"level in unit 3 asks nothing", {}, LevelReadIn(3), {}, 0.0},
        {"phase", {{":SOUR:PHASe?", "+4.5E+01"}}, [](HpESG1000A& d) { return d.Phase(); }, {":SOUR:PHASe?"}, 45.0},
        {"output 1", {{":OUTP:STAT?", "1"}}, [](HpESG1000A& d) { return d.OutputEnabled(); }, {":OUTP:STAT?"}, true},
        {"output 0", {{":OUTP:STAT?", "0"}}, [](HpESG1000A& d) { return d.OutputEnabled(); }, {":OUTP:STAT?"}, false},
        {"output ON", {{":OUTP:STAT?", "ON"}}, [](HpESG1000A& d) { return d.OutputEnabled(); }, {":OUTP:STAT?"}, true},
        {"output OFF", {{":OUTP:STAT?", "OFF"}}, [](HpESG1000A& d) { return d.OutputEnabled(); }, {":OUTP:STAT?"},
         false},
        {"modulation 1", {{":OUTP:MOD?", "1"}}, [](HpESG1000A& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"},
         true},
        {"modulation on, lower case", {{":OUTP:MOD?", "on"}}, [](HpESG1000A& d) { return d.ModulationEnabled(); },
         {":OUTP:MOD?"}, true},
        {"modulation 0", {{":OUTP:MOD?", "0"}}, [](HpESG1000A& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"},
         false},
        {"burst ON", {{":BURS:STAT?", "ON"}}, [](HpESG1000A& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, true},
        {"burst 1", {{":BURS:STAT?", "1"}}, [](HpESG1000A& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, true},
        {"burst Off", {{":BURS:STAT?", "Off"}}, [](HpESG1000A& d) { return d.BurstEnabled(); }, {":BURS:STAT?"},
         false},
        {"one channel", {}, [](HpESG1000A& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](HpESG1000A& d) { d.SetChannel(1); return d.Channel(); }, {}, 0},
        {"level unit of a new driver", {}, [](HpESG1000A& d) { return d.LevelUnit(); }, {}, 2},
        {"level unit as set", {}, [](HpESG1000A& d) { d.SetLevelUnit(0); return d.LevelUnit(); }, {}, 0},
        {"level unit outside 0..2 is kept", {}, [](HpESG1000A& d) { d.SetLevelUnit(7); return d.LevelUnit(); }, {},
         7},
        {"internal reference", {}, [](HpESG1000A& d) { d.SetExternalReference(true); return d.ExternalReference(); },
         {}, false},
        {"no output type", {}, [](HpESG1000A& d) { d.SetOutputType(2); return d.OutputType(); }, {}, 0u},
        {"no screen capture", {}, [](HpESG1000A& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

// Both level paths are covered: "power" relies on the new driver's unit 2, and "voltage level"
// selects unit 0 first.
TEST_F(HpESG1000ATest, ClosedSession)
{
    // The level unit has to work without a session, and 1 is used because a new driver already
    // holds 2. The setters get values that the open-session rows show being sent, such as 1e9 and
    // -10, so nothing but the closed session can account for the silence.
    RunClosed({
        {"frequency", [](HpESG1000A& d) { return d.Frequency(); }, 0.0},
        {"power", [](HpESG1000A& d) { return d.Level(); }, 0.0},
        {"voltage level", LevelReadIn(0), 0.0},
        {"phase", [](HpESG1000A& d) { return d.Phase(); }, 0.0},
        {"output", [](HpESG1000A& d) { return d.OutputEnabled(); }, false},
        {"modulation", [](HpESG1000A& d) { return d.ModulationEnabled(); }, false},
        {"burst", [](HpESG1000A& d) { return d.BurstEnabled(); }, false},
        {"level unit", [](HpESG1000A& d) { d.SetLevelUnit(1); return d.LevelUnit(); }, 1},
        {"set frequency", [](HpESG1000A& d) { d.SetFrequency(1e9); }},
        {"set power", [](HpESG1000A& d) { d.SetLevel(-10); }},
        {"set phase", [](HpESG1000A& d) { d.SetPhase(45); }},
        {"set output", [](HpESG1000A& d) { d.SetOutputEnabled(true); }},
        {"set modulation", [](HpESG1000A& d) { d.SetModulationEnabled(true); }},
        {"set burst", [](HpESG1000A& d) { d.SetBurstEnabled(true); }},
    });
}

} // namespace
