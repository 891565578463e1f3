// The RF output of the SML03 on a simulated instrument: every operation's
// exact lines, the answers it parses and its fall-backs.
#include "drivers/sources/rf/RsSml.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FloatValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Tolvex::RsSml;

using TestSupport::kNaN;

using RfTest::LevelIn;
using RfTest::LevelReadIn;

// Checks the SML's RF output by tables: an action on the driver, the exact lines it must send and,
// for getters, the scripted answer and the value read from it. The level unit chosen before a
// level is written or read decides between the power command, the voltage command and no command
// at all. The expected defaults hold only when a row starts from a new driver, not from the
// settings of the row before. The closed-session table then takes the same operations without an
// instrument to answer, expecting zero, false or nothing.
class RsSmlTest : public TestSupport::DriverFixture<RsSml> {};

// Makes the action for a frequency row. The driver sets no lower limit of 0.1 Hz as the LF one
// does: 0 goes out as 0 Hz.
auto Frequency(double hertz)
{
    return [hertz](RsSml& d) { d.SetFrequency(hertz); };
}

TEST_F(RsSmlTest, Setters)
{
    // The prefix is picked so that the figure lies between 1 and 1000, with nine significant
    // digits: 1500 becomes "1.50000000 kHz" and 0.5 V "500.000000 mV". Frequency leaves the prefix
    // out below a hertz, but phase may use it, so 0.25 goes out as "250.000000 mDEG". The limits
    // of -135 and 20 dBm apply to power; NaN is neither below nor above them and goes out as
    // "nan". Units 0 and 1 share the voltage command, with no conversion between Vpp and Vrms.
    RunSetters({
        {"frequency 1 GHz", Frequency(1e9), {":SOUR:FREQ:CW 1.000000000 GHz"}},
        {"frequency of ten digits", Frequency(1234567890), {":SOUR:FREQ:CW 1.23456789 GHz"}},
        {"frequency 2.5 GHz", Frequency(2.5e9), {":SOUR:FREQ:CW 2.50000000 GHz"}},
        {"frequency 0", Frequency(0), {":SOUR:FREQ:CW 0.00000000 Hz"}},
        {"frequency 1.5 kHz", Frequency(1500), {":SOUR:FREQ:CW 1.50000000 kHz"}},
        // "mHz" would be read as megahertz: below a hertz the prefix is left out.
        {"frequency 0.5 Hz", Frequency(0.5), {":SOUR:FREQ:CW 0.500000000 Hz"}},
        {"frequency 0.1 Hz", Frequency(0.1), {":SOUR:FREQ:CW 0.100000000 Hz"}},
        {"frequency of nine digits below a hertz", Frequency(0.123456789), {":SOUR:FREQ:CW 0.123456789 Hz"}},
        {"frequency in micro hertz", Frequency(2e-6), {":SOUR:FREQ:CW 0.00000200000000 Hz"}},
        {"frequency NaN", Frequency(kNaN), {":SOUR:FREQ:CW NaN"}},
        {"power in the new driver's unit", [](RsSml& d) { d.SetLevel(-10.123456789); }, {":POW -10.1234568 dBm"}},
        {"power above the range", LevelIn(2, 30), {":POW 20 dBm"}},
        {"power below the range", LevelIn(2, -140), {":POW -135 dBm"}},
        {"power NaN passes the range", LevelIn(2, kNaN), {":POW nan dBm"}},
        {"voltage level 0.5 V", LevelIn(0, 0.5), {":SOUR:POW:LEV:IMM:AMPL 500.000000 mV"}},
        {"voltage level 0 V", LevelIn(0, 0), {":SOUR:POW:LEV:IMM:AMPL 0.00000000 V"}},
        {"voltage level in unit 1", LevelIn(1, 1.25), {":SOUR:POW:LEV:IMM:AMPL 1.25000000 V"}},
        // Micro as "u": the micro sign is no valid character of a command.
        {"voltage level in micro volts", LevelIn(0, 2e-6), {":SOUR:POW:LEV:IMM:AMPL 2.00000000 uV"}},
        {"level in unit 3 sends nothing", LevelIn(3, 1), {}},
        {"level in unit -2 sends nothing", LevelIn(-2, 1), {}},
        {"phase", [](RsSml& d) { d.SetPhase(90); }, {":SOUR:PHASe1 90.0000000 DEG"}},
        {"phase in milli degrees", [](RsSml& d) { d.SetPhase(0.25); }, {":SOUR:PHASe1 250.000000 mDEG"}},
        {"output on", [](RsSml& d) { d.SetOutputEnabled(true); }, {":OUTPut1:STATe ON"}},
        {"output off", [](RsSml& d) { d.SetOutputEnabled(false); }, {":OUTPut1:STATe OFF"}},
        {"modulation on", [](RsSml& d) { d.SetModulationEnabled(true); }, {":OUTP:MOD ON"}},
        {"modulation off", [](RsSml& d) { d.SetModulationEnabled(false); }, {":OUTP:MOD OFF"}},
        {"external reference", [](RsSml& d) { d.SetExternalReference(true); }, {":SOURce:ROSCillator:SOURce EXT"}},
        {"internal reference", [](RsSml& d) { d.SetExternalReference(false); }, {":SOURce:ROSCillator:SOURce INT"}},
        {"burst on", [](RsSml& d) { d.SetBurstEnabled(true); }, {":BURS:STAT ON"}},
        {"burst off", [](RsSml& d) { d.SetBurstEnabled(false); }, {":BURS:STAT OFF"}},
        {"channel is ignored", [](RsSml& d) { d.SetChannel(1); }, {}},
        {"level unit is kept here", [](RsSml& d) { d.SetLevelUnit(0); }, {}},
        {"output type is ignored", [](RsSml& d) { d.SetOutputType(1); }, {}},
    });
}

// Level has two queries: unit 2 asks for power, units 0 and 1 for the voltage, whose number comes
// back unchanged in both. An unknown unit must not ask at all, since no reading could be given in
// it.
TEST_F(RsSmlTest, Getters)
{
    // Switches read as on from "1" and from "ON", also in small letters as the burst row shows.
    // The unit of a new driver must read 2 although rows above it chose 0, 1 and 3, so settings
    // may not carry over between rows. The channel stays 0 after SetChannel(1), as there is a
    // single output.
    RunGetters({
        {"frequency", {{":SOUR:FREQ:CW?", "1234567890"}}, [](RsSml& d) { return d.Frequency(); }, {":SOUR:FREQ:CW?"},
         1234567890.0},
        {"power", {{":POW?", "-30.5"}}, LevelReadIn(2), {":POW?"}, -30.5},
        {"voltage level, not converted", {{":SOUR:POW:LEV:IMM:AMPL?", "0.5"}}, LevelReadIn(0),
         {":SOUR:POW:LEV:IMM:AMPL?"}, 0.5},
        {"voltage level in unit 1", {{":SOUR:POW:LEV:IMM:AMPL?", "0.5"}}, LevelReadIn(1),
         {":SOUR:POW:LEV:IMM:AMPL?"}, 0.5},
        {"level in unit 3 asks nothing", {}, LevelReadIn(3), {}, 0.0},
        {"phase", {{":SOUR:PHASe1?", "90"}}, [](RsSml& d) { return d.Phase(); }, {":SOUR:PHASe1?"}, 90.0},
        {"output 1", {{":OUTPut1:STATe?", "1"}}, [](RsSml& d) { return d.OutputEnabled(); }, {":OUTPut1:STATe?"},
         true},
        {"output ON", {{":OUTPut1:STATe?", "ON"}}, [](RsSml& d) { return d.OutputEnabled(); }, {":OUTPut1:STATe?"},
         true},
        {"output 0", {{":OUTPut1:STATe?", "0"}}, [](RsSml& d) { return d.OutputEnabled(); }, {":OUTPut1:STATe?"},
         false},
        {"modulation 1", {{":OUTP:MOD?", "1"}}, [](RsSml& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"}, true},
        {"modulation ON", {{":OUTP:MOD?", "ON"}}, [](RsSml& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"},
         true},
        {"modulation 0", {{":OUTP:MOD?", "0"}}, [](RsSml& d) { return d.ModulationEnabled(); }, {":OUTP:MOD?"},
         false},
        {"external reference", {{":SOURce:ROSCillator:SOURce?", "EXT"}},
         [](RsSml& d) { return d.ExternalReference(); }, {":SOURce:ROSCillator:SOURce?"}, true},
        {"internal reference", {{":SOURce:ROSCillator:SOURce?", "INT"}},
         [](RsSml& d) { return d.ExternalReference(); }, {":SOURce:ROSCillator:SOURce?"}, false},
        {"burst 1", {{":BURS:STAT?", "1"}}, [](RsSml& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, true},
        {"burst on", {{":BURS:STAT?", "on"}}, [](RsSml& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, true},
        {"burst 0", {{":BURS:STAT?", "0"}}, [](RsSml& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, false},
        {"one channel", {}, [](RsSml& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](RsSml& d) { d.SetChannel(1); return d.Channel(); }, {}, 0},
        {"level unit of a new driver", {}, [](RsSml& d) { return d.LevelUnit(); }, {}, 2},
        {"no output type", {}, [](RsSml& d) { return d.OutputType(); }, {}, 0u},
        {"no screen capture", {}, [](RsSml& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

// Covers both ways of reading a level: Level() on a new driver takes the power query, and unit 1
// the voltage query. Both fall back to 0, which in dBm is also a valid level, so a caller has to
// check the session and not the number.
TEST_F(RsSmlTest, ClosedSession)
{
    // The getter rows end with the fall-back expected from them; the setter rows have none, as
    // there is no result to compare.
    RunClosed({
        {"frequency", [](RsSml& d) { return d.Frequency(); }, 0.0},
        {"power", [](RsSml& d) { return d.Level(); }, 0.0},
        {"voltage level", LevelReadIn(1), 0.0},
        {"phase", [](RsSml& d) { return d.Phase(); }, 0.0},
        {"output", [](RsSml& d) { return d.OutputEnabled(); }, false},
        {"modulation", [](RsSml& d) { return d.ModulationEnabled(); }, false},
        {"reference", [](RsSml& d) { return d.ExternalReference(); }, false},
        {"burst", [](RsSml& d) { return d.BurstEnabled(); }, false},
        {"set frequency", Frequency(1e9)},
        {"set power", [](RsSml& d) { d.SetLevel(-10); }},
        {"set phase", [](RsSml& d) { d.SetPhase(90); }},
        {"set output", [](RsSml& d) { d.SetOutputEnabled(true); }},
        {"set modulation", [](RsSml& d) { d.SetModulationEnabled(true); }},
        {"set reference", [](RsSml& d) { d.SetExternalReference(true); }},
        {"set burst", [](RsSml& d) { d.SetBurstEnabled(true); }},
    });
}

} // namespace
