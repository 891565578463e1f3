// The DG1022 generator driver on a simulated instrument: the lines each
// operation sends (bare headers on channel 1, ":CH2" behind them on channel
// 2), how answers are read, what a closed session gives, and the number texts.
#include "drivers/sources/waveform/RigolDG1022.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tolvex::RigolDG1022;

class RigolDG1022Test : public TestSupport::DriverFixture<RigolDG1022> {};

// Inherits the open fixture and changes only the starting state, so the closed tests use the same
// driver type and helpers.
class ClosedRigolDG1022Test : public RigolDG1022Test {
protected:
    // Tells the fixture to begin with the session closed.
    bool OpenAtStart() const override { return false; }
};

// Runs the operation on channel 2, selected by the given index.
template <class F>
auto OnChannel2(F operation, std::int32_t index = 1)
{
    // Operation and index are captured by value, because the returned callable is stored in a
    // table row and outlives this call. The channel is chosen first since the driver applies an
    // operation to whichever channel is current. Returning the operation's result lets one helper
    // serve both setters, where it is void, and getters.
    return [operation, index](RigolDG1022& g) {
        g.SetChannel(index);
        return operation(g);
    };
}

TEST_F(RigolDG1022Test, SettersSendTheInstrumentsCommands)
{
    // Selecting a channel only changes the driver's own state: index 0 is channel 1, and any other
    // index tried here, even 5 or -1, is channel 2. Load, sync and burst send the same header on
    // both channels, unlike the remaining commands, which gain ":CH2". The rows count on a driver
    // in its initial state. Otherwise the row that selects channel 2 and sends nothing would
    // change the headers of the rows after it.
    RunSetters({
        {"frequency", [](RigolDG1022& g) { g.SetFrequency(1000); }, {"FREQ 1000"}},
        {"frequency on channel 2", OnChannel2([](RigolDG1022& g) { g.SetFrequency(1000); }), {"FREQ:CH2 1000"}},
        {"index 5 selects channel 2", OnChannel2([](RigolDG1022& g) { g.SetFrequency(1000); }, 5), {"FREQ:CH2 1000"}},
        {"index -1 selects channel 2", OnChannel2([](RigolDG1022& g) { g.SetFrequency(1000); }, -1),
         {"FREQ:CH2 1000"}},
        {"index 0 selects channel 1 again",
         [](RigolDG1022& g) {
             // Channel 2 is selected first so that index 0 has something to undo. Selecting 0
             // alone would pass even if it did nothing, because the driver starts on channel 1.
             g.SetChannel(1);
             g.SetChannel(0);
             g.SetFrequency(1000);
         },
         {"FREQ 1000"}},
        {"selecting a channel sends nothing", [](RigolDG1022& g) { g.SetChannel(1); }, {}},
        // Written to the hertz, not rounded to 1.23457e+06.
        {"frequency of ten digits", [](RigolDG1022& g) { g.SetFrequency(1234567.891); }, {"FREQ 1234567.891"}},
        {"duty cycle above 100", [](RigolDG1022& g) { g.SetDutyCycle(150); }, {"PULS:DCYC 100"}},
        {"duty cycle 0", [](RigolDG1022& g) { g.SetDutyCycle(0); }, {"PULS:DCYC 1"}},
        {"duty cycle on channel 2", OnChannel2([](RigolDG1022& g) { g.SetDutyCycle(25.5); }),
         {"PULS:DCYC:CH2 25.5"}},
        {"amplitude", [](RigolDG1022& g) { g.SetAmplitude(1.5); }, {"VOLT 1.5"}},
        {"amplitude on channel 2", OnChannel2([](RigolDG1022& g) { g.SetAmplitude(-10); }), {"VOLT:CH2 -10"}},
        {"unit Vpp", [](RigolDG1022& g) { g.SetAmplitudeUnit(Tolvex::Vpp); }, {"VOLT:UNIT VPP"}},
        {"unit Vrms", [](RigolDG1022& g) { g.SetAmplitudeUnit(Tolvex::Vrms); }, {"VOLT:UNIT VRMS"}},
        {"unit dBm on channel 2", OnChannel2([](RigolDG1022& g) { g.SetAmplitudeUnit(Tolvex::Dbm); }),
         {"VOLT:UNIT:CH2 DBM"}},
        // No unit to name: no command without its parameter.
        {"unit 3 sends nothing", [](RigolDG1022& g) { g.SetAmplitudeUnit(3); }, {}},
        {"unit -1 sends nothing", [](RigolDG1022& g) { g.SetAmplitudeUnit(-1); }, {}},
        {"output on", [](RigolDG1022& g) { g.SetOutputEnabled(true); }, {"OUTP ON"}},
        {"output off on channel 2", OnChannel2([](RigolDG1022& g) { g.SetOutputEnabled(false); }), {"OUTP:CH2 OFF"}},
        {"offset", [](RigolDG1022& g) { g.SetOffset(-2.5); }, {"VOLT:OFFS -2.5"}},
        {"offset on channel 2", OnChannel2([](RigolDG1022& g) { g.SetOffset(0.25); }), {"VOLT:OFFS:CH2 0.25"}},
        {"phase", [](RigolDG1022& g) { g.SetPhase(90); }, {"VOLT:PHAS 90"}},
        {"phase on channel 2", OnChannel2([](RigolDG1022& g) { g.SetPhase(-45.5); }), {"VOLT:PHAS:CH2 -45.5"}},
        {"high-impedance load", [](RigolDG1022& g) { g.SetOutputLoad(true); }, {"OUTP:LOAD INF"}},
        {"50 ohm load on channel 2", OnChannel2([](RigolDG1022& g) { g.SetOutputLoad(false); }), {"OUTP:LOAD 50"}},
        {"sync on", [](RigolDG1022& g) { g.SetSyncOutputEnabled(true); }, {"OUTP:SYNC ON"}},
        {"sync off on channel 2", OnChannel2([](RigolDG1022& g) { g.SetSyncOutputEnabled(false); }),
         {"OUTP:SYNC OFF"}},
        {"burst on on channel 2", OnChannel2([](RigolDG1022& g) { g.SetBurstEnabled(true); }), {"BM:STAT ON"}},
        {"burst off", [](RigolDG1022& g) { g.SetBurstEnabled(false); }, {"BM:STAT OFF"}},
        {"no pulse width", [](RigolDG1022& g) { g.SetPulseWidth(1e-3); }, {}},
        {"no reference switch", [](RigolDG1022& g) { g.SetExternalReference(true); }, {}},
        {"no spare option", [](RigolDG1022& g) { g.SetSpareOption(true); }, {}},
    });
}

TEST_F(RigolDG1022Test, WaveformIndexesSendTheFunctionsTheInstrumentHas)
{
    // The indexes are the category's, and the set has a gap at 2, as this instrument has no
    // triangle. Index 7 is a valid category value too, but no command is sent for it. An index
    // without a function leaves the instrument's present shape alone.
    RunSetters({
        {"sine", [](RigolDG1022& g) { g.SetWaveform(0); }, {"FUNC SIN"}},
        {"square", [](RigolDG1022& g) { g.SetWaveform(1); }, {"FUNC SQU"}},
        {"ramp", [](RigolDG1022& g) { g.SetWaveform(3); }, {"FUNC RAMP"}},
        {"pulse", [](RigolDG1022& g) { g.SetWaveform(4); }, {"FUNC PULS"}},
        {"noise", [](RigolDG1022& g) { g.SetWaveform(5); }, {"FUNC NOIS"}},
        {"DC", [](RigolDG1022& g) { g.SetWaveform(6); }, {"FUNC DC"}},
        {"pulse on channel 2", OnChannel2([](RigolDG1022& g) { g.SetWaveform(4); }), {"FUNC:CH2 PULS"}},
        // The instrument has no such function.
        {"triangle sends nothing", [](RigolDG1022& g) { g.SetWaveform(2); }, {}},
        {"user waveform sends nothing", [](RigolDG1022& g) { g.SetWaveform(7); }, {}},
        {"index 8 sends nothing", [](RigolDG1022& g) { g.SetWaveform(8); }, {}},
        {"the largest index sends nothing", [](RigolDG1022& g) { g.SetWaveform(0xFFFFFFFFu); }, {}},
    });
}

TEST_F(RigolDG1022Test, GettersReadTheAnswers)
{
    // Numbers may come in plain or exponent form. "CH2" shows that an answer must start as a
    // number: the digit inside it is not picked out, and the result is 0.0. The load counts as
    // high impedance for "INFINITY" and as 50 ohm for "50". Channel() gives the normalised index,
    // so selecting 5 reads back as 1, not 5.
    RunGetters({
        {"frequency", {{"FREQ?", "1.234567891E+06"}}, [](RigolDG1022& g) { return g.Frequency(); }, {"FREQ?"},
         1234567.891},
        {"frequency on channel 2", {{"FREQ:CH2?", "2000"}}, OnChannel2([](RigolDG1022& g) { return g.Frequency(); }),
         {"FREQ:CH2?"}, 2000.0},
        {"an answer that is no number", {{"FREQ?", "CH2"}}, [](RigolDG1022& g) { return g.Frequency(); }, {"FREQ?"},
         0.0},
        {"duty cycle", {{"PULS:DCYC?", "25"}}, [](RigolDG1022& g) { return g.DutyCycle(); }, {"PULS:DCYC?"}, 25.0},
        {"duty cycle on channel 2", {{"PULS:DCYC:CH2?", "75"}},
         OnChannel2([](RigolDG1022& g) { return g.DutyCycle(); }), {"PULS:DCYC:CH2?"}, 75.0},
        // Whatever the instrument's unit is: nothing converted.
        {"amplitude", {{"VOLT?", "1.5"}}, [](RigolDG1022& g) { return g.Amplitude(); }, {"VOLT?"}, 1.5},
        {"amplitude on channel 2 in dBm", {{"VOLT:CH2?", "-10.0"}},
         OnChannel2([](RigolDG1022& g) { return g.Amplitude(); }), {"VOLT:CH2?"}, -10.0},
        {"offset", {{"VOLT:OFFS?", "-0.5"}}, [](RigolDG1022& g) { return g.Offset(); }, {"VOLT:OFFS?"}, -0.5},
        {"offset on channel 2", {{"VOLT:OFFS:CH2?", "0.5"}}, OnChannel2([](RigolDG1022& g) { return g.Offset(); }),
         {"VOLT:OFFS:CH2?"}, 0.5},
        {"phase", {{"VOLT:PHAS?", "90"}}, [](RigolDG1022& g) { return g.Phase(); }, {"VOLT:PHAS?"}, 90.0},
        {"phase on channel 2", {{"VOLT:PHAS:CH2?", "180"}}, OnChannel2([](RigolDG1022& g) { return g.Phase(); }),
         {"VOLT:PHAS:CH2?"}, 180.0},
        {"high-impedance load", {{"OUTP:LOAD?", "INFINITY"}}, [](RigolDG1022& g) { return g.OutputLoad(); },
         {"OUTP:LOAD?"}, true},
        {"50 ohm load on channel 2", {{"OUTP:LOAD?", "50"}},
         OnChannel2([](RigolDG1022& g) { return g.OutputLoad(); }), {"OUTP:LOAD?"}, false},
        {"no pulse width", {}, [](RigolDG1022& g) { return g.PulseWidth(); }, {}, 0.0},
        {"internal reference always", {}, [](RigolDG1022& g) { return g.ExternalReference(); }, {}, false},
        {"spare option off", {}, [](RigolDG1022& g) { return g.SpareOption(); }, {}, false},
        {"no capture", {}, [](RigolDG1022& g) { return g.CaptureScreen(); }, {}, ""},
        {"two channels", {}, [](RigolDG1022& g) { return g.ChannelCount(); }, {}, 2},
        {"channel 1 at start", {}, [](RigolDG1022& g) { return g.Channel(); }, {}, 0},
        {"index 5 reads back as 1", {}, OnChannel2([](RigolDG1022& g) { return g.Channel(); }, 5), {}, 1},
    });
}

TEST_F(RigolDG1022Test, AmplitudeUnitIsTheInstruments)
{
    // Units are compared with exact case, unlike the on/off answers: "vpp" is not recognised and
    // falls through to dBm, just as the empty answer does.
    const std::vector<std::pair<const char*, int>> answers = {
        {"VPP", Tolvex::Vpp}, {"VRMS", Tolvex::Vrms}, {"DBM", Tolvex::Dbm}, {"", Tolvex::Dbm}, {"vpp", Tolvex::Dbm},
    };
    GetterTable rows;
    // The quoted answer becomes the row's label, so the empty one is still visible in a failure
    // message. The reader needs nothing from the loop and captures nothing.
    for (const auto& [answer, unit] : answers)
        rows.push_back({std::string("\"") + answer + "\"", {{"VOLT:UNIT?", answer}},
                        [](RigolDG1022& g) { return g.AmplitudeUnit(); }, {"VOLT:UNIT?"}, unit});
    // The query itself must carry ":CH2" here, so this row would fail if the unit of channel 1
    // were asked for instead.
    rows.push_back({"channel 2", {{"VOLT:UNIT:CH2?", "VRMS"}},
                    OnChannel2([](RigolDG1022& g) { return g.AmplitudeUnit(); }), {"VOLT:UNIT:CH2?"}, 1});
    RunGetters(rows);
}

// Output, sync and burst states: "ON" in any case, or the SCPI boolean 1 or +1.
TEST_F(RigolDG1022Test, SwitchGettersCountOnAndOne)
{
    struct Switch {
        const char* name;
        // Used twice in a row: as the scripted question and as the only line the driver may send.
        const char* query;
        // std::function gives one type to plain lambdas and to the closures made by OnChannel2,
        // which would otherwise have unrelated types.
        std::function<bool(RigolDG1022&)> read;
    };
    // Only the output state has a query per channel. Sync and burst are listed for channel 2 as
    // well, to show that selecting it leaves their queries unchanged.
    const std::vector<Switch> switches = {
        {"output 1", "OUTP?", [](RigolDG1022& g) { return g.OutputEnabled(); }},
        {"output 2", "OUTP:CH2?", OnChannel2([](RigolDG1022& g) { return g.OutputEnabled(); })},
        {"sync", "OUTP:SYNC?", [](RigolDG1022& g) { return g.SyncOutputEnabled(); }},
        {"sync on channel 2", "OUTP:SYNC?", OnChannel2([](RigolDG1022& g) { return g.SyncOutputEnabled(); })},
        {"burst", "BM:STAT?", [](RigolDG1022& g) { return g.BurstEnabled(); }},
        {"burst on channel 2", "BM:STAT?", OnChannel2([](RigolDG1022& g) { return g.BurstEnabled(); })},
    };
    const std::vector<std::pair<const char*, bool>> answers = {
        {"ON", true}, {"on", true}, {"1", true}, {"+1", true}, {"OFF", false}, {"off", false}, {"0", false},
        {"+0", false}, {"", false},
    };
    GetterTable rows;
    // Crosses the six switches with the nine answers, giving 54 rows, so no getter can have a rule
    // of its own for on and off.
    for (const Switch& s : switches) {
        for (const auto& [answer, on] : answers) {
            // The reader is copied so that the row's lambda owns it and does not depend on the
            // table entry behind the reference.
            auto read = s.read;
            rows.push_back({std::string(s.name) + " answering \"" + answer + "\"", {{s.query, answer}},
                            [read](RigolDG1022& g) { return read(g); }, {s.query}, on});
        }
    }
    RunGetters(rows);
}

TEST_F(RigolDG1022Test, WaveformReadsTheFirstShapeFound)
{
    // The answer is searched for shape names, not compared with them, so "SINC" reads as sine
    // because it contains "SIN". The names are tried in a fixed order, and position in the answer
    // does not count: "DC,SQU" gives square (1), although DC comes first in the text. An answer
    // with no match gives 7.
    const std::vector<std::pair<std::string, unsigned>> answers = {
        {"SIN", 0u}, {"SQU", 1u},  {"TRI", 2u},  {"RAMP", 3u},   {"NOIS", 5u},   {"DC", 6u},
        // Pulse is never reported: the category's 4 cannot be told from a user waveform here.
        {"PULS", 7u}, {"USER", 7u}, {"", 7u}, {"SINC", 0u}, {"DC,SQU", 1u},
    };
    GetterTable rows;
    for (const auto& [answer, index] : answers)
        rows.push_back({"\"" + answer + "\"", {{"FUNC?", answer}}, [](RigolDG1022& g) { return g.Waveform(); },
                        {"FUNC?"}, index});
    // Shows that the selected channel reaches the query, with a shape other than the fall-back 7
    // so that a missed answer would be noticed.
    rows.push_back({"channel 2", {{"FUNC:CH2?", "RAMP"}}, OnChannel2([](RigolDG1022& g) { return g.Waveform(); }),
                    {"FUNC:CH2?"}, 3u});
    RunGetters(rows);
}

// Frequencies keep every digit a double holds (15); other numbers the
// stream's default 6, in its default notation.
TEST_F(RigolDG1022Test, NumbersGoOutInTheStreamsDefaultNotation)
{
    // At precision 15 the value 123456789012.345 just fits, and 20e6 / 3 is rounded to
    // 6666666.66666667, seven digits before the point and eight after. 0.1 stays "0.1", where 17
    // digits would show its binary rounding error. The switch to scientific form comes at an
    // exponent of 15, so 1e15 goes out as 1e+15.
    const std::vector<std::pair<double, const char*>> frequencies = {
        {1000, "1000"},
        {1234.5, "1234.5"},
        {1234567.891, "1234567.891"},
        {2000000, "2000000"},
        {12345678.9, "12345678.9"},
        {0.00001, "1e-05"},
        {0.1, "0.1"},
        {123456789012.345, "123456789012.345"},
        {1e15, "1e+15"},
        {20e6 / 3, "6666666.66666667"},
    };
    SetterTable rows;
    for (const auto& [value, text] : frequencies) {
        // A structured binding cannot be captured by a lambda before C++20, so the value is first
        // copied into an ordinary variable.
        const double v = value;
        rows.push_back({std::string("frequency ") + text, [v](RigolDG1022& g) { g.SetFrequency(v); },
                        {std::string("FREQ ") + text}});
    }
    // With precision 6 the switch comes much earlier: 2000000 has exponent 6 and becomes 2e+06,
    // while the frequency table above keeps the same number plain. 1234567.891 loses its last
    // digits and goes out as 1.23457e+06.
    const std::vector<std::pair<double, const char*>> levels = {
        {1000, "1000"}, {1234.5, "1234.5"}, {1234567.891, "1.23457e+06"}, {2000000, "2e+06"},
        {0.00001, "1e-05"}, {-2.5, "-2.5"}, {0.123456789, "0.123457"},
    };
    // One table feeds two setters, which holds offset and amplitude to the same number form.
    for (const auto& [value, text] : levels) {
        const double v = value;
        rows.push_back({std::string("offset ") + text, [v](RigolDG1022& g) { g.SetOffset(v); },
                        {std::string("VOLT:OFFS ") + text}});
        rows.push_back({std::string("amplitude ") + text, [v](RigolDG1022& g) { g.SetAmplitude(v); },
                        {std::string("VOLT ") + text}});
    }
    // Phase and duty cycle get one row apiece to show that they share the six-digit form. 100.0 /
    // 3 lies inside 1..100, so the duty cycle's limits do not alter it.
    rows.push_back({"phase 33.3333333", [](RigolDG1022& g) { g.SetPhase(100.0 / 3); }, {"VOLT:PHAS 33.3333"}});
    rows.push_back({"duty cycle 33.3333333", [](RigolDG1022& g) { g.SetDutyCycle(100.0 / 3); }, {"PULS:DCYC 33.3333"}});
    RunSetters(rows);
}

TEST_F(ClosedRigolDG1022Test, SendsNothingAndFallsBack)
{
    // Getters give what an unusable answer would give: 0.0 for numbers, false for switches, dBm
    // for the unit and 7 for the waveform. Setters are listed without a value. The last row also
    // selects channel 2, to show that choosing a channel does not need an open session.
    RunClosed({
        {"frequency", [](RigolDG1022& g) { return g.Frequency(); }, 0.0},
        {"duty cycle", [](RigolDG1022& g) { return g.DutyCycle(); }, 0.0},
        {"amplitude", [](RigolDG1022& g) { return g.Amplitude(); }, 0.0},
        {"amplitude unit", [](RigolDG1022& g) { return g.AmplitudeUnit(); }, static_cast<int>(Tolvex::Dbm)},
        {"output", [](RigolDG1022& g) { return g.OutputEnabled(); }, false},
        {"waveform", [](RigolDG1022& g) { return g.Waveform(); }, 7u},
        {"offset", [](RigolDG1022& g) { return g.Offset(); }, 0.0},
        {"phase", [](RigolDG1022& g) { return g.Phase(); }, 0.0},
        {"load", [](RigolDG1022& g) { return g.OutputLoad(); }, false},
        {"sync", [](RigolDG1022& g) { return g.SyncOutputEnabled(); }, false},
        {"burst", [](RigolDG1022& g) { return g.BurstEnabled(); }, false},
        {"capture", [](RigolDG1022& g) { return g.CaptureScreen(); }, ""},
        {"set frequency", [](RigolDG1022& g) { g.SetFrequency(1000); }},
        {"set duty cycle", [](RigolDG1022& g) { g.SetDutyCycle(50); }},
        {"set amplitude", [](RigolDG1022& g) { g.SetAmplitude(1.0); }},
        {"set amplitude unit", [](RigolDG1022& g) { g.SetAmplitudeUnit(Tolvex::Vrms); }},
        {"set output", [](RigolDG1022& g) { g.SetOutputEnabled(true); }},
        {"set waveform", [](RigolDG1022& g) { g.SetWaveform(Tolvex::Sine); }},
        {"set offset", [](RigolDG1022& g) { g.SetOffset(1.0); }},
        {"set phase", [](RigolDG1022& g) { g.SetPhase(10); }},
        {"set load", [](RigolDG1022& g) { g.SetOutputLoad(true); }},
        {"set sync", [](RigolDG1022& g) { g.SetSyncOutputEnabled(true); }},
        {"set burst", [](RigolDG1022& g) { g.SetBurstEnabled(true); }},
        {"set frequency on channel 2", OnChannel2([](RigolDG1022& g) { g.SetFrequency(1000); })},
    });
}

} // namespace
