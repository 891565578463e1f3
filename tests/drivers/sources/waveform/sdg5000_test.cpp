// The SDG driver on a simulated instrument: the parameter-list commands of
// each channel, how a value is picked out of the whole list the instrument
// answers, the amplitude units kept per channel and converted into the
// output's load, and the screen capture's block.
#include "drivers/sources/waveform/Sdg5000.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"

#include "platform/visa/sim/SimBench.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <locale>
#include <string>
#include <vector>

namespace {

using TestSupport::Lines;
using TestSupport::Reading;
using Tolvex::Sdg5000;

// Pins the exact text the driver exchanges with a scripted instrument, mostly through tables of
// rows. A setter row runs one action on the driver and lists the lines it must send; a getter row
// adds the scripted answers and the value to be read from them. The channel selected last and the
// amplitude unit are state held in the driver, so a row that needs them sets them first, inside
// its own action. Cases that do not fit a table, such as number formatting and a capture larger
// than the read buffer, drive the fixture's driver directly and then compare what was sent.
class Sdg5000Test : public TestSupport::DriverFixture<Sdg5000> {};

// A whole answer to "C1:BSWV?" of a square wave.
const char* const kSquare = "C1:BSWV WVTP,SQUARE,FRQ,1000HZ,PERI,0.001S,AMP,4V,OFST,-1V,HLEV,1V,LLEV,-3V,PHSE,90,"
                            "DUTY,25";
// A pulse, with the keys only a pulse has.
const char* const kPulse = "C1:BSWV WVTP,PULSE,FRQ,1e+06HZ,PERI,1e-06S,AMP,2V,OFST,0V,HLEV,1V,LLEV,-1V,PHSE,0,"
                           "WIDTH,2e-07S,RISE,8.4e-09S,FALL,9e-09S,DLY,1.5e-08";

// Covers the setters that write one key of the channel's wave list. The texts are compared
// character by character, so the blank after "OFST," belongs to the expected command, as does the
// rounding of 12345678.9 to 12345679. A duty cycle of 150 must go out unchanged, because the
// driver does no range check there.
TEST_F(Sdg5000Test, ParameterSetters)
{
    RunSetters({
        {"frequency", [](Sdg5000& d) { d.SetFrequency(1000); }, {"C1:BSWV FRQ,1000"}},
        {"frequency at 8 digits", [](Sdg5000& d) { d.SetFrequency(12345678.9); }, {"C1:BSWV FRQ,12345679"}},
        {"period", [](Sdg5000& d) { d.SetPeriod(0.001); }, {"C1:BSWV PERI,0.001"}},
        {"amplitude", [](Sdg5000& d) { d.SetAmplitude(2); }, {"C1:BSWV AMP,2"}},
        {"offset, with its blank", [](Sdg5000& d) { d.SetOffset(0.5); }, {"C1:BSWV OFST, 0.5"}},
        {"high level", [](Sdg5000& d) { d.SetHighLevel(1.5); }, {"C1:BSWV HLEV,1.5"}},
        {"low level", [](Sdg5000& d) { d.SetLowLevel(-1.5); }, {"C1:BSWV LLEV,-1.5"}},
        {"duty cycle", [](Sdg5000& d) { d.SetDutyCycle(50); }, {"C1:BSWV DUTY,50"}},
        {"duty cycle unchecked", [](Sdg5000& d) { d.SetDutyCycle(150); }, {"C1:BSWV DUTY,150"}},
        {"symmetry", [](Sdg5000& d) { d.SetSymmetry(30); }, {"C1:BSWV SYM,30"}},
        {"phase", [](Sdg5000& d) { d.SetPhase(90); }, {"C1:BSWV PHSE,90"}},
        {"pulse width", [](Sdg5000& d) { d.SetPulseWidth(2e-7); }, {"C1:BSWV WIDTH,2e-07"}},
        {"rise time", [](Sdg5000& d) { d.SetRiseTime(8.4e-9); }, {"C1:BSWV RISE,8.4e-09"}},
        {"fall time", [](Sdg5000& d) { d.SetFallTime(1e-8); }, {"C1:BSWV FALL,1e-08"}},
        {"delay", [](Sdg5000& d) { d.SetDelay(1.5e-8); }, {"C1:BSWV DLY,1.5e-08"}},
        {"mean", [](Sdg5000& d) { d.SetMean(0.25); }, {"C1:BSWV MEAN,0.25"}},
        {"standard deviation", [](Sdg5000& d) { d.SetStandardDeviation(0.1); }, {"C1:BSWV STDEV,0.1"}},
        {"second channel",
         [](Sdg5000& d) {
             // Channel indexes count from zero while the command prefix counts from one, so index
             // 1 addresses C2.
             d.SetChannel(1);
             d.SetFrequency(1000);
         },
         {"C2:BSWV FRQ,1000"}},
        {"index 5 is the second channel",
         [](Sdg5000& d) {
             // Two channels exist, yet an index past the end is neither refused nor ignored: 5
             // selects C2, just as 1 does.
             d.SetChannel(5);
             d.SetOffset(-0.5);
         },
         {"C2:BSWV OFST, -0.5"}},
        {"index -1 is the second channel",
         [](Sdg5000& d) {
             // A negative index also ends on C2 and not on C1. Only index 0 is shown to select the
             // first channel.
             d.SetChannel(-1);
             d.SetPhase(180);
         },
         {"C2:BSWV PHSE,180"}},
        {"back to the first channel",
         [](Sdg5000& d) {
             // Moving to the second channel first makes the return to 0 matter; with SetChannel(0)
             // alone the row would pass even if that call did nothing, since a new driver starts
             // on C1.
             d.SetChannel(1);
             d.SetChannel(0);
             d.SetDutyCycle(20);
         },
         {"C1:BSWV DUTY,20"}},
    });
}

// Covers the on/off switches, the load, the polarity, the reference clock and the wave shapes.
// Shape indexes run from 0 to 7, so 8 is the first one outside the list and 0xFFFFFFFF the largest
// an unsigned index can hold; both must leave the line silent and not send some default shape.
TEST_F(Sdg5000Test, SwitchAndWaveSetters)
{
    RunSetters({
        {"output on", [](Sdg5000& d) { d.SetOutputEnabled(true); }, {"C1:OUTP ON"}},
        {"output off", [](Sdg5000& d) { d.SetOutputEnabled(false); }, {"C1:OUTP OFF"}},
        {"high impedance", [](Sdg5000& d) { d.SetOutputLoad(true); }, {"C1:OUTP LOAD,HZ"}},
        {"50 ohm", [](Sdg5000& d) { d.SetOutputLoad(false); }, {"C1:OUTP LOAD,50"}},
        {"inverted", [](Sdg5000& d) { d.SetPolarityInverted(true); }, {"C1:OUTP:PLRT,INVT"}},
        {"normal", [](Sdg5000& d) { d.SetPolarityInverted(false); }, {"C1:OUTP:PLRT,NOR"}},
        {"sync on", [](Sdg5000& d) { d.SetSyncOutputEnabled(true); }, {"C1:SYNC ON"}},
        {"sync off", [](Sdg5000& d) { d.SetSyncOutputEnabled(false); }, {"C1:SYNC OFF"}},
        {"external reference", [](Sdg5000& d) { d.SetExternalReference(true); }, {"ROSC EXT"}},
        {"internal reference", [](Sdg5000& d) { d.SetExternalReference(false); }, {"ROSC INT"}},
        {"reference has no channel",
         [](Sdg5000& d) {
             // The second channel is selected on purpose: if the reference command took a channel
             // prefix, it would show here as "C2:".
             d.SetChannel(1);
             d.SetExternalReference(true);
         },
         {"ROSC EXT"}},
        {"second channel output",
         [](Sdg5000& d) {
             // One selection holds for the calls that follow it, so both the output and the sync
             // command carry C2, in the order they were made.
             d.SetChannel(1);
             d.SetOutputEnabled(true);
             d.SetSyncOutputEnabled(false);
         },
         {"C2:OUTP ON", "C2:SYNC OFF"}},
        {"sine", [](Sdg5000& d) { d.SetWaveform(Tolvex::Sine); }, {"C1:BSWV WVTP,SINE"}},
        {"square", [](Sdg5000& d) { d.SetWaveform(Tolvex::Square); }, {"C1:BSWV WVTP,SQUARE"}},
        {"triangle is a ramp", [](Sdg5000& d) { d.SetWaveform(Tolvex::Triangle); }, {"C1:BSWV WVTP,RAMP"}},
        {"ramp", [](Sdg5000& d) { d.SetWaveform(Tolvex::Ramp); }, {"C1:BSWV WVTP,RAMP"}},
        {"pulse", [](Sdg5000& d) { d.SetWaveform(Tolvex::Pulse); }, {"C1:BSWV WVTP,PULSE"}},
        {"noise", [](Sdg5000& d) { d.SetWaveform(Tolvex::Noise); }, {"C1:BSWV WVTP,NOISE"}},
        {"dc", [](Sdg5000& d) { d.SetWaveform(Tolvex::Dc); }, {"C1:BSWV WVTP,DC"}},
        {"arbitrary", [](Sdg5000& d) { d.SetWaveform(Tolvex::Arbitrary); }, {"C1:BSWV WVTP,ARB"}},
        {"index 8 sends nothing", [](Sdg5000& d) { d.SetWaveform(8); }, {}},
        {"huge index sends nothing", [](Sdg5000& d) { d.SetWaveform(0xFFFFFFFFu); }, {}},
        {"spare option sends nothing", [](Sdg5000& d) { d.SetSpareOption(true); }, {}},
    });
}

// The instrument takes volts peak to peak; the driver converts the caller's
// unit, a dBm level into the load the channel's output is set to.
TEST_F(Sdg5000Test, AmplitudeSetters)
{
    // Builds the action for one row. The inner lambda copies unit and value, because the runner
    // calls it after this outer call has returned and its parameters are gone.
    auto inUnit = [](std::int32_t unit, double value) {
        return [unit, value](Sdg5000& d) {
            // The unit has to be set before the amplitude: the conversion happens inside
            // SetAmplitude, with the unit in force at that moment.
            d.SetAmplitudeUnit(unit);
            d.SetAmplitude(value);
        };
    };
    // The load is the value that follows the LOAD key. HZ there means high impedance, and the
    // expected numbers treat it as 1 megohm: 0 dBm is 1 mW, the root of 0.001 * 1e6 is 31.622777
    // Vrms, and times 2.8284271 that gives 89.442719 Vpp.
    const std::string openLoad = "C1:OUTP ON,LOAD,HZ,PLRT,NOR";
    const std::string fiftyOhm = "C1:OUTP ON,LOAD,50,PLRT,NOR";
    // Only the dBm rows ask "C1:OUTP?", and they ask before the amplitude goes out, since the
    // result depends on the load. Worked for 10 dBm into 50 ohm: 0.01 W * 50 = 0.5, its root is
    // 0.70710678 Vrms, times 2.8284271 is 2 Vpp. A missing load field or a missing answer counts
    // as 50 ohm. An unknown unit such as 3 drops the amplitude and does not fall back to Vpp.
    RunSetters({
        {"Vpp as it is", inUnit(Tolvex::Vpp, 2.0), {"C1:BSWV AMP,2"}},
        {"1 Vrms", inUnit(Tolvex::Vrms, 1.0), {"C1:BSWV AMP,2.8284271"}},
        {"0 dBm into an open output", inUnit(Tolvex::Dbm, 0.0), {"C1:OUTP?", "C1:BSWV AMP,89.442719"},
         {{"C1:OUTP?", openLoad}}},
        {"-20 dBm into an open output", inUnit(Tolvex::Dbm, -20.0), {"C1:OUTP?", "C1:BSWV AMP,8.9442719"},
         {{"C1:OUTP?", openLoad}}},
        {"0 dBm into 50 ohm", inUnit(Tolvex::Dbm, 0.0), {"C1:OUTP?", "C1:BSWV AMP,0.63245553"},
         {{"C1:OUTP?", fiftyOhm}}},
        {"-20 dBm into 50 ohm", inUnit(Tolvex::Dbm, -20.0), {"C1:OUTP?", "C1:BSWV AMP,0.063245553"},
         {{"C1:OUTP?", fiftyOhm}}},
        {"10 dBm into 50 ohm", inUnit(Tolvex::Dbm, 10.0), {"C1:OUTP?", "C1:BSWV AMP,2"}, {{"C1:OUTP?", fiftyOhm}}},
        {"0 dBm into a user load of 75 ohm", inUnit(Tolvex::Dbm, 0.0), {"C1:OUTP?", "C1:BSWV AMP,0.77459667"},
         {{"C1:OUTP?", "C1:OUTP OFF,LOAD,75,PLRT,NOR"}}},
        {"no load named: 50 ohm", inUnit(Tolvex::Dbm, 0.0), {"C1:OUTP?", "C1:BSWV AMP,0.63245553"},
         {{"C1:OUTP?", "C1:OUTP ON"}}},
        {"no answer: 50 ohm", inUnit(Tolvex::Dbm, 0.0), {"C1:OUTP?", "C1:BSWV AMP,0.63245553"},
         {{"C1:OUTP?", Visa::Answer::Silence()}}},
        // 10 W into the largest load a double holds is no voltage a number
        // can give: nothing is sent, never "inf".
        {"a load read back at the end of the number range", inUnit(Tolvex::Dbm, 40.0), {"C1:OUTP?"},
         {{"C1:OUTP?", "C1:OUTP ON,LOAD,1.7976931348623157E+308,PLRT,NOR"}}},
        {"the second channel's load",
         [](Sdg5000& d) {
             // Both the load query and the amplitude must go to C2. The channel comes first
             // because SetAmplitudeUnit stores the unit for the channel selected at that time.
             d.SetChannel(1);
             d.SetAmplitudeUnit(Tolvex::Dbm);
             d.SetAmplitude(0.0);
         },
         {"C2:OUTP?", "C2:BSWV AMP,0.63245553"}, {{"C2:OUTP?", "C2:OUTP ON,LOAD,50,PLRT,NOR"}}},
        {"unit 3 sends nothing", inUnit(3, 1.0), {}},
        {"unit -1 sends nothing", inUnit(-1, 1.0), {}},
        {"setting a unit sends nothing", [](Sdg5000& d) { d.SetAmplitudeUnit(Tolvex::Dbm); }, {}},
        {"each channel keeps its unit",
         [](Sdg5000& d) {
             // Vrms is stored for the second channel only, so 1.0 on the first goes out as 1 and
             // not as 2.8284271.
             d.SetChannel(1);
             d.SetAmplitudeUnit(Tolvex::Vrms);
             d.SetChannel(0);
             d.SetAmplitude(1.0);
         },
         {"C1:BSWV AMP,1"}},
    });
}

// Each parameter getter asks for the whole list and takes the field after its key, dropping the
// unit letters. A key that is missing, stands last or has no number after it reads 0, so a caller
// cannot tell these from a real 0.
TEST_F(Sdg5000Test, ParameterGetters)
{
    // Shared by the rows that vary the answer and not the method: exponent form, letter case,
    // empty fields and broken values all go through the same getter.
    auto frequency = [](Sdg5000& d) { return d.Frequency(); };
    // Field order matters, as "FR,5HZ" ahead of "FRQ,1000HZ" yields 5. The cut at 23 characters
    // falls just behind "FRQ,1", which would parse as 1 Hz; an answer that is not whole must read
    // 0 instead. Fields are counted from zero between commas, with the header and its blank part
    // of field 0: "C1:BSWV WVTP" is 0, "SQUARE" 1, "FRQ" 2 and "1000HZ" 3.
    RunGetters({
        {"worked example: frequency", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V"}}, frequency, {"C1:BSWV?"},
         1000.0},
        {"worked example: no period", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V"}},
         [](Sdg5000& d) { return d.Period(); }, {"C1:BSWV?"}, 0.0},
        {"worked example: amplitude", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V"}},
         [](Sdg5000& d) { return d.Amplitude(); }, {"C1:BSWV?"}, 2.0},
        {"period", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.Period(); }, {"C1:BSWV?"}, 0.001},
        {"offset", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.Offset(); }, {"C1:BSWV?"}, -1.0},
        {"high level", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.HighLevel(); }, {"C1:BSWV?"}, 1.0},
        {"low level", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.LowLevel(); }, {"C1:BSWV?"}, -3.0},
        {"phase", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.Phase(); }, {"C1:BSWV?"}, 90.0},
        {"duty cycle, the last pair", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.DutyCycle(); },
         {"C1:BSWV?"}, 25.0},
        {"frequency in exponent form", {{"C1:BSWV?", kPulse}}, frequency, {"C1:BSWV?"}, 1e6},
        {"pulse width", {{"C1:BSWV?", kPulse}}, [](Sdg5000& d) { return d.PulseWidth(); }, {"C1:BSWV?"}, 2e-7},
        {"rise time", {{"C1:BSWV?", kPulse}}, [](Sdg5000& d) { return d.RiseTime(); }, {"C1:BSWV?"}, 8.4e-9},
        {"fall time", {{"C1:BSWV?", kPulse}}, [](Sdg5000& d) { return d.FallTime(); }, {"C1:BSWV?"}, 9e-9},
        {"delay", {{"C1:BSWV?", kPulse}}, [](Sdg5000& d) { return d.Delay(); }, {"C1:BSWV?"}, 1.5e-8},
        {"symmetry", {{"C1:BSWV?", "C1:BSWV WVTP,RAMP,FRQ,100HZ,SYM,30"}}, [](Sdg5000& d) { return d.Symmetry(); },
         {"C1:BSWV?"}, 30.0},
        {"mean", {{"C1:BSWV?", "C1:BSWV WVTP,NOISE,STDEV,0.1V,MEAN,0.25V"}}, [](Sdg5000& d) { return d.Mean(); },
         {"C1:BSWV?"}, 0.25},
        {"standard deviation", {{"C1:BSWV?", "C1:BSWV WVTP,NOISE,STDEV,0.1V,MEAN,0.25V"}},
         [](Sdg5000& d) { return d.StandardDeviation(); }, {"C1:BSWV?"}, 0.1},
        {"key in lower case", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,frq,250HZ"}}, frequency, {"C1:BSWV?"}, 250.0},
        {"the first field sharing the key's start wins", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FR,5HZ,FRQ,1000HZ"}},
         frequency, {"C1:BSWV?"}, 5.0},
        {"key as the last field", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FRQ"}}, frequency, {"C1:BSWV?"}, 0.0},
        {"value not a number", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,FRQ,HZ"}}, frequency, {"C1:BSWV?"}, 0.0},
        {"empty fields are dropped", {{"C1:BSWV?", "C1:BSWV WVTP,SINE,,FRQ,,750HZ,"}}, frequency, {"C1:BSWV?"},
         750.0},
        {"empty answer", {{"C1:BSWV?", ""}}, frequency, {"C1:BSWV?"}, 0.0},
        TestSupport::NotWholeRow<Sdg5000>("cut inside the frequency", "C1:BSWV?",
                                          Visa::Answer::Text("C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V").CutAfter(23),
                                          frequency, 0.0),
        {"value text without its unit", {{"C1:BSWV?", kSquare}},
         [](Sdg5000& d) { return d.QueryParameter("C1:BSWV?", "LLEV", "V"); }, {"C1:BSWV?"}, "-3"},
        {"value text with its unit", {{"C1:BSWV?", kSquare}},
         [](Sdg5000& d) { return d.QueryParameter("C1:BSWV?", "FRQ", ""); }, {"C1:BSWV?"}, "1000HZ"},
        {"value text of a missing key", {{"C1:BSWV?", kSquare}},
         [](Sdg5000& d) { return d.QueryParameter("C1:BSWV?", "WIDTH", "S"); }, {"C1:BSWV?"}, ""},
        {"field by index", {{"C1:BSWV?", kSquare}}, [](Sdg5000& d) { return d.QueryField("C1:BSWV?", 3); },
         {"C1:BSWV?"}, "1000HZ"},
        {"field past the end", {{"C1:BSWV?", "C1:BSWV WVTP,SINE"}},
         [](Sdg5000& d) { return d.QueryField("C1:BSWV?", 2); }, {"C1:BSWV?"}, ""},
        {"second channel", {{"C2:BSWV?", "C2:BSWV WVTP,SINE,FRQ,2000HZ"}},
         [](Sdg5000& d) {
             // Selecting the channel changes the query itself, so only an answer scripted for
             // "C2:BSWV?" can supply the 2000.
             d.SetChannel(1);
             return d.Frequency();
         },
         {"C2:BSWV?"}, 2000.0},
    });
}

// Runs the conversion backwards, from the volts peak to peak in the answer to the caller's unit.
// The setter and the getter have to use the same factor and the same open load, or a level would
// not read back as it was set.
TEST_F(Sdg5000Test, AmplitudeGetters)
{
    // Captures the unit by value for the same reason as the setter helper: the returned lambda
    // outlives this call.
    auto inUnit = [](std::int32_t unit) {
        return [unit](Sdg5000& d) {
            // Choosing a unit sends nothing, so the expected lines hold only the queries made by
            // Amplitude().
            d.SetAmplitudeUnit(unit);
            return d.Amplitude();
        };
    };
    const std::string wave = "C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V";
    // The wave is asked first and the load only for dBm. 2 Vpp is 0.70710678 Vrms, whose square is
    // 0.5: over 50 ohm that is 10 mW or 10 dBm, over 1 megohm 0.5 uW or -33.0103 dBm. Converted
    // values are compared within a tolerance, since the root and the logarithm round. An unknown
    // unit returns 0 before anything is asked.
    RunGetters({
        {"Vpp", {{"C1:BSWV?", wave}}, inUnit(Tolvex::Vpp), {"C1:BSWV?"}, 2.0},
        {"Vrms", {{"C1:BSWV?", wave}}, inUnit(Tolvex::Vrms), {"C1:BSWV?"}, Reading::Near(0.70710678, 1e-8)},
        {"dBm of an open output", {{"C1:BSWV?", wave}, {"C1:OUTP?", "C1:OUTP ON,LOAD,HZ,PLRT,NOR"}},
         inUnit(Tolvex::Dbm), {"C1:BSWV?", "C1:OUTP?"}, Reading::Near(-33.0103, 1e-4)},
        {"dBm into 50 ohm", {{"C1:BSWV?", wave}, {"C1:OUTP?", "C1:OUTP ON,LOAD,50,PLRT,NOR"}}, inUnit(Tolvex::Dbm),
         {"C1:BSWV?", "C1:OUTP?"}, Reading::Near(10.0, 1e-12)},
        {"unit 3 reads 0 and asks nothing", {}, inUnit(3), {}, 0.0},
        {"unit of a new driver", {}, [](Sdg5000& d) { return d.AmplitudeUnit(); }, {}, 0},
        {"units are per channel",
         {},
         [](Sdg5000& d) {
             // The unit is changed on the second channel and read on the first, which must still
             // hold the starting value 0.
             d.SetChannel(1);
             d.SetAmplitudeUnit(Tolvex::Dbm);
             d.SetChannel(0);
             return d.AmplitudeUnit();
         },
         {}, 0},
        {"the second channel's unit",
         {},
         [](Sdg5000& d) {
             // Leaving the channel and coming back shows that the unit is stored with the channel
             // and survives the change of selection; dBm reads as 2.
             d.SetChannel(1);
             d.SetAmplitudeUnit(Tolvex::Dbm);
             d.SetChannel(0);
             d.SetChannel(1);
             return d.AmplitudeUnit();
         },
         {}, 2},
    });
}

// Output, load and polarity are all read from the same "OUTP?" answer, each from its own place in
// it. The on/off state sits behind the header in the first field, the other two follow their keys.
TEST_F(Sdg5000Test, SwitchAndWaveGetters)
{
    auto output = [](Sdg5000& d) { return d.OutputEnabled(); };
    auto load = [](Sdg5000& d) { return d.OutputLoad(); };
    auto polarity = [](Sdg5000& d) { return d.PolarityInverted(); };
    auto sync = [](Sdg5000& d) { return d.SyncOutputEnabled(); };
    auto reference = [](Sdg5000& d) { return d.ExternalReference(); };
    auto waveform = [](Sdg5000& d) { return d.Waveform(); };
    // Puts a shape name into an otherwise fixed wave answer, so the rows differ only in the name
    // being decoded.
    auto wave = [](const std::string& name) { return "C1:BSWV WVTP," + name + ",FRQ,1000HZ"; };
    // A switch accepts ON or a nonzero number in any letter case, with or without a sign or a
    // header. The answer cut after "C1:OUTP ON" reads false although the text left over says ON,
    // because an incomplete answer is not used. OutputLoad is true only for high impedance, so a
    // missing load field reads as 50 ohm. An empty wave answer gives 7, the same index as ARB.
    RunGetters({
        {"output on", {{"C1:OUTP?", "C1:OUTP ON,LOAD,HZ,PLRT,NOR"}}, output, {"C1:OUTP?"}, true},
        {"output off", {{"C1:OUTP?", "C1:OUTP OFF,LOAD,HZ,PLRT,NOR"}}, output, {"C1:OUTP?"}, false},
        {"output 1", {{"C1:OUTP?", "C1:OUTP 1,LOAD,HZ"}}, output, {"C1:OUTP?"}, true},
        {"output 0", {{"C1:OUTP?", "C1:OUTP 0,LOAD,HZ"}}, output, {"C1:OUTP?"}, false},
        {"output in lower case", {{"C1:OUTP?", "c1:outp on,load,hz"}}, output, {"C1:OUTP?"}, true},
        {"output empty", {{"C1:OUTP?", ""}}, output, {"C1:OUTP?"}, false},
        {"output +1", {{"C1:OUTP?", "C1:OUTP +1,LOAD,HZ"}}, output, {"C1:OUTP?"}, true},
        {"output +0", {{"C1:OUTP?", "C1:OUTP +0,LOAD,HZ"}}, output, {"C1:OUTP?"}, false},
        TestSupport::NotWholeRow<Sdg5000>("output cut after \"C1:OUTP ON\"", "C1:OUTP?",
                                          Visa::Answer::Text("C1:OUTP ON,LOAD,HZ").CutAfter(10), output, false),
        {"load open", {{"C1:OUTP?", "C1:OUTP ON,LOAD,HZ,PLRT,NOR"}}, load, {"C1:OUTP?"}, true},
        {"load 50", {{"C1:OUTP?", "C1:OUTP ON,LOAD,50,PLRT,NOR"}}, load, {"C1:OUTP?"}, false},
        {"no load field", {{"C1:OUTP?", "C1:OUTP ON"}}, load, {"C1:OUTP?"}, false},
        {"inverted", {{"C1:OUTP?", "C1:OUTP ON,LOAD,HZ,PLRT,INVT"}}, polarity, {"C1:OUTP?"}, true},
        {"normal", {{"C1:OUTP?", "C1:OUTP ON,LOAD,HZ,PLRT,NOR"}}, polarity, {"C1:OUTP?"}, false},
        {"sync on", {{"C1:SYNC?", "C1:SYNC ON,TYPE,CH1"}}, sync, {"C1:SYNC?"}, true},
        {"sync off", {{"C1:SYNC?", "C1:SYNC OFF,TYPE,CH1"}}, sync, {"C1:SYNC?"}, false},
        {"sync 1", {{"C1:SYNC?", "1"}}, sync, {"C1:SYNC?"}, true},
        {"second channel sync", {{"C2:SYNC?", "C2:SYNC ON"}},
         [](Sdg5000& d) {
             // The scripted answer belongs to C2, so the row holds only if the query follows the
             // selected channel.
             d.SetChannel(1);
             return d.SyncOutputEnabled();
         },
         {"C2:SYNC?"}, true},
        {"external reference", {{"ROSC?", "EXT"}}, reference, {"ROSC?"}, true},
        {"internal reference", {{"ROSC?", "INT"}}, reference, {"ROSC?"}, false},
        {"sine", {{"C1:BSWV?", wave("SINE")}}, waveform, {"C1:BSWV?"}, 0u},
        {"square", {{"C1:BSWV?", wave("SQUARE")}}, waveform, {"C1:BSWV?"}, 1u},
        {"ramp", {{"C1:BSWV?", wave("RAMP")}}, waveform, {"C1:BSWV?"}, 3u},
        {"pulse", {{"C1:BSWV?", wave("PULSE")}}, waveform, {"C1:BSWV?"}, 4u},
        {"noise", {{"C1:BSWV?", wave("NOISE")}}, waveform, {"C1:BSWV?"}, 5u},
        {"dc", {{"C1:BSWV?", wave("DC")}}, waveform, {"C1:BSWV?"}, 6u},
        {"arbitrary", {{"C1:BSWV?", wave("ARB")}}, waveform, {"C1:BSWV?"}, 7u},
        {"waveform empty", {{"C1:BSWV?", ""}}, waveform, {"C1:BSWV?"}, 7u},
        {"channel count", {}, [](Sdg5000& d) { return d.ChannelCount(); }, {}, 2},
        {"spare option", {}, [](Sdg5000& d) { return d.SpareOption(); }, {}, false},
    });
}

TEST_F(Sdg5000Test, TriangleReadsBackAsRamp)
{
    // The instrument has one RAMP for both; what it reports is a ramp.
    Visa::SimBench::SetAnswer(Descriptor(), "C1:BSWV?", Visa::Answer::Text("C1:BSWV WVTP,RAMP,FRQ,100HZ,SYM,50"));
    // Triangle is index 2 and Ramp index 3, but both send RAMP. The set index is not remembered by
    // the driver, so code that compares what it reads with what it set must allow for this pair.
    driver().SetWaveform(Tolvex::Triangle);
    EXPECT_EQ(static_cast<std::uint32_t>(Tolvex::Ramp), driver().Waveform());
    // The read has to ask the instrument and not return a stored shape, hence the second line.
    EXPECT_EQ((Lines{"C1:BSWV WVTP,RAMP", "C1:BSWV?"}), Sent());
}

// Gives the value each getter falls back to without a session: 0, false or an empty string, but 7
// for the waveform, as with an empty answer. Rows without a value are setters, which have nothing
// to return.
TEST_F(Sdg5000Test, ClosedSession)
{
    RunClosed({
        {"frequency", [](Sdg5000& d) { return d.Frequency(); }, 0.0},
        {"period", [](Sdg5000& d) { return d.Period(); }, 0.0},
        {"standard deviation", [](Sdg5000& d) { return d.StandardDeviation(); }, 0.0},
        {"amplitude", [](Sdg5000& d) { return d.Amplitude(); }, 0.0},
        {"output", [](Sdg5000& d) { return d.OutputEnabled(); }, false},
        {"load", [](Sdg5000& d) { return d.OutputLoad(); }, false},
        {"polarity", [](Sdg5000& d) { return d.PolarityInverted(); }, false},
        {"sync", [](Sdg5000& d) { return d.SyncOutputEnabled(); }, false},
        {"reference", [](Sdg5000& d) { return d.ExternalReference(); }, false},
        {"waveform", [](Sdg5000& d) { return d.Waveform(); }, 7u},
        {"capture", [](Sdg5000& d) { return d.CaptureScreen(); }, ""},
        {"unit", [](Sdg5000& d) { return d.AmplitudeUnit(); }, 0},
        {"set period", [](Sdg5000& d) { d.SetPeriod(1); }},
        {"set polarity", [](Sdg5000& d) { d.SetPolarityInverted(true); }},
        {"set sync", [](Sdg5000& d) { d.SetSyncOutputEnabled(true); }},
        {"set dBm amplitude",
         [](Sdg5000& d) {
             // dBm is the unit whose setter also needs a load query, so this row takes both the
             // read and the write path without a session.
             d.SetAmplitudeUnit(Tolvex::Dbm);
             d.SetAmplitude(-20);
         }},
    });
}

// Numbers go out at 8 significant digits in the stream's default notation,
// whatever locale the process runs in.
struct SdgNumberText {
    // Passed to SetFrequency, which serves here as a plain way to send a number.
    double value;
    // The exact text expected behind "FRQ,"; it also names the row when a check fails.
    const char* text;
};

// A locale whose decimal point is a comma (named apart from the 33120A test's, which a unity batch may share).
struct SdgCommaDecimal : std::numpunct<char> {
    // Streams ask this facet for the decimal point, so under this locale an unprotected stream
    // would write 0.5 as "0,5". The instrument's lists are split at commas, which would turn one
    // value into two fields.
    char do_decimal_point() const override { return ','; }
};

// The table is run under a comma locale, so one pass checks both the digits and the independence
// from the process's locale.
TEST_F(Sdg5000Test, NumberTexts)
{
    // The pairs sit on both sides of the switch to exponent form. With 8 digits, 99999999 still
    // prints in full and 100000000 becomes 1e+08; at the small end 0.0001 stays fixed and 0.00001
    // becomes 1e-05.
    const std::vector<SdgNumberText> rows = {
        {0.5, "0.5"},
        {12345678.9, "12345679"},
        {1.0 / 3.0, "0.33333333"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {100000000, "1e+08"},
        {99999999, "99999999"},
        {123456789, "1.2345679e+08"},
        {-0.000123456789, "-0.00012345679"},
        {2.8284271247461903, "2.8284271"},
        {0, "0"},
    };
    // The global locale belongs to the whole process, so the old one is kept for the end of the
    // test. The facet needs no delete: the locale it is handed to owns it and frees it with its
    // last copy.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new SdgCommaDecimal));
    for (const SdgNumberText& row : rows) {
        SCOPED_TRACE(row.text);
        // Empties the record of sent lines, so each row is compared with its own command and not
        // with those of the rows before it.
        ClearSent();
        driver().SetFrequency(row.value);
        // A failed EXPECT lets the loop go on, so the restore below is still reached. An ASSERT
        // would return from the test and leave the comma locale to the tests that follow.
        EXPECT_EQ(Lines{std::string("C1:BSWV FRQ,") + row.text}, Sent());
    }
    // Later tests in the same process format numbers too and must not inherit the comma.
    std::locale::global(previous);
}

// ---- The screen capture ----

std::string BinaryPayload(std::size_t size)
{
    // Sets the full length first, since the loop writes by index and does not append.
    std::string bytes(size, '\0');
    // As 31 is odd, each run of 256 bytes takes every byte value once, line ends and zeros
    // included. The i / 256 term shifts each run by one: byte 0 is 0 and byte 256 is 1, so a piece
    // lost, repeated or out of place in a large transfer does not match by chance.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
    return bytes;
}

// The block header is removed, while a line end that arrives behind the data stays in the result.
// An incomplete block gives an empty string and not a partial image.
TEST_F(Sdg5000Test, CaptureScreen)
{
    using Visa::Answer;
    auto capture = [](Sdg5000& d) { return d.CaptureScreen(); };
    // The length is passed because the bytes contain zeros; built from the literal alone, the
    // string would end after "BM".
    const std::string binary("BM\0\n\xFF\r\n\0", 8);
    // Header and 1000 data bytes as raw text, so that a row can cut them at 500, well inside the
    // data.
    const std::string block = Answer::DefiniteBlock(BinaryPayload(1000)).bytes;
    // In "#15ABCDE" the 1 says that one length digit follows and the 5 that five bytes do;
    // "#9000000004ABCD" spells its length of 4 in nine digits. "#15ABC" promises five bytes and
    // brings three, so it reads as empty. Raw answers arrive without an added line end, which is
    // why "ABCD" has none and "ABCDE\n" does.
    RunGetters({
        {"one length digit, line end kept", {{"SCDP", "#15ABCDE"}}, capture, {"SCDP"}, "ABCDE\n"},
        {"nine length digits", {{"SCDP", Answer::Raw("#9000000004ABCD")}}, capture, {"SCDP"}, "ABCD"},
        {"no block header: kept whole", {{"SCDP", Answer::Raw(" BM image \n")}}, capture, {"SCDP"},
         " BM image \n"},
        {"binary bytes", {{"SCDP", Answer::DefiniteBlock(binary)}}, capture, {"SCDP"}, binary + "\n"},
        {"indefinite block", {{"SCDP", Answer::IndefiniteBlock("ABC")}}, capture, {"SCDP"}, "ABC\n"},
        {"block cut off by the time-out", {{"SCDP", Answer::Raw(block).CutAfter(500)}}, capture, {"SCDP"}, ""},
        {"block shorter than announced", {{"SCDP", Answer::Raw("#15ABC")}}, capture, {"SCDP"}, ""},
        {"header cut short", {{"SCDP", Answer::Raw("#9000").CutAfter(5)}}, capture, {"SCDP"}, ""},
        {"a lone #", {{"SCDP", Answer::Raw("#")}}, capture, {"SCDP"}, ""},
        {"no answer", {{"SCDP", Answer::Silence()}}, capture, {"SCDP"}, ""},
    });
}

TEST_F(Sdg5000Test, CaptureAboveTheReadBuffer)
{
    // More than the session's 512 KiB buffer: the image arrives in pieces.
    const std::string payload = BinaryPayload(600 * 1024 + 7);
    // The payload is 614407 bytes against a buffer of 524288, so at least 90119 bytes are left for
    // a further read.
    Script({{"SCDP", Visa::Answer::DefiniteBlock(payload)}});
    const std::string image = driver().CaptureScreen();
    // The extra byte is the line end behind the block. Comparing the sizes first reports a short
    // transfer as two plain numbers.
    EXPECT_EQ(payload.size() + 1, image.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, over
    // 600 KB of binary each.
    EXPECT_TRUE(image == payload + "\n") << "the image differs from what the instrument sent";
    // However many reads the image takes, the command may go out only once; a second one would ask
    // for a new capture.
    EXPECT_EQ(Lines{"SCDP"}, Sent());
    // Shows that the image really came in more than one read. Without this check the test would
    // still pass if the buffer grew beyond the payload, and would no longer cover the joining of
    // pieces.
    EXPECT_GE(Visa::SimBench::Journal("viRead").size(), 2u);
}

} // namespace
