// The LF generator of the SML and SMA100 generators on a simulated
// instrument, through both of its drivers, which write and answer alike:
// every operation's exact lines, the answers it parses and its fall-backs.
#include "drivers/sources/rf/RsSma100B_LF.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FloatValues.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using TestSupport::Reading;
using Tolvex::RsSml_LF;

using TestSupport::kNaN;
using TestSupport::kMinusInfinity;

// Runs the same tables of actions, expected lines and expected values on both LF drivers. The
// actions take an RsSml_LF reference and are handed either driver, so the SMA100's has to stay
// usable as the SML's. Amplitude rows first set the unit and the load, which the driver keeps
// without sending them, and then write or read the voltage that the conversion uses. A last table
// covers the closed session, where the fall-back voltage still goes through that conversion.
template <class Driver>
class RsSml_LFTest : public TestSupport::DriverFixture<Driver> {};

using SmlLfDrivers = ::testing::Types<Tolvex::RsSml_LF, Tolvex::RsSma100B_LF>;
// Has to stand before the first TYPED_TEST, which is then instantiated once for each driver in the
// list. The list is passed by an alias because the macro would split it at its comma.
TYPED_TEST_SUITE(RsSml_LFTest, SmlLfDrivers);

auto LfFrequency(double hertz)
{
    return [hertz](RsSml_LF& d) { d.SetFrequency(hertz); };
}

// The amplitude set in the unit, into a high-impedance load or 50 ohm.
auto AmplitudeIn(std::int32_t unit, bool highImpedance, double value)
{
    // Unit and load come first, as SetAmplitude converts to Vpp with the values then in force. The
    // load matters just for dBm: 0 dBm is 0.632 Vpp into 50 ohm but 1.265 Vpp into 200 ohm.
    return [unit, highImpedance, value](RsSml_LF& d) {
        d.SetAmplitudeUnit(unit);
        d.SetOutputLoad(highImpedance);
        d.SetAmplitude(value);
    };
}

// The generator is asked for volts in any of the three units, and the answer is then converted
// with the unit and load set here.
auto AmplitudeReadIn(std::int32_t unit, bool highImpedance)
{
    return [unit, highImpedance](RsSml_LF& d) {
        d.SetAmplitudeUnit(unit);
        d.SetOutputLoad(highImpedance);
        return d.Amplitude();
    };
}

// For dBm, a high-impedance load is reckoned as 200 ohm, not as an infinite one, which would take
// no power and leave dBm without meaning.
constexpr bool kHighZ = true;
constexpr bool k50Ohm = false;

TYPED_TEST(RsSml_LFTest, Setters)
{
    // Numbers carry nine significant digits, with one more when the figure is exactly 1:
    // "1.000000000 V" but "2.00000000 V". 1 Vrms of a sine is 2.828 Vpp. Unlike the SMA100's clock
    // output, 0 V is a valid amplitude here and is sent.
    this->RunSetters({
        {"frequency 1.5 kHz", LfFrequency(1500), {":SOUR2:FREQ:CW 1.50000000 kHz"}},
        {"frequency above the range", LfFrequency(5e6), {":SOUR2:FREQ:CW 1.000000000 MHz"}},
        // The lower end is below a hertz: plain hertz, as "mHz" would be megahertz.
        {"frequency below the range", LfFrequency(0), {":SOUR2:FREQ:CW 0.100000000 Hz"}},
        {"frequency 0.5 Hz", LfFrequency(0.5), {":SOUR2:FREQ:CW 0.500000000 Hz"}},
        {"frequency of ten digits keeps nine", LfFrequency(123456.7891), {":SOUR2:FREQ:CW 123.456789 kHz"}},
        {"frequency NaN passes the range", LfFrequency(kNaN), {":SOUR2:FREQ:CW NaN"}},
        {"1 Vpp", AmplitudeIn(Tolvex::Vpp, k50Ohm, 1), {":OUTP2:VOLT 1.000000000 V"}},
        {"2 Vpp", AmplitudeIn(Tolvex::Vpp, k50Ohm, 2), {":OUTP2:VOLT 2.00000000 V"}},
        {"1 Vrms", AmplitudeIn(Tolvex::Vrms, k50Ohm, 1), {":OUTP2:VOLT 2.82842712 V"}},
        {"0 dBm into 50 ohm", AmplitudeIn(Tolvex::Dbm, k50Ohm, 0), {":OUTP2:VOLT 632.455532 mV"}},
        {"0 dBm into the open output's 200 ohm", AmplitudeIn(Tolvex::Dbm, kHighZ, 0), {":OUTP2:VOLT 1.26491106 V"}},
        {"Vpp whatever the load", AmplitudeIn(Tolvex::Vpp, kHighZ, 0.5), {":OUTP2:VOLT 500.000000 mV"}},
        {"micro volts", AmplitudeIn(Tolvex::Vpp, k50Ohm, 2e-6), {":OUTP2:VOLT 2.00000000 uV"}},
        {"0 V", AmplitudeIn(Tolvex::Vpp, k50Ohm, 0), {":OUTP2:VOLT 0.00000000 V"}},
        {"unit 3 sends nothing", AmplitudeIn(3, k50Ohm, 1), {}},
        {"unit -1 sends nothing", AmplitudeIn(-1, k50Ohm, 1), {}},
        {"output on", [](RsSml_LF& d) { d.SetOutputEnabled(true); }, {":OUTP2 1"}},
        {"output off", [](RsSml_LF& d) { d.SetOutputEnabled(false); }, {":OUTP2 0"}},
        {"external reference", [](RsSml_LF& d) { d.SetExternalReference(true); }, {":SOURce:ROSCillator:SOURce EXT"}},
        {"internal reference", [](RsSml_LF& d) { d.SetExternalReference(false); },
         {":SOURce:ROSCillator:SOURce INT"}},
        {"what the generator lacks, and what is kept here, sends nothing",
         [](RsSml_LF& d) {
             // One empty list covers the whole sequence, so a single line sent by any of these
             // setters fails the row.
             d.SetChannel(1);
             d.SetWaveform(Tolvex::Square);
             d.SetOffset(1);
             d.SetPulseWidth(1e-3);
             d.SetOutputLoad(true);
             d.SetAmplitudeUnit(Tolvex::Dbm);
             d.SetSpareOption(true);
             d.SetDutyCycle(25);
             d.SetPhase(90);
         },
         {}},
    });
}

TYPED_TEST(RsSml_LFTest, Getters)
{
    // Builds a row for one voltage answer. 1 Vpp into 50 ohm is 2.5 mW, so 3.98 dBm; into 200 ohm
    // it is 0.625 mW, so -2.04 dBm.
    const auto voltage = [](const char* answer, std::int32_t unit, bool highImpedance, Reading expected,
                            std::string name) {
        return TestSupport::GetterRow<TypeParam>{
            std::move(name), {{":OUTP2:VOLT?", answer}}, AmplitudeReadIn(unit, highImpedance), {":OUTP2:VOLT?"},
            expected};
    };
    // "1.5E+03" cut after three characters leaves "1.5", a valid number that would read as 1.5 Hz,
    // so an incomplete answer has to give 0. No voltage is minus infinity in dBm, the logarithm of
    // zero power.
    this->RunGetters({
        {"frequency", {{":SOUR2:FREQ:CW?", "1.5E+03"}}, [](RsSml_LF& d) { return d.Frequency(); },
         {":SOUR2:FREQ:CW?"}, 1500.0},
        TestSupport::NotWholeRow<TypeParam>("frequency cut after \"1.5\"", ":SOUR2:FREQ:CW?",
                                            Visa::Answer::Text("1.5E+03").CutAfter(3),
                                            [](RsSml_LF& d) { return d.Frequency(); }, 0.0),
        voltage("1.5", Tolvex::Vpp, k50Ohm, 1.5, "Vpp"),
        voltage("1", Tolvex::Dbm, k50Ohm, Reading::Near(3.9794000867203754, 1e-12), "dBm into 50 ohm"),
        voltage("1", Tolvex::Dbm, kHighZ, Reading::Near(-2.041199826559248, 1e-12), "dBm into 200 ohm"),
        voltage("1", Tolvex::Vrms, kHighZ, Reading::Near(0.35355339059327373, 1e-15), "Vrms"),
        voltage("0", Tolvex::Dbm, k50Ohm, kMinusInfinity, "dBm of no voltage"),
        {"unit 3 asks nothing", {}, AmplitudeReadIn(3, k50Ohm), {}, 0.0},
        {"output 1", {{":OUTP2?", "1"}}, [](RsSml_LF& d) { return d.OutputEnabled(); }, {":OUTP2?"}, true},
        {"output ON", {{":OUTP2?", "ON"}}, [](RsSml_LF& d) { return d.OutputEnabled(); }, {":OUTP2?"}, true},
        {"output 0", {{":OUTP2?", "0"}}, [](RsSml_LF& d) { return d.OutputEnabled(); }, {":OUTP2?"}, false},
        {"external reference", {{":SOURce:ROSCillator:SOURce?", "EXT"}},
         [](RsSml_LF& d) { return d.ExternalReference(); }, {":SOURce:ROSCillator:SOURce?"}, true},
        {"internal reference", {{":SOURce:ROSCillator:SOURce?", "INT"}},
         [](RsSml_LF& d) { return d.ExternalReference(); }, {":SOURce:ROSCillator:SOURce?"}, false},
        {"a sine only", {}, [](RsSml_LF& d) { d.SetWaveform(Tolvex::Square); return d.Waveform(); }, {}, 0u},
        {"amplitude unit of a new driver", {}, [](RsSml_LF& d) { return d.AmplitudeUnit(); }, {}, 0},
        {"amplitude unit as set", {}, [](RsSml_LF& d) { d.SetAmplitudeUnit(2); return d.AmplitudeUnit(); }, {}, 2},
        {"load of a new driver", {}, [](RsSml_LF& d) { return d.OutputLoad(); }, {}, false},
        {"load as set", {}, [](RsSml_LF& d) { d.SetOutputLoad(true); return d.OutputLoad(); }, {}, true},
        {"one channel", {}, [](RsSml_LF& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](RsSml_LF& d) { d.SetChannel(1); return d.Channel(); }, {}, 0},
        {"no offset", {}, [](RsSml_LF& d) { return d.Offset(); }, {}, 0.0},
        {"no pulse width", {}, [](RsSml_LF& d) { return d.PulseWidth(); }, {}, 0.0},
        {"spare option reads false", {}, [](RsSml_LF& d) { return d.SpareOption(); }, {}, false},
        {"duty cycle default", {}, [](RsSml_LF& d) { return d.DutyCycle(); }, {}, 50.0},
        {"phase default", {}, [](RsSml_LF& d) { return d.Phase(); }, {}, 0.0},
        {"no screen capture", {}, [](RsSml_LF& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

// The row type follows the driver under test, while the action takes the SML's driver and serves
// both.
TYPED_TEST(RsSml_LFTest, OutputReadsOnOnlyFromOneOrOn)
{
    this->RunGetters(
        RfTest::SwitchRows<TypeParam>("output", ":OUTP2?", [](RsSml_LF& d) { return d.OutputEnabled(); }));
}

// A failed read gives 0 V, and that is converted like an answer: 0 in Vpp, but minus infinity in
// dBm. A caller can't tell a closed session from an output at 0 V by this value.
TYPED_TEST(RsSml_LFTest, ClosedSession)
{
    this->RunClosed({
        {"frequency", [](RsSml_LF& d) { return d.Frequency(); }, 0.0},
        {"amplitude in Vpp", AmplitudeReadIn(Tolvex::Vpp, k50Ohm), 0.0},
        {"amplitude in dBm: no voltage", AmplitudeReadIn(Tolvex::Dbm, k50Ohm), kMinusInfinity},
        {"output", [](RsSml_LF& d) { return d.OutputEnabled(); }, false},
        {"reference", [](RsSml_LF& d) { return d.ExternalReference(); }, false},
        {"set frequency", LfFrequency(1000)},
        {"set amplitude", AmplitudeIn(Tolvex::Vpp, k50Ohm, 1)},
        {"set output", [](RsSml_LF& d) { d.SetOutputEnabled(true); }},
        {"set reference", [](RsSml_LF& d) { d.SetExternalReference(true); }},
    });
}

} // namespace
