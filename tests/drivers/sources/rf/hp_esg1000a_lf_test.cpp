// The LF generator of the ESG generators on a simulated instrument: every
// operation's exact lines, the answers it parses and its fall-backs.
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

namespace {

using Tolvex::HpESG1000A_LF;

// Runs one LF driver through tables of rows. Each row pairs an operation with the exact lines it
// must write, and a getter row adds the answers fed to it and the value it must return. The setter
// rows pin limits, digits and fall-backs, the getter rows pin parsing, and the closed rows pin
// what is read without a session. Shape and ShapeAnswer build the waveform rows, and both on/off
// queries also go through the answers shared with the RF drivers. A row with an empty list of
// lines holds an operation that must stay off the bus.
class HpESG1000A_LFTest : public TestSupport::DriverFixture<HpESG1000A_LF> {};

// Takes the index by value: the lambda is stored in a row and runs after Shape has returned, when
// a reference to the parameter would dangle.
auto Shape(std::uint32_t index)
{
    return [index](HpESG1000A_LF& d) { d.SetWaveform(index); };
}

// The query stands in the row twice, once as the key to the canned answer and once as the only
// line the driver may write. The answer must not be null, as it is appended to the row's name.
TestSupport::GetterRow<HpESG1000A_LF> ShapeAnswer(const char* answer, std::uint32_t index)
{
    return {std::string("shape ") + answer,
            {{":LFO:FUNC:SHAP?", answer}},
            [](HpESG1000A_LF& d) { return d.Waveform(); },
            {":LFO:FUNC:SHAP?"},
            index};
}

// A value outside the range goes out as the nearest limit, not refused: 60000 becomes 50000 Hz and
// 0.01 becomes 0.1 Hz, while amplitudes stay within 0 to 5. The two formats differ: an amplitude
// is cut to six significant digits (1.23456789 gives 1.23457), but a frequency keeps more, as six
// would turn 12345.67 into 12345.7. Shape indices with no counterpart here (4, 7 and 9) still
// write a line, the one for a sine.
TEST_F(HpESG1000A_LFTest, Setters)
{
    RunSetters({
        {"frequency", [](HpESG1000A_LF& d) { d.SetFrequency(1000); }, {":LFO:FUNC:FREQ 1000 Hz"}},
        {"frequency of seven digits", [](HpESG1000A_LF& d) { d.SetFrequency(12345.67); },
         {":LFO:FUNC:FREQ 12345.67 Hz"}},
        {"frequency above the range", [](HpESG1000A_LF& d) { d.SetFrequency(60000); }, {":LFO:FUNC:FREQ 50000 Hz"}},
        {"frequency below the range", [](HpESG1000A_LF& d) { d.SetFrequency(0.01); }, {":LFO:FUNC:FREQ 0.1 Hz"}},
        {"amplitude", [](HpESG1000A_LF& d) { d.SetAmplitude(2.5); }, {":LFO:AMPL 2.5"}},
        {"amplitude above the range", [](HpESG1000A_LF& d) { d.SetAmplitude(7); }, {":LFO:AMPL 5"}},
        {"amplitude below the range", [](HpESG1000A_LF& d) { d.SetAmplitude(-1); }, {":LFO:AMPL 0"}},
        {"amplitude at six digits", [](HpESG1000A_LF& d) { d.SetAmplitude(1.23456789); }, {":LFO:AMPL 1.23457"}},
        {"amplitude unit is not sent", [](HpESG1000A_LF& d) { d.SetAmplitudeUnit(0); }, {}},
        {"output on", [](HpESG1000A_LF& d) { d.SetOutputEnabled(true); }, {":LFO:STAT ON"}},
        {"output off", [](HpESG1000A_LF& d) { d.SetOutputEnabled(false); }, {":LFO:STAT OFF"}},
        {"sine", Shape(0), {":LFO:FUNC:SHAP SIN"}},
        {"square", Shape(1), {":LFO:FUNC:SHAP SQU"}},
        {"triangle", Shape(2), {":LFO:FUNC:SHAP TRI"}},
        {"ramp", Shape(3), {":LFO:FUNC:SHAP RAMP"}},
        {"pulse goes out as a sine", Shape(4), {":LFO:FUNC:SHAP SIN"}},
        {"noise", Shape(5), {":LFO:FUNC:SHAP NOIS"}},
        {"DC", Shape(6), {":LFO:FUNC:SHAP DC"}},
        {"arbitrary goes out as a sine", Shape(7), {":LFO:FUNC:SHAP SIN"}},
        {"index 9 goes out as a sine", Shape(9), {":LFO:FUNC:SHAP SIN"}},
        {"burst on", [](HpESG1000A_LF& d) { d.SetBurstEnabled(true); }, {":BURS:STAT ON"}},
        {"burst off", [](HpESG1000A_LF& d) { d.SetBurstEnabled(false); }, {":BURS:STAT OFF"}},
        {"channel, offset, pulse width, load, option, reference and interface defaults send nothing",
         [](HpESG1000A_LF& d) {
             // The eight calls share one empty list of lines, so a single line from any of them
             // fails the row. Each argument differs from the value Getters expects to read back,
             // such as 25 against a duty cycle of 50.0, so the silence cannot come from a driver
             // that merely skips a value it already holds.
             d.SetChannel(1);
             d.SetOffset(1);
             d.SetPulseWidth(1e-3);
             d.SetOutputLoad(true);
             d.SetSpareOption(true);
             d.SetExternalReference(true);
             d.SetDutyCycle(25);
             d.SetPhase(90);
         },
         {}},
    });
}

// Shape answers are accepted in long form (SINE, SQUARE) and in short form (TRI, NOIS). A word
// outside the known ones and an empty answer both read as 7, the index that the setter rows call
// arbitrary, so an instrument answering PULS gives 7 and not the pulse index 4. An amplitude that
// is no number reads 0.0, which a caller cannot tell from a true zero.
TEST_F(HpESG1000A_LFTest, Getters)
{
    RunGetters({
        {"frequency", {{":LFO:FUNC:FREQ?", "+1.0000000E+03"}}, [](HpESG1000A_LF& d) { return d.Frequency(); },
         {":LFO:FUNC:FREQ?"}, 1000.0},
        {"amplitude, not converted", {{":LFO:AMPL?", "2.5"}}, [](HpESG1000A_LF& d) { return d.Amplitude(); },
         {":LFO:AMPL?"}, 2.5},
        {"amplitude not a number", {{":LFO:AMPL?", "X"}}, [](HpESG1000A_LF& d) { return d.Amplitude(); },
         {":LFO:AMPL?"}, 0.0},
        {"output 1", {{":LFO:STAT?", "1"}}, [](HpESG1000A_LF& d) { return d.OutputEnabled(); }, {":LFO:STAT?"}, true},
        {"output ON", {{":LFO:STAT?", "ON"}}, [](HpESG1000A_LF& d) { return d.OutputEnabled(); }, {":LFO:STAT?"},
         true},
        {"output 0", {{":LFO:STAT?", "0"}}, [](HpESG1000A_LF& d) { return d.OutputEnabled(); }, {":LFO:STAT?"},
         false},
        ShapeAnswer("SINE", 0u),
        ShapeAnswer("SQUARE", 1u),
        ShapeAnswer("TRI", 2u),
        ShapeAnswer("RAMP", 3u),
        ShapeAnswer("NOIS", 5u),
        ShapeAnswer("DC", 6u),
        ShapeAnswer("PULS", 7u),
        ShapeAnswer("", 7u),
        {"burst ON", {{":BURS:STAT?", "ON"}}, [](HpESG1000A_LF& d) { return d.BurstEnabled(); }, {":BURS:STAT?"},
         true},
        {"burst 1", {{":BURS:STAT?", "1"}}, [](HpESG1000A_LF& d) { return d.BurstEnabled(); }, {":BURS:STAT?"}, true},
        {"burst OFF", {{":BURS:STAT?", "OFF"}}, [](HpESG1000A_LF& d) { return d.BurstEnabled(); }, {":BURS:STAT?"},
         false},
        {"amplitude unit reads dBm whatever was set", {},
         [](HpESG1000A_LF& d) {
             // Setting 0 first shows that the unit is dropped: reading 2 from a new driver alone
             // would not tell a fixed answer from a stored default.
             d.SetAmplitudeUnit(0);
             return d.AmplitudeUnit();
         },
         {}, 2},
        {"one channel", {}, [](HpESG1000A_LF& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](HpESG1000A_LF& d) { d.SetChannel(1); return d.Channel(); }, {}, 0},
        {"no offset", {}, [](HpESG1000A_LF& d) { return d.Offset(); }, {}, 0.0},
        {"no pulse width", {}, [](HpESG1000A_LF& d) { return d.PulseWidth(); }, {}, 0.0},
        {"no load setting", {}, [](HpESG1000A_LF& d) { d.SetOutputLoad(true); return d.OutputLoad(); }, {}, false},
        {"spare option reads false", {}, [](HpESG1000A_LF& d) { return d.SpareOption(); }, {}, false},
        {"internal reference", {}, [](HpESG1000A_LF& d) { return d.ExternalReference(); }, {}, false},
        {"duty cycle default", {}, [](HpESG1000A_LF& d) { return d.DutyCycle(); }, {}, 50.0},
        {"phase default", {}, [](HpESG1000A_LF& d) { return d.Phase(); }, {}, 0.0},
        {"no screen capture", {}, [](HpESG1000A_LF& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

// Both switches must meet the same strict rule. The answers "10" and "NONE" are there to catch a
// parser that looks only at the first character or searches for ON inside the text.
TEST_F(HpESG1000A_LFTest, SwitchesReadOnOnlyFromOneOrOn)
{
    // The query also serves as the name, so a failing row is reported as ":LFO:STAT?, 10", which
    // tells the two switches apart.
    RunGetters(RfTest::SwitchRows<HpESG1000A_LF>(":LFO:STAT?", ":LFO:STAT?",
                                                 [](HpESG1000A_LF& d) { return d.OutputEnabled(); }));
    RunGetters(RfTest::SwitchRows<HpESG1000A_LF>(":BURS:STAT?", ":BURS:STAT?",
                                                 [](HpESG1000A_LF& d) { return d.BurstEnabled(); }));
}

// Without a session each getter gives the same value as for an answer it cannot read: 0.0, false,
// or 7 for the waveform. The amplitude unit stays 2, as it needs no query even on an open session.
// The setter rows carry no value, since there is nothing to return.
TEST_F(HpESG1000A_LFTest, ClosedSession)
{
    RunClosed({
        {"frequency", [](HpESG1000A_LF& d) { return d.Frequency(); }, 0.0},
        {"amplitude", [](HpESG1000A_LF& d) { return d.Amplitude(); }, 0.0},
        {"output", [](HpESG1000A_LF& d) { return d.OutputEnabled(); }, false},
        {"waveform", [](HpESG1000A_LF& d) { return d.Waveform(); }, 7u},
        {"burst", [](HpESG1000A_LF& d) { return d.BurstEnabled(); }, false},
        {"amplitude unit", [](HpESG1000A_LF& d) { return d.AmplitudeUnit(); }, 2},
        {"set frequency", [](HpESG1000A_LF& d) { d.SetFrequency(1000); }},
        {"set amplitude", [](HpESG1000A_LF& d) { d.SetAmplitude(1); }},
        {"set output", [](HpESG1000A_LF& d) { d.SetOutputEnabled(true); }},
        {"set waveform", [](HpESG1000A_LF& d) { d.SetWaveform(1); }},
        {"set burst", [](HpESG1000A_LF& d) { d.SetBurstEnabled(true); }},
    });
}

} // namespace
