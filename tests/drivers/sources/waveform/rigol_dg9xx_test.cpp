// The DG800/DG900 generator driver on a simulated instrument: the lines each
// operation sends, how answers are read, what a closed session gives, the
// engineering number texts, and the PNG screen capture in its block.
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"
#include "tests/support/DriverFixture.h"

#include "platform/visa/sim/SimBench.h"
#include "tests/support/FloatValues.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tolvex::RigolDG9xx;
using TestSupport::Reading;
using TestSupport::Scripted;
using Visa::Answer;

using TestSupport::kInfinity;
// Ratio of peak-to-peak to RMS voltage for a sine, 2 times the square root of 2. It is written out
// as a literal because std::sqrt cannot portably be used in a constexpr.
constexpr double kSqrt8 = 2.8284271247461903;

class RigolDG9xxTest : public TestSupport::DriverFixture<RigolDG9xx> {};

class ClosedRigolDG9xxTest : public RigolDG9xxTest {
protected:
    // Makes the fixture start with the session closed; the rest is inherited from the open one.
    bool OpenAtStart() const override { return false; }
};

// The driver on output 2, addressed with any index other than 0.
auto OnOutput2(std::int32_t index = 1)
{
    // Returns a callable that only selects the output, so rows apply it to the driver and then
    // carry out their own operation. The index is captured by value, as the callable outlives this
    // function's parameter.
    return [index](RigolDG9xx& g) { g.SetChannel(index); };
}

TEST_F(RigolDG9xxTest, SettersSendTheInstrumentsCommands)
{
    // The output number sits inside the first keyword, as in :SOURce2 or OUTP2, rather than behind
    // the header. Load, reference and burst carry no number. The duty cycle is limited to 1..100
    // and written plainly, while frequency, offset, pulse width and phase use the engineering
    // form. Rows rely on starting from output 1, since several before them select output 2.
    RunSetters({
        {"frequency", [](RigolDG9xx& g) { g.SetFrequency(1000); }, {":SOURce1:FREQ 1.00000000e3"}},
        {"frequency on output 2 by index 1",
         [](RigolDG9xx& g) {
             OnOutput2(1)(g);
             g.SetFrequency(1000);
         },
         {":SOURce2:FREQ 1.00000000e3"}},
        {"index 7 selects output 2",
         [](RigolDG9xx& g) {
             OnOutput2(7)(g);
             g.SetFrequency(1000);
         },
         {":SOURce2:FREQ 1.00000000e3"}},
        {"index -1 selects output 2",
         [](RigolDG9xx& g) {
             OnOutput2(-1)(g);
             g.SetFrequency(1000);
         },
         {":SOURce2:FREQ 1.00000000e3"}},
        {"index 0 selects output 1 again",
         [](RigolDG9xx& g) {
             // Output 2 is selected first, because index 0 on a fresh driver would prove nothing:
             // output 1 is already current.
             g.SetChannel(1);
             g.SetChannel(0);
             g.SetFrequency(1000);
         },
         {":SOURce1:FREQ 1.00000000e3"}},
        {"selecting a channel sends nothing", [](RigolDG9xx& g) { g.SetChannel(1); }, {}},
        {"duty cycle above 100", [](RigolDG9xx& g) { g.SetDutyCycle(150); }, {":SOURce1:FUNCtion:SQUare:DCYCle 100"}},
        {"duty cycle below 1", [](RigolDG9xx& g) { g.SetDutyCycle(0.5); }, {":SOURce1:FUNCtion:SQUare:DCYCle 1"}},
        {"duty cycle in range", [](RigolDG9xx& g) { g.SetDutyCycle(12.5); }, {":SOURce1:FUNCtion:SQUare:DCYCle 12.5"}},
        {"duty cycle on output 2",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             g.SetDutyCycle(50);
         },
         {":SOURce2:FUNCtion:SQUare:DCYCle 50"}},
        {"output on", [](RigolDG9xx& g) { g.SetOutputEnabled(true); }, {"OUTP1:STATe ON"}},
        {"output 2 off",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             g.SetOutputEnabled(false);
         },
         {"OUTP2:STATe OFF"}},
        {"offset", [](RigolDG9xx& g) { g.SetOffset(-2.5); }, {":SOURce1:VOLTage:OFFset -2.5000000e0"}},
        {"pulse width", [](RigolDG9xx& g) { g.SetPulseWidth(2.5e-3); }, {":SOURce1:FUNCtion:PULSe:WIDTh 2.5000000e-3"}},
        {"phase", [](RigolDG9xx& g) { g.SetPhase(90); }, {":SOURce1:PHASe:ADJust 90.000000e0"}},
        {"phase on output 2",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             g.SetPhase(0);
         },
         {":SOURce2:PHASe:ADJust 0.0000000e0"}},
        {"high-impedance load", [](RigolDG9xx& g) { g.SetOutputLoad(true); }, {"OUTP:LOAD INF"}},
        {"50 ohm load", [](RigolDG9xx& g) { g.SetOutputLoad(false); }, {"OUTP:LOAD 50"}},
        {"the load carries no channel",
         [](RigolDG9xx& g) {
             // Output 2 is selected to show that it makes no difference to this command. The load
             // is one setting for the driver, which matters to the amplitude conversion further
             // down.
             OnOutput2()(g);
             g.SetOutputLoad(true);
         },
         {"OUTP:LOAD INF"}},
        {"external reference", [](RigolDG9xx& g) { g.SetExternalReference(true); }, {"ROSC:Source EXT"}},
        {"internal reference", [](RigolDG9xx& g) { g.SetExternalReference(false); }, {"ROSC:Source INT"}},
        {"burst on", [](RigolDG9xx& g) { g.SetBurstEnabled(true); }, {"BM:STAT ON"}},
        {"burst off on output 2",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             g.SetBurstEnabled(false);
         },
         {"BM:STAT OFF"}},
        {"sync output 1 off", [](RigolDG9xx& g) { g.SetSyncOutputEnabled(false); }, {"OUTP1:SYNC OFF"}},
        {"sync output 2 on",
         [](RigolDG9xx& g) {
             // Sync does follow the selected output, unlike burst just above, so the two must not
             // be handled alike.
             OnOutput2()(g);
             g.SetSyncOutputEnabled(true);
         },
         {"OUTP2:SYNC ON"}},
        {"choosing a unit sends nothing", [](RigolDG9xx& g) { g.SetAmplitudeUnit(Tolvex::Dbm); }, {}},
        {"the spare option has no command", [](RigolDG9xx& g) { g.SetSpareOption(false); }, {}},
    });
}

// The instrument's shape names; 2 and 3 are its ramp and trapezoid, not the
// category's triangle and ramp.
TEST_F(RigolDG9xxTest, WaveformIndexesSendTheInstrumentsShapes)
{
    // The position in this list is the waveform index, so the order is part of the test. Index 7
    // has a command here, USER.
    const std::vector<const char*> shapes = {"SIN", "SQU", "RAMP", "TRAPEZIA", "PULS", "NOIS", "DC", "USER"};
    SetterTable rows;
    // Eight rows are built from the list. The lambda captures the index by value, since it runs
    // only after the loop has ended.
    for (std::uint32_t index = 0; index < shapes.size(); ++index)
        rows.push_back({"index " + std::to_string(index), [index](RigolDG9xx& g) { g.SetWaveform(index); },
                        {std::string(":SOURce1:FUNC:SHAPe ") + shapes[index]}});
    rows.push_back({"output 2",
                    [](RigolDG9xx& g) {
                        OnOutput2()(g);
                        g.SetWaveform(Tolvex::Square);
                    },
                    {":SOURce2:FUNC:SHAPe SQU"}});
    // No shape for them: no command without its parameter either.
    rows.push_back({"index 8 sends nothing", [](RigolDG9xx& g) { g.SetWaveform(8); }, {}});
    // Together with 8 and the largest index this covers the first values past the list and the far
    // end of the range, where adding 1 would wrap round to 0 and look valid.
    rows.push_back({"index 9 sends nothing", [](RigolDG9xx& g) { g.SetWaveform(9); }, {}});
    rows.push_back({"the largest index sends nothing", [](RigolDG9xx& g) { g.SetWaveform(0xFFFFFFFFu); }, {}});
    RunSetters(rows);
}

// Amplitudes go out in volts peak to peak, converted from the channel's
// unit into the load the instrument reports (high impedance as 200 ohm).
TEST_F(RigolDG9xxTest, SetAmplitudeConvertsIntoTheReportedLoad)
{
    // The unit has to be set before the amplitude, because SetAmplitude interprets its number in
    // the unit held at that moment. The unit call sends nothing, so it adds no line to the
    // expected ones.
    auto inUnit = [](std::int32_t unit, double value) {
        return [unit, value](RigolDG9xx& g) {
            g.SetAmplitudeUnit(unit);
            g.SetAmplitude(value);
        };
    };
    // The load answers are scripted because the driver asks for the load before it sends an
    // amplitude, in Vpp and Vrms too, where the result does not depend on it.
    const Scripted fifty("OUTP:LOAD?", "50");
    const Scripted open("OUTP:LOAD?", "INF");
    // 0 dBm is 1 mW. Into 50 ohm that is sqrt(0.001 * 50) = 0.2236 V RMS, times 2.8284 gives
    // 0.63246 V peak to peak, sent as 632.45553e-3. Into 200 ohm the voltage doubles to 1.2649. At
    // -20 dBm it is a tenth of the 0 dBm value, 63.245553e-3. An unknown unit is turned away
    // before the load is asked for, so not even the query goes out.
    RunSetters({
        {"Vpp into 50 ohm", inUnit(Tolvex::Vpp, 1.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 1.00000000e0"}, {fifty}},
        {"Vrms into 50 ohm", inUnit(Tolvex::Vrms, 1.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 2.8284271e0"}, {fifty}},
        {"dBm into 50 ohm", inUnit(Tolvex::Dbm, 0.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 632.45553e-3"}, {fifty}},
        {"dBm into high impedance", inUnit(Tolvex::Dbm, 0.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 1.2649111e0"}, {open}},
        {"Vrms into high impedance", inUnit(Tolvex::Vrms, 1.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 2.8284271e0"},
         {open}},
        {"negative dBm", inUnit(Tolvex::Dbm, -20.0), {"OUTP:LOAD?", ":SOURce1:VOLTage 63.245553e-3"}, {fifty}},
        {"output 2 uses its own unit",
         [](RigolDG9xx& g) {
             // The two outputs get different units, so using the wrong one would show: 1.0 taken
             // as dBm would not give 2.8284271.
             g.SetAmplitudeUnit(Tolvex::Dbm);
             OnOutput2()(g);
             g.SetAmplitudeUnit(Tolvex::Vrms);
             g.SetAmplitude(1.0);
         },
         {"OUTP:LOAD?", ":SOURce2:VOLTage 2.8284271e0"},
         {fifty}},
        {"output 1 keeps its unit after output 2 changed",
         [](RigolDG9xx& g) {
             // The reverse case. Output 1 is still in Vpp after output 2 went to Vrms, so 1.0 goes
             // out unchanged.
             OnOutput2()(g);
             g.SetAmplitudeUnit(Tolvex::Vrms);
             g.SetChannel(0);
             g.SetAmplitude(1.0);
         },
         {"OUTP:LOAD?", ":SOURce1:VOLTage 1.00000000e0"},
         {fifty}},
        // No conversion exists for them: nothing at all goes out.
        {"unit 3 sends nothing", inUnit(3, 1.0), {}},
        {"unit -1 sends nothing", inUnit(-1, 1.0), {}},
    });
}

TEST_F(RigolDG9xxTest, GettersReadTheAnswers)
{
    // The cut row ends after "1.2", which would parse as a number, yet 0.0 is expected: an
    // incomplete answer is discarded, not read as far as it goes. The load answer "INFinity"
    // counts as high impedance just as "INF" does. The reference is read with a different header
    // from the one that sets it. The spare option reads true without a query, where the DG1022
    // driver gives false.
    RunGetters({
        {"frequency", {{":SOURce1:FREQ?", "1.2345E+03"}}, [](RigolDG9xx& g) { return g.Frequency(); },
         {":SOURce1:FREQ?"}, 1234.5},
        TestSupport::NotWholeRow<RigolDG9xx>("frequency cut after \"1.2\"", ":SOURce1:FREQ?",
                                             Answer::Text("1.2345E+03").CutAfter(3),
                                             [](RigolDG9xx& g) { return g.Frequency(); }, 0.0),
        {"frequency of output 2", {{":SOURce2:FREQ?", "2.5e7"}},
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             return g.Frequency();
         },
         {":SOURce2:FREQ?"}, 25e6},
        {"a frequency answer that is no number", {{":SOURce1:FREQ?", "ERROR"}},
         [](RigolDG9xx& g) { return g.Frequency(); }, {":SOURce1:FREQ?"}, 0.0},
        {"duty cycle", {{":SOURce1:FUNCtion:SQUare:DCYCle?", "33.3"}}, [](RigolDG9xx& g) { return g.DutyCycle(); },
         {":SOURce1:FUNCtion:SQUare:DCYCle?"}, 33.3},
        {"offset", {{":SOURce1:VOLTage:OFFset?", "-1.5E-1"}}, [](RigolDG9xx& g) { return g.Offset(); },
         {":SOURce1:VOLTage:OFFset?"}, -0.15},
        {"pulse width", {{":SOURce1:FUNCtion:PULSe:WIDTh?", "1E-06"}}, [](RigolDG9xx& g) { return g.PulseWidth(); },
         {":SOURce1:FUNCtion:PULSe:WIDTh?"}, 1e-6},
        {"phase of output 2", {{":SOURce2:PHASe:ADJust?", "180"}},
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             return g.Phase();
         },
         {":SOURce2:PHASe:ADJust?"}, 180.0},
        {"high-impedance load", {{"OUTP:LOAD?", "INFinity"}}, [](RigolDG9xx& g) { return g.OutputLoad(); },
         {"OUTP:LOAD?"}, true},
        {"50 ohm load", {{"OUTP:LOAD?", "50"}}, [](RigolDG9xx& g) { return g.OutputLoad(); }, {"OUTP:LOAD?"}, false},
        {"the load query carries no channel", {{"OUTP:LOAD?", "INF"}},
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             return g.OutputLoad();
         },
         {"OUTP:LOAD?"}, true},
        {"external reference", {{":ROSCillator:SOURce:CURRent?", "EXT"}},
         [](RigolDG9xx& g) { return g.ExternalReference(); }, {":ROSCillator:SOURce:CURRent?"}, true},
        {"internal reference", {{":ROSCillator:SOURce:CURRent?", "INT"}},
         [](RigolDG9xx& g) { return g.ExternalReference(); }, {":ROSCillator:SOURce:CURRent?"}, false},
        {"two channels", {}, [](RigolDG9xx& g) { return g.ChannelCount(); }, {}, 2},
        {"output 1 at start", {}, [](RigolDG9xx& g) { return g.Channel(); }, {}, 0},
        {"index -1 reads back as 1", {},
         [](RigolDG9xx& g) {
             // The index is normalised when it is stored, so callers read back 1 and never the -1
             // they passed in.
             g.SetChannel(-1);
             return g.Channel();
         },
         {}, 1},
        {"the spare option keeps the default", {}, [](RigolDG9xx& g) { return g.SpareOption(); }, {}, true},
    });
}

// Output, sync and burst states: "ON" in any case, or the SCPI boolean 1 or +1.
TEST_F(RigolDG9xxTest, SwitchGettersCountOnAndOne)
{
    struct Switch {
        const char* name;
        const char* query;
        // Holds lambdas of different types under one signature, with the output selection already
        // built into those that need it.
        std::function<bool(RigolDG9xx&)> read;
    };
    // Output and sync have a query per output and are listed twice. Burst has a single query and
    // is listed once.
    const std::vector<Switch> switches = {
        {"output 1", "OUTP1:STATe?", [](RigolDG9xx& g) { return g.OutputEnabled(); }},
        {"output 2", "OUTP2:STATe?",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             return g.OutputEnabled();
         }},
        {"sync 1", "OUTP1:SYNC?", [](RigolDG9xx& g) { return g.SyncOutputEnabled(); }},
        {"sync 2", "OUTP2:SYNC?",
         [](RigolDG9xx& g) {
             OnOutput2()(g);
             return g.SyncOutputEnabled();
         }},
        {"burst", "BM:STAT?", [](RigolDG9xx& g) { return g.BurstEnabled(); }},
    };
    const std::vector<std::pair<const char*, bool>> answers = {
        {"ON", true}, {"on", true}, {"On", true}, {"1", true}, {"+1", true},
        {"OFF", false}, {"off", false}, {"0", false}, {"+0", false}, {"", false},
    };
    GetterTable rows;
    // Five switches with ten answers make 50 rows, each labelled with both the switch and the
    // answer so that a failure names its combination.
    for (const Switch& s : switches) {
        for (const auto& [answer, on] : answers) {
            // Copied out of the table entry so that the row's lambda carries its own reader.
            auto read = s.read;
            rows.push_back({std::string(s.name) + " answering \"" + answer + "\"", {{s.query, answer}},
                            [read](RigolDG9xx& g) { return read(g); }, {s.query}, on});
        }
    }
    RunGetters(rows);
}

TEST_F(RigolDG9xxTest, WaveformReadsTheFirstShapeFound)
{
    // Shape names are searched for inside the answer, with exact case: "SINC" contains "SIN" and
    // gives 0, while "sin" matches nothing and gives 7. The search follows the index order, so
    // "DC,SIN" is sine although DC comes first. Unlike the DG1022 driver, this one does report
    // pulse as 4. HARM has no index and shares 7 with USER and the empty answer.
    const std::vector<std::pair<std::string, unsigned>> answers = {
        {"SIN", 0u},  {"SQU", 1u},       {"RAMP", 2u},     {"TRAPEZIA", 3u}, {"PULS", 4u},   {"NOIS", 5u},
        {"DC", 6u},   {"USER", 7u},      {"HARM", 7u},     {"", 7u},         {"SINC", 0u},   {"sin", 7u},
        {"DC,SIN", 0u},
    };
    GetterTable rows;
    for (const auto& [answer, index] : answers)
        rows.push_back({"\"" + answer + "\"", {{":SOURce1:FUNC:SHAPe?", answer}},
                        [](RigolDG9xx& g) { return g.Waveform(); }, {":SOURce1:FUNC:SHAPe?"}, index});
    // RAMP and TRAPEZIA read back as the same 2 and 3 that send them, so writing an index and
    // reading it again agrees. This row adds that the query follows the selected output.
    rows.push_back({"output 2", {{":SOURce2:FUNC:SHAPe?", "TRAPEZIA"}},
                    [](RigolDG9xx& g) {
                        OnOutput2()(g);
                        return g.Waveform();
                    },
                    {":SOURce2:FUNC:SHAPe?"}, 3u});
    RunGetters(rows);
}

// The Vpp reading is returned in the channel's unit, into the reported load.
TEST_F(RigolDG9xxTest, AmplitudeConvertsTheReadingIntoTheChannelsUnit)
{
    // The reading counterpart of the helper in the setter test: the unit is chosen first, because
    // the same voltage answer leads to different results depending on it.
    auto inUnit = [](std::int32_t unit) {
        return [unit](RigolDG9xx& g) {
            g.SetAmplitudeUnit(unit);
            return g.Amplitude();
        };
    };
    const Scripted fifty("OUTP:LOAD?", "50");
    const Scripted open("OUTP:LOAD?", "INF");
    const Scripted twoVolts(":SOURce1:VOLTage?", "2.0");
    // The order is checked too: the voltage is asked for first and the load second. Both go out
    // even in Vpp, where the reading is returned as it is.
    const TestSupport::Lines both = {":SOURce1:VOLTage?", "OUTP:LOAD?"};
    // 2 V peak to peak is 0.7071 V RMS. Squared that is 0.5, and into 50 ohm it gives 10 mW, which
    // is 10 dBm. The dBm rows allow a tiny tolerance because the logarithm is rounded. Zero volts
    // gives minus infinity, the logarithm of zero, and not a substitute number. An unknown unit
    // returns 0 before any query.
    RunGetters({
        {"Vpp as read", {twoVolts, fifty}, inUnit(Tolvex::Vpp), both, 2.0},
        {"Vrms", {twoVolts, fifty}, inUnit(Tolvex::Vrms), both, 2.0 / kSqrt8},
        {"dBm into 50 ohm", {twoVolts, fifty}, inUnit(Tolvex::Dbm), both, Reading::Near(10.0, 1e-12)},
        // 0.5 V^2 into 200 ohm is 2.5 mW.
        {"dBm into high impedance", {twoVolts, open}, inUnit(Tolvex::Dbm), both,
         Reading::Near(10.0 * std::log10(2.5), 1e-12)},
        {"dBm of zero volts", {{":SOURce1:VOLTage?", "0"}, fifty}, inUnit(Tolvex::Dbm), both, -kInfinity},
        {"output 2 in its own unit", {{":SOURce2:VOLTage?", "2.0"}, fifty},
         [](RigolDG9xx& g) {
             g.SetAmplitudeUnit(Tolvex::Dbm);
             OnOutput2()(g);
             g.SetAmplitudeUnit(Tolvex::Vrms);
             return g.Amplitude();
         },
         {":SOURce2:VOLTage?", "OUTP:LOAD?"}, 2.0 / kSqrt8},
        {"unit 3 reads 0 and asks nothing", {}, inUnit(3), {}, 0.0},
        {"units start at Vpp on both outputs", {},
         [](RigolDG9xx& g) {
             // Two readings are packed into one number, tens for output 1 and units for output 2,
             // since a row compares a single value. The result 0 means Vpp on both.
             const int first = g.AmplitudeUnit();
             OnOutput2()(g);
             return first * 10 + g.AmplitudeUnit();
         },
         {}, 0},
        {"a unit is kept per output", {},
         [](RigolDG9xx& g) {
             // With the same packing, 10 means Vrms (1) on output 1 and Vpp (0) on output 2.
             // Output 2 is read before going back, so a unit shared between the outputs would give
             // 11.
             g.SetAmplitudeUnit(Tolvex::Vrms);
             OnOutput2()(g);
             const int second = g.AmplitudeUnit();
             g.SetChannel(0);
             return g.AmplitudeUnit() * 10 + second;
         },
         {}, 10},
        {"any unit is stored", {},
         [](RigolDG9xx& g) {
             // The unit is not checked when it is set. An unknown one takes effect later, when the
             // amplitude calls find no conversion for it.
             g.SetAmplitudeUnit(7);
             return g.AmplitudeUnit();
         },
         {}, 7},
    });
}

// FormatEngineering with 8 digits in exponent form; the duty cycle in the
// stream's default notation at precision 6.
TEST_F(RigolDG9xxTest, NumbersGoOutInTheirForms)
{
    // The exponent is a multiple of three, so 0.5 goes out as 500.00000e-3 and 25000000 as
    // 25.000000e6. The usual length is eight digits, zeros included, as in 1.2345000e3, but 1000
    // and 10 carry a ninth. A value that is no finite number gives a bare word without an
    // exponent, and the setter still sends it.
    const std::vector<std::pair<double, const char*>> engineering = {
        {1234.5, "1.2345000e3"},
        {1234567.891, "1.2345679e6"},
        {0.5, "500.00000e-3"},
        {25000000, "25.000000e6"},
        {-2.5, "-2.5000000e0"},
        {0, "0.0000000e0"},
        {1000, "1.00000000e3"},
        {10, "10.0000000e0"},
        // Rounding up carries into a fourth integer digit, not into the next group.
        {999.99999999, "1000.00000e0"},
        {2.5e-9, "2.5000000e-9"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {kInfinity, "INFINITE"},
    };
    SetterTable rows;
    for (const auto& [value, text] : engineering) {
        // The binding is copied into a plain variable because a lambda cannot capture a structured
        // binding before C++20.
        const double v = value;
        rows.push_back({std::string("frequency ") + text, [v](RigolDG9xx& g) { g.SetFrequency(v); },
                        {std::string(":SOURce1:FREQ ") + text}});
    }
    // These values lie within 1..100, so only the rounding to six digits shows: 99.9999999 becomes
    // 100 and 1.000001 becomes 1.
    const std::vector<std::pair<double, const char*>> plain = {
        {50, "50"}, {33.333333, "33.3333"}, {99.9999999, "100"}, {1.000001, "1"}, {12.34567, "12.3457"},
    };
    for (const auto& [value, text] : plain) {
        const double v = value;
        rows.push_back({std::string("duty cycle ") + text, [v](RigolDG9xx& g) { g.SetDutyCycle(v); },
                        {std::string(":SOURce1:FUNCtion:SQUare:DCYCle ") + text}});
    }
    RunSetters(rows);
}

// ---- Screen capture --------------------------------------------------------------

const TestSupport::Lines kCaptureLines = {":HCOP:SDUM:DATA:FORM PNG", ":HCOPy:SDUMp:DATA?"};

// A named function so that the capture rows of several tests, including the closed-session one,
// can share it as their reader.
std::string Capture(RigolDG9xx& g)
{
    return g.CaptureScreen();
}

TEST_F(RigolDG9xxTest, CaptureReturnsTheBlocksData)
{
    // The lengths are given explicitly because the data contains zero bytes; built from a bare
    // literal, the string would end at the first one. The line feeds inside the data show that the
    // read does not stop at a line end.
    const std::string image = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\n\xff\x00\x0a", 5) + "IEND";
    std::string nineDigits;
    // 1234 bytes that run through the 256 byte values several times, matching the length written
    // in the nine-digit header below.
    for (int i = 0; i < 1234; ++i)
        nineDigits += static_cast<char>(i % 256);
    const char* query = ":HCOPy:SDUMp:DATA?";
    // In "#15ABCDE" the 1 says that one length digit follows, and the 5 is the length.
    // "#9000001234" has nine length digits for 1234 bytes. An indefinite block declares no length,
    // and its data comes back with the line feed that ends it. Without a leading "#" nothing is
    // stripped, so an empty answer still yields its line end.
    RunGetters({
        {"a five-byte block", {{query, Answer::Raw("#15ABCDE")}}, Capture, kCaptureLines, "ABCDE"},
        // The line feed behind the block stays on the data.
        {"binary bytes and the line end", {{query, Answer::DefiniteBlock(image)}}, Capture, kCaptureLines,
         image + "\n"},
        {"a nine-digit header", {{query, Answer::Raw("#9000001234" + nineDigits + "\n")}}, Capture, kCaptureLines,
         nineDigits + "\n"},
        {"an indefinite block", {{query, Answer::IndefiniteBlock("ABC")}}, Capture, kCaptureLines, "ABC\n"},
        {"an answer without \"#\" comes whole", {{query, Answer::Raw("PNGDATA\n")}}, Capture, kCaptureLines,
         "PNGDATA\n"},
        {"a binary answer without \"#\" comes whole", {{query, Answer::Raw(std::string("\x89PNG\0\n\xff", 7))}},
         Capture, kCaptureLines, std::string("\x89PNG\0\n\xff", 7)},
        {"an empty answer", {{query, Answer::Text("")}}, Capture, kCaptureLines, "\n"},
    });
}

// Half an image is no image: a block shorter than its header says gives an
// empty capture.
TEST_F(RigolDG9xxTest, TruncatedCaptureGivesNothing)
{
    const char* query = ":HCOPy:SDUMp:DATA?";
    // Four header characters, "#210", announce ten data bytes, and a line feed follows them.
    const std::string block = "#210ABCDEFGHIJ\n";
    // The early end has five letters and a line feed, six bytes where ten were declared. A cut
    // after 9 leaves the header and five data bytes, and a cut after 5 leaves "#9000", not even a
    // full length field. The last row sets the limit from the other side: ten bytes without a line
    // feed behind them are complete.
    RunGetters({
        {"the instrument ends early", {{query, Answer::Raw("#210ABCDE\n")}}, Capture, kCaptureLines, ""},
        {"one byte short", {{query, Answer::Raw("#210ABCDEFGHI")}}, Capture, kCaptureLines, ""},
        {"the read times out inside the data", {{query, Answer::Raw(block).CutAfter(9)}}, Capture, kCaptureLines,
         ""},
        {"the read times out inside the header", {{query, Answer::Raw("#9000001234xyz").CutAfter(5)}}, Capture,
         kCaptureLines, ""},
        {"exactly the declared length", {{query, Answer::Raw("#210ABCDEFGHIJ")}}, Capture, kCaptureLines,
         "ABCDEFGHIJ"},
    });
}

// More than the session's 512 KiB read buffer arrives in several reads.
TEST_F(RigolDG9xxTest, CaptureLargerThanTheReadBufferComesWhole)
{
    // 614407 bytes, above the 524288 of the buffer and not a multiple of 1024, so the last read is
    // a partial one.
    std::string image(600 * 1024 + 7, '\0');
    // The first term alone would repeat every 256 bytes, and a block swapped with another could go
    // unnoticed. Adding i / 251 shifts the pattern as it goes along.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 131 + i / 251) % 256);
    Script({{":HCOPy:SDUMp:DATA?", Answer::DefiniteBlock(image)}});

    const std::string captured = driver().CaptureScreen();

    EXPECT_EQ(kCaptureLines, Sent());
    // ASSERT stops the test on a wrong length, because the checks below need the content: back()
    // on an empty string is undefined. The extra byte is the line feed behind the block.
    ASSERT_EQ(image.size() + 1, captured.size());
    // Comparing to a bool keeps some 600 KB of binary data out of the failure message, which
    // EXPECT_EQ on the strings would print.
    EXPECT_TRUE(captured.compare(0, image.size(), image) == 0) << "the image bytes differ";
    EXPECT_EQ('\n', captured.back());
    ExpectNoUnscriptedQuery();
}

// ---- Closed session ----------------------------------------------------------------

TEST_F(ClosedRigolDG9xxTest, SendsNothingAndFallsBack)
{
    // The amplitude still goes through the unit conversion when nothing can be read: the voltage
    // falls back to 0, which is 0.0 in Vpp and Vrms but minus infinity in dBm. Callers that show
    // or store the value must be ready for that. The unit row expects 0 although earlier rows
    // chose Vrms and dBm, so rows must not inherit driver state from one another.
    RunClosed({
        {"capture", Capture, ""},
        {"frequency", [](RigolDG9xx& g) { return g.Frequency(); }, 0.0},
        {"duty cycle", [](RigolDG9xx& g) { return g.DutyCycle(); }, 0.0},
        {"amplitude in Vpp", [](RigolDG9xx& g) { return g.Amplitude(); }, 0.0},
        {"amplitude in Vrms",
         [](RigolDG9xx& g) {
             g.SetAmplitudeUnit(Tolvex::Vrms);
             return g.Amplitude();
         },
         0.0},
        {"amplitude in dBm",
         [](RigolDG9xx& g) {
             g.SetAmplitudeUnit(Tolvex::Dbm);
             return g.Amplitude();
         },
         -kInfinity},
        {"output", [](RigolDG9xx& g) { return g.OutputEnabled(); }, false},
        {"waveform", [](RigolDG9xx& g) { return g.Waveform(); }, 7u},
        {"offset", [](RigolDG9xx& g) { return g.Offset(); }, 0.0},
        {"pulse width", [](RigolDG9xx& g) { return g.PulseWidth(); }, 0.0},
        {"phase", [](RigolDG9xx& g) { return g.Phase(); }, 0.0},
        {"load", [](RigolDG9xx& g) { return g.OutputLoad(); }, false},
        {"reference", [](RigolDG9xx& g) { return g.ExternalReference(); }, false},
        {"burst", [](RigolDG9xx& g) { return g.BurstEnabled(); }, false},
        {"sync", [](RigolDG9xx& g) { return g.SyncOutputEnabled(); }, false},
        {"channel count", [](RigolDG9xx& g) { return g.ChannelCount(); }, 2},
        {"amplitude unit", [](RigolDG9xx& g) { return g.AmplitudeUnit(); }, 0},
        {"set frequency", [](RigolDG9xx& g) { g.SetFrequency(1000); }},
        {"set duty cycle", [](RigolDG9xx& g) { g.SetDutyCycle(50); }},
        {"set amplitude", [](RigolDG9xx& g) { g.SetAmplitude(1.0); }},
        {"set amplitude in dBm",
         [](RigolDG9xx& g) {
             // Choosing dBm works without a session, as the unit is held in the driver. The
             // amplitude that follows must then send neither the load query nor the command.
             g.SetAmplitudeUnit(Tolvex::Dbm);
             g.SetAmplitude(0.0);
         }},
        {"set output", [](RigolDG9xx& g) { g.SetOutputEnabled(true); }},
        {"set waveform", [](RigolDG9xx& g) { g.SetWaveform(Tolvex::Square); }},
        {"set offset", [](RigolDG9xx& g) { g.SetOffset(1.0); }},
        {"set pulse width", [](RigolDG9xx& g) { g.SetPulseWidth(1e-3); }},
        {"set phase", [](RigolDG9xx& g) { g.SetPhase(45); }},
        {"set load", [](RigolDG9xx& g) { g.SetOutputLoad(true); }},
        {"set reference", [](RigolDG9xx& g) { g.SetExternalReference(true); }},
        {"set burst", [](RigolDG9xx& g) { g.SetBurstEnabled(true); }},
        {"set sync", [](RigolDG9xx& g) { g.SetSyncOutputEnabled(true); }},
    });
}

} // namespace
