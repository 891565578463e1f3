// The DS360 generator driver on a simulated instrument on GPIB: the lines
// each operation sends, how answers are read, what a closed session gives,
// and the number texts.
#include "drivers/sources/waveform/DS360.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tolvex::DS360;

class DS360Test : public TestSupport::DriverFixture<DS360> {};

class ClosedDS360Test : public DS360Test {
protected:
    // Everything else comes from DS360Test; only the session stays closed, so the same driver can
    // be checked for its fall-back values.
    bool OpenAtStart() const override { return false; }
};

// Runs the operation with the amplitude unit chosen first.
template <class F>
auto InUnit(std::int32_t unit, F operation)
{
    // Both values are captured by copy because the returned function runs later, from a table row,
    // when the parameters of InUnit are gone.
    return [unit, operation](DS360& g) {
        g.SetAmplitudeUnit(unit);
        // Returning the call directly works for setters too, since a void result may be returned
        // this way. One helper thus serves both the setter and the getter tables.
        return operation(g);
    };
}

TEST_F(DS360Test, SettersSendTheInstrumentsCommands)
{
    auto setOne = [](DS360& g) { g.SetAmplitude(1.0); };
    // A row is a name, an operation and the exact lines it must send; an empty list means the
    // operation must stay silent. The unit is never sent on its own but travels as a suffix of the
    // amplitude: 0.707 with Vrms selected goes out as "AMPL 0.707 VR".
    RunSetters({
        {"frequency", [](DS360& g) { g.SetFrequency(1000); }, {"FREQ 1000"}},
        // Written to the hertz, not rounded to 1.23457e+06.
        {"frequency of ten digits", [](DS360& g) { g.SetFrequency(1234567.891); }, {"FREQ 1234567.891"}},
        {"amplitude in Vpp at start", setOne, {"AMPL 1 VP"}},
        {"amplitude in Vpp", InUnit(Tolvex::Vpp, setOne), {"AMPL 1 VP"}},
        {"amplitude in Vrms", InUnit(Tolvex::Vrms, [](DS360& g) { g.SetAmplitude(0.707); }), {"AMPL 0.707 VR"}},
        {"amplitude in dBm", InUnit(Tolvex::Dbm, [](DS360& g) { g.SetAmplitude(-10); }), {"AMPL -10 DM"}},
        // Every unit but Vrms and dBm acts as Vpp.
        {"unit 7 acts as Vpp", InUnit(7, setOne), {"AMPL 1 VP"}},
        {"unit -1 acts as Vpp", InUnit(-1, setOne), {"AMPL 1 VP"}},
        {"unit 3 acts as Vpp", InUnit(3, setOne), {"AMPL 1 VP"}},
        {"choosing a unit sends nothing", [](DS360& g) { g.SetAmplitudeUnit(Tolvex::Dbm); }, {}},
        {"output on", [](DS360& g) { g.SetOutputEnabled(true); }, {"OUTE 1"}},
        {"output off", [](DS360& g) { g.SetOutputEnabled(false); }, {"OUTE 0"}},
        {"offset", [](DS360& g) { g.SetOffset(-2.5); }, {"OFFS -2.5"}},
        {"high-impedance termination", [](DS360& g) { g.SetOutputLoad(true); }, {"TERM 3"}},
        {"50 ohm termination", [](DS360& g) { g.SetOutputLoad(false); }, {"TERM 0"}},
        {"one channel: selecting sends nothing", [](DS360& g) { g.SetChannel(1); }, {}},
        {"the second index still addresses the one output",
         [](DS360& g) {
             // Selecting index 1 must neither add a channel to the command that follows nor
             // suppress it.
             g.SetChannel(1);
             g.SetFrequency(50);
         },
         {"FREQ 50"}},
        {"no duty cycle", [](DS360& g) { g.SetDutyCycle(25); }, {}},
        {"no pulse width", [](DS360& g) { g.SetPulseWidth(1e-3); }, {}},
        {"no phase", [](DS360& g) { g.SetPhase(90); }, {}},
        {"no reference switch", [](DS360& g) { g.SetExternalReference(true); }, {}},
        {"no spare option", [](DS360& g) { g.SetSpareOption(true); }, {}},
        {"no sync output", [](DS360& g) { g.SetSyncOutputEnabled(true); }, {}},
        {"no burst", [](DS360& g) { g.SetBurstEnabled(true); }, {}},
    });
}

// Sine, square and noise by the instrument's codes; every other index is sine.
TEST_F(DS360Test, WaveformIndexesSendFunctionCodes)
{
    // The interface's index and the instrument's code differ for noise: index 5 goes out as code
    // 2. Index 2 is listed because it would become noise if indexes were passed through unchanged;
    // it has to send code 0. The last entry is what -1 turns into as an unsigned 32-bit value.
    const std::vector<std::pair<std::uint32_t, const char*>> codes = {
        {0, "FUNC 0"}, {1, "FUNC 1"}, {5, "FUNC 2"}, {2, "FUNC 0"},
        {3, "FUNC 0"}, {4, "FUNC 0"}, {6, "FUNC 0"}, {7, "FUNC 0"}, {8, "FUNC 0"}, {0xFFFFFFFFu, "FUNC 0"},
    };
    SetterTable rows;
    for (const auto& [index, line] : codes) {
        // The lambda needs a variable of its own: a structured binding can't be captured before
        // C++20. It is captured by value because the rows run after the loop has ended.
        const std::uint32_t i = index;
        rows.push_back({"index " + std::to_string(index), [i](DS360& g) { g.SetWaveform(i); }, {line}});
    }
    RunSetters(rows);
}

TEST_F(DS360Test, GettersReadTheAnswers)
{
    // Chooses no unit itself, so used alone it shows the unit the driver starts with, and inside
    // InUnit the chosen one.
    auto amplitude = [](DS360& g) { return g.Amplitude(); };
    // A row is a name, the scripted answers by query, the operation, the lines it must send and
    // the value it must return. Numbers are read from the front of the answer, so "1.00VP" gives
    // 1.0, while "x" gives 0. An answer that was cut off is dropped even if what arrived looks
    // like a number: "-0.2" out of "-0.25" reads 0, not -0.2. "Vpp at start" follows rows that
    // store other units, so the rows must not share a driver's state.
    RunGetters({
        {"frequency", {{"FREQ?", "1234567.891"}}, [](DS360& g) { return g.Frequency(); }, {"FREQ?"}, 1234567.891},
        {"an answer that is no number", {{"FREQ?", "x"}}, [](DS360& g) { return g.Frequency(); }, {"FREQ?"}, 0.0},
        {"amplitude in Vpp at start", {{"AMPL?VP", "1.00VP"}}, amplitude, {"AMPL?VP"}, 1.0},
        {"amplitude in Vrms", {{"AMPL?VR", "0.5"}}, InUnit(Tolvex::Vrms, amplitude), {"AMPL?VR"}, 0.5},
        {"amplitude in dBm", {{"AMPL?DM", "-10.0"}}, InUnit(Tolvex::Dbm, amplitude), {"AMPL?DM"}, -10.0},
        {"unit 7 reads in Vpp", {{"AMPL?VP", "2.5"}}, InUnit(7, amplitude), {"AMPL?VP"}, 2.5},
        {"unit -1 reads in Vpp", {{"AMPL?VP", "2.5"}}, InUnit(-1, amplitude), {"AMPL?VP"}, 2.5},
        {"the unit is stored as given", {}, InUnit(7, [](DS360& g) { return g.AmplitudeUnit(); }), {}, 7},
        {"Vpp at start", {}, [](DS360& g) { return g.AmplitudeUnit(); }, {}, 0},
        {"offset", {{"OFFS?", "-0.25"}}, [](DS360& g) { return g.Offset(); }, {"OFFS?"}, -0.25},
        {"output on", {{"OUTE?", "1"}}, [](DS360& g) { return g.OutputEnabled(); }, {"OUTE?"}, true},
        {"output off", {{"OUTE?", "0"}}, [](DS360& g) { return g.OutputEnabled(); }, {"OUTE?"}, false},
        {"output +1", {{"OUTE?", "+1"}}, [](DS360& g) { return g.OutputEnabled(); }, {"OUTE?"}, true},
        {"output +0", {{"OUTE?", "+0"}}, [](DS360& g) { return g.OutputEnabled(); }, {"OUTE?"}, false},
        TestSupport::NotWholeRow<DS360>("output \"1\", then a time-out", "OUTE?", Visa::Answer::Text("1").CutAfter(1),
                                        [](DS360& g) { return g.OutputEnabled(); }, false),
        TestSupport::NotWholeRow<DS360>("offset cut after \"-0.2\"", "OFFS?", Visa::Answer::Text("-0.25").CutAfter(4),
                                        [](DS360& g) { return g.Offset(); }, 0.0),
        {"high-impedance termination", {{"TERM?", "3"}}, [](DS360& g) { return g.OutputLoad(); }, {"TERM?"}, true},
        {"any termination but 0 is high", {{"TERM?", "1"}}, [](DS360& g) { return g.OutputLoad(); }, {"TERM?"},
         true},
        {"50 ohm termination", {{"TERM?", "0"}}, [](DS360& g) { return g.OutputLoad(); }, {"TERM?"}, false},
        {"one channel", {}, [](DS360& g) { return g.ChannelCount(); }, {}, 1},
        {"channel stays 0", {},
         [](DS360& g) {
             // This row and the three like it below set a value first, so that the getter is shown
             // to ignore it and not merely to return its starting value.
             g.SetChannel(1);
             return g.Channel();
         },
         {}, 0},
        {"duty cycle is fixed at 100", {},
         [](DS360& g) {
             // Neither 25 nor the interface's default of 50 may come back; the driver answers 100
             // without asking the instrument.
             g.SetDutyCycle(25);
             return g.DutyCycle();
         },
         {}, 100.0},
        {"pulse width is 0", {},
         [](DS360& g) {
             g.SetPulseWidth(1e-3);
             return g.PulseWidth();
         },
         {}, 0.0},
        {"phase is 0", {},
         [](DS360& g) {
             // The setter accepts the phase silently, and the reading stays 0 with no query sent.
             g.SetPhase(90);
             return g.Phase();
         },
         {}, 0.0},
        {"internal reference always", {}, [](DS360& g) { return g.ExternalReference(); }, {}, false},
        {"spare option off", {}, [](DS360& g) { return g.SpareOption(); }, {}, false},
        {"no sync output", {}, [](DS360& g) { return g.SyncOutputEnabled(); }, {}, false},
        {"no burst", {}, [](DS360& g) { return g.BurstEnabled(); }, {}, false},
        {"no capture", {}, [](DS360& g) { return g.CaptureScreen(); }, {}, ""},
    });
}

TEST_F(DS360Test, WaveformMapsFunctionCodesBack)
{
    // The inverse of the table for setting, but not for every index: 5 is sent as code 2 and reads
    // back as 5, whereas 3 is sent as code 0 and reads back as 0. Unknown codes, negative ones,
    // words and an empty answer all end up as sine, so a reading of 0 doesn't prove that the
    // instrument reported code 0.
    const std::vector<std::pair<const char*, unsigned>> answers = {
        {"0", 0u}, {"1", 1u}, {"2", 5u}, {"3", 0u}, {"", 0u}, {"NOISE", 0u}, {"-1", 0u},
    };
    GetterTable rows;
    // The lambda captures nothing, as the answer and the expected index are handed to the row as
    // plain values; no loop copies are needed here.
    for (const auto& [answer, index] : answers)
        rows.push_back({std::string("\"") + answer + "\"", {{"FUNC?", answer}}, [](DS360& g) { return g.Waveform(); },
                        {"FUNC?"}, index});
    RunGetters(rows);
}

// Frequencies keep every digit a double holds (15); other numbers the
// stream's default 6, in its default notation.
TEST_F(DS360Test, NumbersGoOutInTheStreamsDefaultNotation)
{
    // The stream's default notation turns to an exponent when the decimal exponent is below -4 or
    // not less than the precision. With 15 digits, 0.001 stays as it is, 0.00001 becomes "1e-05",
    // and 1e15 becomes "1e+15" since its exponent 15 reaches the precision. One third shows the
    // limit of 15 digits.
    const std::vector<std::pair<double, const char*>> frequencies = {
        {1000, "1000"},         {1234.5, "1234.5"}, {1234567.891, "1234567.891"}, {0.00001, "1e-05"},
        {0.001, "0.001"},       {200000, "200000"}, {1e15, "1e+15"},              {1e16, "1e+16"},
        {1.0 / 3, "0.333333333333333"},
    };
    SetterTable rows;
    for (const auto& [value, text] : frequencies) {
        const double v = value;
        rows.push_back({std::string("frequency ") + text, [v](DS360& g) { g.SetFrequency(v); },
                        {std::string("FREQ ") + text}});
    }
    // The same rule with a precision of 6: 1234567.891 has exponent 6, so it is rounded to
    // "1.23457e+06", although as a frequency it keeps all its digits. A change to the precision
    // used for frequencies must not leak into these values.
    const std::vector<std::pair<double, const char*>> levels = {
        {1000, "1000"},     {1234.5, "1234.5"}, {1234567.891, "1.23457e+06"}, {0.00001, "1e-05"},
        {-2.5, "-2.5"},     {1.0 / 3, "0.333333"},
    };
    for (const auto& [value, text] : levels) {
        // Both rows below capture this one copy of the value, each keeping its own.
        const double v = value;
        rows.push_back({std::string("offset ") + text, [v](DS360& g) { g.SetOffset(v); },
                        {std::string("OFFS ") + text}});
        // No unit is chosen, so the text ends in VP, the unit the driver starts with.
        rows.push_back({std::string("amplitude ") + text, [v](DS360& g) { g.SetAmplitude(v); },
                        {std::string("AMPL ") + text + " VP"}});
    }
    RunSetters(rows);
}

TEST_F(ClosedDS360Test, SendsNothingAndFallsBack)
{
    // With no answer to read, numbers fall back to 0 and switches to false, and a load of false is
    // the same reading as the 50 ohm termination. The amplitude is 0 in dBm as well: the fall-back
    // is a plain 0 in whichever unit is selected, not zero volts converted. The duty cycle stays
    // at 100 because it never depends on the session. Rows without an expected value are setters
    // that must send nothing.
    RunClosed({
        {"frequency", [](DS360& g) { return g.Frequency(); }, 0.0},
        {"amplitude", [](DS360& g) { return g.Amplitude(); }, 0.0},
        {"amplitude in dBm", InUnit(Tolvex::Dbm, [](DS360& g) { return g.Amplitude(); }), 0.0},
        {"offset", [](DS360& g) { return g.Offset(); }, 0.0},
        {"output", [](DS360& g) { return g.OutputEnabled(); }, false},
        {"load", [](DS360& g) { return g.OutputLoad(); }, false},
        // Sine, not the 7 most generators read for an unknown shape.
        {"waveform", [](DS360& g) { return g.Waveform(); }, 0u},
        {"duty cycle", [](DS360& g) { return g.DutyCycle(); }, 100.0},
        {"capture", [](DS360& g) { return g.CaptureScreen(); }, ""},
        {"set frequency", [](DS360& g) { g.SetFrequency(1000); }},
        {"set amplitude", [](DS360& g) { g.SetAmplitude(1.0); }},
        {"set output", [](DS360& g) { g.SetOutputEnabled(true); }},
        {"set waveform", [](DS360& g) { g.SetWaveform(Tolvex::Noise); }},
        {"set offset", [](DS360& g) { g.SetOffset(1.0); }},
        {"set load", [](DS360& g) { g.SetOutputLoad(true); }},
    });
}

} // namespace
