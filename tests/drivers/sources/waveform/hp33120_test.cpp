// The 33120A and 33220A drivers on a simulated instrument: the exact lines
// each operation sends, how each answer is read, and the fall-backs of a
// closed session. The two share every table but the output switch.
#include "drivers/sources/waveform/Hp33120.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace {

using TestSupport::NotWholeRow;
using Tolvex::Hp33120;
using Tolvex::Hp33220;

// The typed tests are compiled once for Hp33120 and once for Hp33220, yet their rows take a
// Hp33120&. That only works because a Hp33220 can be passed where a Hp33120& is expected, so a
// type added to the list must allow the same.
template <class Driver>
class Hp33120Family : public TestSupport::DriverFixture<Driver> {};

using FamilyTypes = ::testing::Types<Hp33120, Hp33220>;
TYPED_TEST_SUITE(Hp33120Family, FamilyTypes);

// In a typed test the fixture is a dependent base class, so its members are reached through
// this->. Without it the compiler would not look for RunSetters in DriverFixture. The TEST_F tests
// further down have a fixed driver type and can call the same helpers directly.
TYPED_TEST(Hp33120Family, Setters)
{
    // A row holds a label, the operation and the exact lines it must send, where an empty list
    // means that nothing may go out. The duty cycle is held to 1..100 before it is written: 150
    // becomes 100, while 0.5, 0 and -20 become 1. A unit or waveform without a name here sends no
    // command at all, which covers pulse (4) and arbitrary (7) as well as the out-of-range values
    // 8, 0xFFFFFFFF and -1.
    this->RunSetters({
        {"frequency", [](Hp33120& d) { d.SetFrequency(1000); }, {"SOUR:FREQ 1000"}},
        {"frequency at 8 digits", [](Hp33120& d) { d.SetFrequency(1234567.891); }, {"SOUR:FREQ 1234567.9"}},
        {"duty cycle", [](Hp33120& d) { d.SetDutyCycle(25.5); }, {"SOUR:PULS:DCYC 25.5"}},
        {"duty cycle above 100", [](Hp33120& d) { d.SetDutyCycle(150); }, {"SOUR:PULS:DCYC 100"}},
        {"duty cycle of 100", [](Hp33120& d) { d.SetDutyCycle(100); }, {"SOUR:PULS:DCYC 100"}},
        {"duty cycle of 0", [](Hp33120& d) { d.SetDutyCycle(0); }, {"SOUR:PULS:DCYC 1"}},
        {"duty cycle below 1", [](Hp33120& d) { d.SetDutyCycle(0.5); }, {"SOUR:PULS:DCYC 1"}},
        {"duty cycle negative", [](Hp33120& d) { d.SetDutyCycle(-20); }, {"SOUR:PULS:DCYC 1"}},
        {"amplitude", [](Hp33120& d) { d.SetAmplitude(0.5); }, {"SOUR:VOLT 0.5"}},
        {"amplitude in the instrument's unit", [](Hp33120& d) { d.SetAmplitude(-13.010299956639813); },
         {"SOUR:VOLT -13.0103"}},
        {"unit Vpp", [](Hp33120& d) { d.SetAmplitudeUnit(Tolvex::Vpp); }, {"VOLT:UNIT VPP"}},
        {"unit Vrms", [](Hp33120& d) { d.SetAmplitudeUnit(Tolvex::Vrms); }, {"VOLT:UNIT VRMS"}},
        {"unit dBm", [](Hp33120& d) { d.SetAmplitudeUnit(Tolvex::Dbm); }, {"VOLT:UNIT DBM"}},
        {"unit 3 sends nothing", [](Hp33120& d) { d.SetAmplitudeUnit(3); }, {}},
        {"unit -1 sends nothing", [](Hp33120& d) { d.SetAmplitudeUnit(-1); }, {}},
        {"sine", [](Hp33120& d) { d.SetWaveform(Tolvex::Sine); }, {"SOUR:FUNC:SHAP SIN"}},
        {"square", [](Hp33120& d) { d.SetWaveform(Tolvex::Square); }, {"SOUR:FUNC:SHAP SQU"}},
        {"triangle", [](Hp33120& d) { d.SetWaveform(Tolvex::Triangle); }, {"SOUR:FUNC:SHAP TRI"}},
        {"ramp", [](Hp33120& d) { d.SetWaveform(Tolvex::Ramp); }, {"SOUR:FUNC:SHAP RAMP"}},
        {"pulse sends nothing", [](Hp33120& d) { d.SetWaveform(Tolvex::Pulse); }, {}},
        {"noise", [](Hp33120& d) { d.SetWaveform(Tolvex::Noise); }, {"SOUR:FUNC:SHAP NOIS"}},
        {"dc", [](Hp33120& d) { d.SetWaveform(Tolvex::Dc); }, {"SOUR:FUNC:SHAP DC"}},
        {"arbitrary sends nothing", [](Hp33120& d) { d.SetWaveform(Tolvex::Arbitrary); }, {}},
        {"index 8 sends nothing", [](Hp33120& d) { d.SetWaveform(8); }, {}},
        {"huge index sends nothing", [](Hp33120& d) { d.SetWaveform(0xFFFFFFFFu); }, {}},
        {"offset", [](Hp33120& d) { d.SetOffset(-1.25); }, {"SOUR:VOLT:OFFS -1.25"}},
        {"high impedance load", [](Hp33120& d) { d.SetOutputLoad(true); }, {"OUTP:LOAD MAX"}},
        {"50 ohm load", [](Hp33120& d) { d.SetOutputLoad(false); }, {"OUTP:LOAD MIN"}},
        {"sync on", [](Hp33120& d) { d.SetSyncOutputEnabled(true); }, {"OUTP:SYNC ON"}},
        {"sync off", [](Hp33120& d) { d.SetSyncOutputEnabled(false); }, {"OUTP:SYNC OFF"}},
        {"burst on", [](Hp33120& d) { d.SetBurstEnabled(true); }, {"BM:STAT ON"}},
        {"burst off", [](Hp33120& d) { d.SetBurstEnabled(false); }, {"BM:STAT OFF"}},
        {"no pulse width", [](Hp33120& d) { d.SetPulseWidth(1e-3); }, {}},
        {"no phase", [](Hp33120& d) { d.SetPhase(90); }, {}},
        {"no external reference", [](Hp33120& d) { d.SetExternalReference(true); }, {}},
        {"no spare option", [](Hp33120& d) { d.SetSpareOption(true); }, {}},
        {"single channel", [](Hp33120& d) { d.SetChannel(1); }, {}},
    });
}

TYPED_TEST(Hp33120Family, Getters)
{
    // Empty text, text that is no number and an incomplete answer all give 0.0, so a caller cannot
    // tell a failed read from a real zero.
    auto frequency = [](Hp33120& d) { return d.Frequency(); };
    // The result is the category's unit index: 0 for VPP, 1 for VRMS, 2 for DBM. The last one is
    // also the fall-through, which is why an empty answer reads 2 rather than an error value.
    auto unit = [](Hp33120& d) { return d.AmplitudeUnit(); };
    // Index 7 stands for a user waveform and also for anything not recognised, so USER, an empty
    // answer and a failed read give the same result. Index 4, pulse, has no row because these
    // drivers have no pulse shape to send.
    auto waveform = [](Hp33120& d) { return d.Waveform(); };
    auto load = [](Hp33120& d) { return d.OutputLoad(); };
    // The text is judged as a whole, not by its first character: "1", "+1" and "ON" in either case
    // count as on, but "10" does not.
    auto sync = [](Hp33120& d) { return d.SyncOutputEnabled(); };
    // Burst follows the same rule as sync, with the mixed-case "On" and the empty answer added.
    // Empty counts as off.
    auto burst = [](Hp33120& d) { return d.BurstEnabled(); };
    // A row gives the scripted query and answer, the reader, the lines that must have been sent,
    // and the expected value. The cut rows guard against using half an answer: "+1.00" is five
    // characters and would parse as 1.0, but 0.0 is expected. In the same way a sync answer of "1"
    // followed by a time-out must read as off, although its text alone would mean on.
    this->RunGetters({
        {"frequency", {{"SOUR:FREQ?", "+1.00000000000000E+03"}}, frequency, {"SOUR:FREQ?"}, 1000.0},
        {"frequency empty", {{"SOUR:FREQ?", ""}}, frequency, {"SOUR:FREQ?"}, 0.0},
        {"frequency unparsable", {{"SOUR:FREQ?", "ERR"}}, frequency, {"SOUR:FREQ?"}, 0.0},
        NotWholeRow<TypeParam>("frequency cut after \"+1.00\"", "SOUR:FREQ?",
                               Visa::Answer::Text("+1.00000000000000E+03").CutAfter(5), frequency, 0.0),
        {"duty cycle", {{"SOUR:PULS:DCYC?", "+2.500000E+01"}}, [](Hp33120& d) { return d.DutyCycle(); },
         {"SOUR:PULS:DCYC?"}, 25.0},
        {"amplitude", {{"SOUR:VOLT?", "+1.000000E-01"}}, [](Hp33120& d) { return d.Amplitude(); },
         {"SOUR:VOLT?"}, 0.1},
        {"offset", {{"SOUR:VOLT:OFFS?", "-2.500000E-01"}}, [](Hp33120& d) { return d.Offset(); },
         {"SOUR:VOLT:OFFS?"}, -0.25},
        {"unit VPP", {{"VOLT:UNIT?", "VPP"}}, unit, {"VOLT:UNIT?"}, 0},
        {"unit VRMS", {{"VOLT:UNIT?", "VRMS"}}, unit, {"VOLT:UNIT?"}, 1},
        {"unit DBM", {{"VOLT:UNIT?", "DBM"}}, unit, {"VOLT:UNIT?"}, 2},
        {"unit empty reads dBm", {{"VOLT:UNIT?", ""}}, unit, {"VOLT:UNIT?"}, 2},
        {"sine", {{"SOUR:FUNC:SHAP?", "SIN"}}, waveform, {"SOUR:FUNC:SHAP?"}, 0u},
        {"square", {{"SOUR:FUNC:SHAP?", "SQU"}}, waveform, {"SOUR:FUNC:SHAP?"}, 1u},
        {"triangle", {{"SOUR:FUNC:SHAP?", "TRI"}}, waveform, {"SOUR:FUNC:SHAP?"}, 2u},
        {"ramp", {{"SOUR:FUNC:SHAP?", "RAMP"}}, waveform, {"SOUR:FUNC:SHAP?"}, 3u},
        {"noise", {{"SOUR:FUNC:SHAP?", "NOIS"}}, waveform, {"SOUR:FUNC:SHAP?"}, 5u},
        {"dc", {{"SOUR:FUNC:SHAP?", "DC"}}, waveform, {"SOUR:FUNC:SHAP?"}, 6u},
        {"user waveform", {{"SOUR:FUNC:SHAP?", "USER"}}, waveform, {"SOUR:FUNC:SHAP?"}, 7u},
        {"waveform empty", {{"SOUR:FUNC:SHAP?", ""}}, waveform, {"SOUR:FUNC:SHAP?"}, 7u},
        NotWholeRow<TypeParam>("waveform read that fails", "SOUR:FUNC:SHAP?", Visa::Answer::IoError(), waveform,
                               7u),
        {"load MAX", {{"OUTP:LOAD?", "MAX"}}, load, {"OUTP:LOAD?"}, true},
        {"load numeric reads 50 ohm", {{"OUTP:LOAD?", "+9.900000E+37"}}, load, {"OUTP:LOAD?"}, false},
        {"load 50", {{"OUTP:LOAD?", "+5.000000E+01"}}, load, {"OUTP:LOAD?"}, false},
        {"sync 1", {{"OUTP:SYNC?", "1"}}, sync, {"OUTP:SYNC?"}, true},
        {"sync 0", {{"OUTP:SYNC?", "0"}}, sync, {"OUTP:SYNC?"}, false},
        {"sync ON", {{"OUTP:SYNC?", "ON"}}, sync, {"OUTP:SYNC?"}, true},
        {"sync on", {{"OUTP:SYNC?", "on"}}, sync, {"OUTP:SYNC?"}, true},
        {"sync OFF", {{"OUTP:SYNC?", "OFF"}}, sync, {"OUTP:SYNC?"}, false},
        {"sync 10 is not 1", {{"OUTP:SYNC?", "10"}}, sync, {"OUTP:SYNC?"}, false},
        {"sync +1", {{"OUTP:SYNC?", "+1"}}, sync, {"OUTP:SYNC?"}, true},
        {"sync +0", {{"OUTP:SYNC?", "+0"}}, sync, {"OUTP:SYNC?"}, false},
        NotWholeRow<TypeParam>("sync \"1\", then a time-out", "OUTP:SYNC?", Visa::Answer::Text("1").CutAfter(1),
                               sync, false),
        {"burst 1", {{"BM:STAT?", "1"}}, burst, {"BM:STAT?"}, true},
        {"burst 0", {{"BM:STAT?", "0"}}, burst, {"BM:STAT?"}, false},
        {"burst On", {{"BM:STAT?", "On"}}, burst, {"BM:STAT?"}, true},
        {"burst empty", {{"BM:STAT?", ""}}, burst, {"BM:STAT?"}, false},
        {"burst +1", {{"BM:STAT?", "+1"}}, burst, {"BM:STAT?"}, true},
        {"burst +0", {{"BM:STAT?", "+0"}}, burst, {"BM:STAT?"}, false},
        {"channel count", {}, [](Hp33120& d) { return d.ChannelCount(); }, {}, 1},
        {"channel", {}, [](Hp33120& d) { return d.Channel(); }, {}, 0},
        {"pulse width", {}, [](Hp33120& d) { return d.PulseWidth(); }, {}, 0.0},
        {"phase", {}, [](Hp33120& d) { return d.Phase(); }, {}, 0.0},
        {"external reference", {}, [](Hp33120& d) { return d.ExternalReference(); }, {}, false},
        {"spare option", {}, [](Hp33120& d) { return d.SpareOption(); }, {}, false},
        {"no capture", {}, [](Hp33120& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

TYPED_TEST(Hp33120Family, ClosedSession)
{
    // The values expected here match what the getters give for an empty or failed answer, for
    // example unit 2 and waveform 7, so callers see one set of fall-backs for both cases. Rows
    // without a value are setters, which have no result to compare.
    this->RunClosed({
        {"frequency", [](Hp33120& d) { return d.Frequency(); }, 0.0},
        {"duty cycle", [](Hp33120& d) { return d.DutyCycle(); }, 0.0},
        {"amplitude", [](Hp33120& d) { return d.Amplitude(); }, 0.0},
        {"unit", [](Hp33120& d) { return d.AmplitudeUnit(); }, 2},
        {"waveform", [](Hp33120& d) { return d.Waveform(); }, 7u},
        {"offset", [](Hp33120& d) { return d.Offset(); }, 0.0},
        {"load", [](Hp33120& d) { return d.OutputLoad(); }, false},
        {"sync", [](Hp33120& d) { return d.SyncOutputEnabled(); }, false},
        {"burst", [](Hp33120& d) { return d.BurstEnabled(); }, false},
        {"set sync", [](Hp33120& d) { d.SetSyncOutputEnabled(true); }},
        {"set burst", [](Hp33120& d) { d.SetBurstEnabled(true); }},
        {"set unit", [](Hp33120& d) { d.SetAmplitudeUnit(Tolvex::Vrms); }},
        {"set duty cycle", [](Hp33120& d) { d.SetDutyCycle(150); }},
    });
}

// Numbers go out at 8 significant digits in the stream's default notation,
// whatever locale the process runs in.
struct NumberText {
    double value;
    // The number alone, without its command header; the test puts the header in front and also
    // uses this text to label a failing row.
    const char* text;
};

// The rows sit on both sides of the points where the default notation changes form. With precision
// 8 an exponent of 8 or more switches to scientific: 99999999 stays plain, while 100000000 becomes
// 1e+08. At the small end the switch comes below an exponent of -4, so 0.0001 stays plain and
// 0.00001 becomes 1e-05. Trailing zeros are dropped.
const std::vector<NumberText> kNumberTexts = {
    {1000, "1000"},
    {1234567.891, "1234567.9"},
    {12345678.9, "12345679"},
    {99999999, "99999999"},
    {123456789, "1.2345679e+08"},
    {100000000, "1e+08"},
    {0.000123456789, "0.00012345679"},
    {0.0001, "0.0001"},
    {0.00001, "1e-05"},
    {0.5, "0.5"},
    {1.0 / 3.0, "0.33333333"},
    {-2.5, "-2.5"},
    {0, "0"},
};

// A locale whose decimal point is a comma, as a user's desktop may have.
struct CommaDecimal : std::numpunct<char> {
    // Streams ask this facet for the decimal point, so under this locale an ordinary stream writes
    // 0.5 as "0,5". Grouping is not overridden and stays off, so the comma is the only difference
    // from the classic locale.
    char do_decimal_point() const override { return ','; }
};

TYPED_TEST(Hp33120Family, NumberTexts)
{
    // The global locale belongs to the whole process and is picked up by a stream when it is
    // constructed, so the previous one is kept for restoring at the end. The locale object takes
    // ownership of the facet, hence the plain new without a delete.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    for (const NumberText& row : kNumberTexts) {
        SCOPED_TRACE(row.text);
        // The comparison below expects exactly one line, so what the previous row sent has to be
        // dropped first.
        this->ClearSent();
        // The offset is used because it goes out as given. The duty cycle would be clamped, and
        // -2.5 or 0 would never reach the formatting.
        this->driver().SetOffset(row.value);
        // EXPECT rather than ASSERT matters here: an ASSERT would return from the test on the
        // first mismatch and leave the comma locale in force for the tests that follow.
        EXPECT_EQ(TestSupport::Lines{std::string("SOUR:VOLT:OFFS ") + row.text}, this->Sent());
    }
    std::locale::global(previous);
}

// ---- The output switch: the 33220A has one, the 33120A does not ----

class Hp33120Output : public TestSupport::DriverFixture<Hp33120> {};

TEST_F(Hp33120Output, IsAlwaysOnAndCannotBeSwitched)
{
    // Both directions are accepted silently. Code that drives either model can call the switch
    // without checking which one it has.
    RunSetters({
        {"off", [](Hp33120& d) { d.SetOutputEnabled(false); }, {}},
        {"on", [](Hp33120& d) { d.SetOutputEnabled(true); }, {}},
    });
    RunGetters({{"state", {}, [](Hp33120& d) { return d.OutputEnabled(); }, {}, true}});
    // The state is a constant, not a reading, so it stays true on a closed session, where the
    // other switch getters fall back to false.
    RunClosed({{"state", [](Hp33120& d) { return d.OutputEnabled(); }, true}});
}

class Hp33220Output : public TestSupport::DriverFixture<Hp33220> {};

TEST_F(Hp33220Output, SwitchesAndReadsTheOutput)
{
    // This reader takes a Hp33220&, unlike the rows of the shared tests, since the switch is what
    // sets this driver apart.
    auto output = [](Hp33220& d) { return d.OutputEnabled(); };
    RunSetters({
        {"off", [](Hp33220& d) { d.SetOutputEnabled(false); }, {"OUTP OFF"}},
        {"on", [](Hp33220& d) { d.SetOutputEnabled(true); }, {"OUTP ON"}},
    });
    // The answers are judged by the same rule as sync and burst, so "on" and "+1" count as on, and
    // an empty answer counts as off.
    RunGetters({
        {"1", {{"OUTP?", "1"}}, output, {"OUTP?"}, true},
        {"0", {{"OUTP?", "0"}}, output, {"OUTP?"}, false},
        {"ON", {{"OUTP?", "ON"}}, output, {"OUTP?"}, true},
        {"on", {{"OUTP?", "on"}}, output, {"OUTP?"}, true},
        {"OFF", {{"OUTP?", "OFF"}}, output, {"OUTP?"}, false},
        {"empty", {{"OUTP?", ""}}, output, {"OUTP?"}, false},
        {"+1", {{"OUTP?", "+1"}}, output, {"OUTP?"}, true},
        {"+0", {{"OUTP?", "+0"}}, output, {"OUTP?"}, false},
    });
    // Here a closed session reads as off, the opposite of the 33120A's fixed true, because this
    // state comes from a query.
    RunClosed({
        {"state", output, false},
        {"set", [](Hp33220& d) { d.SetOutputEnabled(true); }},
    });
}

} // namespace
