// Rules the drivers of the RF generators' LF outputs keep as waveform
// generators: one channel at index 0, the interface's defaults where the
// generator has no command, and nothing sent while the session is closed.
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSma100B_LF.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "drivers/sources/waveform/VisaArbBase.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

namespace {

using Tolvex::VisaArbBase;

// Runs the same rows on three LF drivers, calling each through VisaArbBase, so what is checked
// holds for code that knows only the base class. The first test works on an open session with no
// answers prepared and no lines allowed; the second repeats the idea without a session. A driver
// joins by an entry in LfDrivers, and needs an InstrumentOf specialization to open on.
template <class Driver>
class LfGenerators : public TestSupport::DriverFixture<Driver> {};

using LfDrivers = ::testing::Types<Tolvex::HpESG1000A_LF, Tolvex::RsSml_LF, Tolvex::RsSma100B_LF>;
TYPED_TEST_SUITE(LfGenerators, LfDrivers);

TYPED_TEST(LfGenerators, OneChannelAndTheDefaultsWithoutACommand)
{
    // The setters run with values other than the expected ones, such as a phase of 90 against 0.0,
    // to show that the value is dropped and not stored.
    this->RunGetters({
        {"one channel", {}, [](VisaArbBase& d) { return d.ChannelCount(); }, {}, 1},
        {"every index selects channel 0", {},
         [](VisaArbBase& d) {
             d.SetChannel(1);
             return d.Channel();
         },
         {}, 0},
        {"duty cycle", {}, [](VisaArbBase& d) { d.SetDutyCycle(25); return d.DutyCycle(); }, {}, 50.0},
        {"phase", {}, [](VisaArbBase& d) { d.SetPhase(90); return d.Phase(); }, {}, 0.0},
        {"offset", {}, [](VisaArbBase& d) { d.SetOffset(1); return d.Offset(); }, {}, 0.0},
        {"pulse width", {}, [](VisaArbBase& d) { d.SetPulseWidth(1e-3); return d.PulseWidth(); }, {}, 0.0},
        {"spare option", {}, [](VisaArbBase& d) { d.SetSpareOption(true); return d.SpareOption(); }, {}, false},
        {"no screen capture", {}, [](VisaArbBase& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

TYPED_TEST(LfGenerators, ClosedSessionSendsNothing)
{
    this->RunClosed({
        {"frequency", [](VisaArbBase& d) { return d.Frequency(); }, 0.0},
        {"output", [](VisaArbBase& d) { return d.OutputEnabled(); }, false},
        {"reference", [](VisaArbBase& d) { return d.ExternalReference(); }, false},
        {"setters", [](VisaArbBase& d) {
             // One row holds all five setters, so a line from any one fails it.
             d.SetFrequency(1000);
             d.SetAmplitude(1);
             d.SetOutputEnabled(true);
             d.SetWaveform(Tolvex::Square);
             d.SetExternalReference(true);
         }},
    });
}

} // namespace
