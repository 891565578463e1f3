// The U2000 power sensors: what each operation sends, how each answer reads,
// what a closed session gives. The armed measurement is tested with the
// other drivers that share it (service_request_measurement_test).
#include "drivers/measurement/powermeter/AgilentU2000.h"
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

namespace {

using Tolvex::AgilentU2000;
using Tolvex::VisaPowerMeterBase;

// Runs tables of calls against the driver on a simulated instrument, comparing the lines sent and
// the values read back. The rows take the driver as VisaPowerMeterBase, so they go through the
// interface, except the two that call Initiate and StartMeasurement on AgilentU2000 itself. The
// same getters are tried with good, unreadable and cut answers and then on a closed session, which
// shows that their fallback values agree.
class AgilentU2000Test : public TestSupport::DriverFixture<AgilentU2000> {};

// Frequencies keep six significant digits: 123456789 goes out as 1.23457e+08, which is 211 Hz too
// high. 100000 still fits without an exponent, while 50e6 becomes 5e+07. An averaging count of 0
// is sent as AUTO and other counts, even -1, as given. Zeroing sends the type before CAL, because
// CAL starts the run that the type applies to.
TEST_F(AgilentU2000Test, Setters)
{
    // Each helper returns a lambda that holds its own copy of the argument, since the row runs
    // after the helper has returned.
    auto frequency = [](double hertz) { return [=](VisaPowerMeterBase& d) { d.SetFrequency(hertz); }; };
    auto averaging = [](std::int32_t count) { return [=](VisaPowerMeterBase& d) { d.SetAveragingCount(count); }; };
    auto unit = [](std::int32_t code) { return [=](VisaPowerMeterBase& d) { d.SetUnit(code); }; };
    RunSetters({
        {"frequency 50 MHz", frequency(50e6), {"FREQ 5e+07"}},
        {"frequency 1.5 GHz", frequency(1.5e9), {"FREQ 1.5e+09"}},
        {"frequency to 6 digits", frequency(123456789), {"FREQ 1.23457e+08"}},
        {"frequency 100 kHz", frequency(100000), {"FREQ 100000"}},
        {"averaging automatic", averaging(0), {"AVER:COUN AUTO"}},
        {"averaging 16", averaging(16), {"AVER:COUN 16"}},
        {"averaging -1", averaging(-1), {"AVER:COUN -1"}},
        {"range 1", [](VisaPowerMeterBase& d) { d.SetRange(true); }, {"POW:AC:RANG 1"}},
        {"range 0", [](VisaPowerMeterBase& d) { d.SetRange(false); }, {"POW:AC:RANG 0"}},
        {"unit dBm", unit(0), {"UNIT:POW dBM"}},
        {"unit watt", unit(1), {"UNIT:POW W"}},
        {"any other unit is watt", unit(7), {"UNIT:POW W"}},
        {"internal zero", [](VisaPowerMeterBase& d) { d.Zero(false); }, {"CAL:ZERO:TYPE INT", "CAL"}},
        {"external zero", [](VisaPowerMeterBase& d) { d.Zero(true); }, {"CAL:ZERO:TYPE EXT", "CAL"}},
        {"initiate arms nothing", [](AgilentU2000& d) { d.Initiate(); }, {"INIT"}},
    });
}

// An answer that cannot be read gives 0, 0.0 or false, but Unit gives 1: it reports dBm only for
// DBM, so silence reads as watt. AUTO is no number and reads as 0, the same count that
// SetAveragingCount sends as AUTO. "+16" cut after two bytes would pass for 1, and must give 0
// instead.
TEST_F(AgilentU2000Test, Getters)
{
    auto frequency = [](VisaPowerMeterBase& d) { return d.Frequency(); };
    auto averaging = [](VisaPowerMeterBase& d) { return d.AveragingCount(); };
    auto range = [](VisaPowerMeterBase& d) { return d.Range(); };
    auto unit = [](VisaPowerMeterBase& d) { return d.Unit(); };
    RunGetters({
        {"frequency", {{"FREQ?", "+5.000000E+07"}}, frequency, {"FREQ?"}, 5e7},
        {"frequency that is no number", {{"FREQ?", "X"}}, frequency, {"FREQ?"}, 0.0},
        {"averaging", {{"AVER:COUN?", "+16"}}, averaging, {"AVER:COUN?"}, 16},
        {"averaging that is no number", {{"AVER:COUN?", "AUTO"}}, averaging, {"AVER:COUN?"}, 0},
        TestSupport::NotWholeRow<AgilentU2000>("averaging cut after \"+1\"", "AVER:COUN?",
                                               Visa::Answer::Text("+16").CutAfter(2), averaging, 0),
        TestSupport::NotWholeRow<AgilentU2000>("frequency read that fails", "FREQ?", Visa::Answer::IoError(),
                                               frequency, 0.0),
        {"range 1", {{"POW:AC:RANG?", "1"}}, range, {"POW:AC:RANG?"}, true},
        {"range 0", {{"POW:AC:RANG?", "0"}}, range, {"POW:AC:RANG?"}, false},
        {"range X", {{"POW:AC:RANG?", "X"}}, range, {"POW:AC:RANG?"}, false},
        {"range +1", {{"POW:AC:RANG?", "+1"}}, range, {"POW:AC:RANG?"}, true},
        {"range +0", {{"POW:AC:RANG?", "+0"}}, range, {"POW:AC:RANG?"}, false},
        {"unit DBM", {{"UNIT:POW?", "DBM"}}, unit, {"UNIT:POW?"}, 0},
        {"unit W", {{"UNIT:POW?", "W"}}, unit, {"UNIT:POW?"}, 1},
        {"unit of no answer", {{"UNIT:POW?", Visa::Answer::Silence()}}, unit, {"UNIT:POW?"}, 1},
        {"one channel, without asking", {}, [](VisaPowerMeterBase& d) { return d.ChannelCount(); }, {}, 1},
    });
}

// The values match those for an unreadable answer, Unit's 1 included, so a caller cannot tell a
// closed session from a bad answer by the result.
TEST_F(AgilentU2000Test, ClosedSession)
{
    RunClosed({
        {"frequency", [](VisaPowerMeterBase& d) { return d.Frequency(); }, 0.0},
        {"averaging", [](VisaPowerMeterBase& d) { return d.AveragingCount(); }, 0},
        {"range", [](VisaPowerMeterBase& d) { return d.Range(); }, false},
        {"unit", [](VisaPowerMeterBase& d) { return d.Unit(); }, 1},
        {"set frequency", [](VisaPowerMeterBase& d) { d.SetFrequency(1e9); }},
        {"set averaging", [](VisaPowerMeterBase& d) { d.SetAveragingCount(0); }},
        {"set range", [](VisaPowerMeterBase& d) { d.SetRange(true); }},
        {"set unit", [](VisaPowerMeterBase& d) { d.SetUnit(0); }},
        {"zero", [](VisaPowerMeterBase& d) { d.Zero(true); }},
        {"start a measurement", [](AgilentU2000& d) { d.StartMeasurement(); }},
    });
}

} // namespace
