// The 34401A and 3446x multimeters: what each operation sends, how each
// answer reads, what a closed session gives. The armed measurement is tested
// with the other drivers that share it (service_request_measurement_test).
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/dmm/Hp3446x.h"
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tolvex::DvmConfiguration;
using Tolvex::Hp34401;
using Tolvex::Hp3446x;
using Tolvex::VisaDvmBase;

// A configuration as one text, so that a row can name what it expects.
std::string Text(const DvmConfiguration& c)
{
    // Bars part the fields, so an empty one still shows: function 10 without range or resolution
    // reads "10||", and function 6 with a range alone reads "6|+1.0E+03|". No range or resolution
    // in the rows contains a bar, so two different configurations can't give the same text.
    return std::to_string(c.function) + "|" + c.range + "|" + c.resolution;
}

// Leaving an argument out and passing an empty one are different cases: Configure(7) sends
// "DEF,DEF", while Configure(8, "", "") hands over two empty strings and expects the bare comma of
// "CONF:PER ,".
auto Configure(std::int32_t function, std::string range = "DEF", std::string resolution = "DEF")
{
    // Captures copies, because the row calls this after Configure has returned and its parameters
    // are gone; captured references would dangle. Taking Hp34401& lets the same call serve both
    // drivers of the typed suite, as long as an Hp3446x converts to that type.
    return [=](Hp34401& d) {
        // All three fields are set below, so no row depends on what a fresh DvmConfiguration
        // holds.
        DvmConfiguration c;
        c.function = function;
        c.range = range;
        c.resolution = resolution;
        d.ConfigureMeasurement(c);
    };
}

// The meter's answer to "CONF?" for a function word, in its quotes.
TestSupport::Scripted Configured(const std::string& answer)
{
    // The quotes are part of the answer, so Configured("") scripts an answer of two quote
    // characters, which is not the empty answer of Visa::Answer::Empty(). A row that needs an
    // answer without quotes has to script "CONF?" itself.
    return {"CONF?", "\"" + answer + "\""};
}

// Both drivers speak the same commands; the rules are one typed suite.
template <class Driver>
class Multimeter : public TestSupport::DriverFixture<Driver> {};
using Multimeters = ::testing::Types<Hp34401, Hp3446x>;
// Each TYPED_TEST runs once for each type in the list, so a row added to the suite must hold for
// both drivers. What differs between them, the screen capture, is tested in the fixtures of their
// own further down.
TYPED_TEST_SUITE(Multimeter, Multimeters);

// A row holds a name, the call, the lines the instrument must receive and, where the driver asks
// something first, the scripted answers. An empty list of lines means that the call must send
// nothing, which is how a trigger source or bandwidth outside 0 to 2 is refused.
TYPED_TEST(Multimeter, Setters)
{
    // The source is captured by value, since the inner lambda outlives the call that makes it; the
    // three helpers below do the same.
    auto trigger = [](std::int32_t source) { return [=](Hp34401& d) { d.SetTriggerSource(source); }; };
    // Choices count minimum 0, maximum 1, fixed 2. The getters read back the same numbers, so a
    // change to the order must be made in both tables.
    auto bandwidth = [](std::int32_t choice) { return [=](Hp34401& d) { d.SetDetectorBandwidth(choice); }; };
    // The aperture belongs to the measuring function, so the driver asks "CONF?" before it writes:
    // with "PER ..." as the answer, choice 0 becomes "SENS:PER:APER MIN". For dc voltage, or for
    // choice 3 or -1, the question still goes out but no command follows it.
    auto aperture = [](std::int32_t choice) { return [=](Hp34401& d) { d.SetAperture(choice); }; };
    // Unlike the aperture, a choice outside the three is not refused here: 5 sends the same 10 as
    // the fixed choice 2. Continuity has no integration time under its own name and uses the one
    // of "VOLT:DC".
    auto integration = [](std::int32_t choice) { return [=](Hp34401& d) { d.SetIntegrationTime(choice); }; };
    // The fixture's base depends on the type parameter, so its members are found only through
    // this->.
    this->RunSetters({
        {"trigger immediate", trigger(0), {"TRIG:SOUR IMM"}},
        {"trigger external", trigger(1), {"TRIG:SOUR EXT"}},
        {"trigger bus", trigger(2), {"TRIG:SOUR BUS"}},
        {"trigger line is not offered", trigger(3), {}},
        {"trigger -1", trigger(-1), {}},

        {"dc voltage with defaults", Configure(0), {"CONF:VOLT:DC DEF,DEF"}},
        {"dc voltage ratio", Configure(1, "10", "MIN"), {"CONF:VOLT:DC:RAT 10,MIN"}},
        {"ac voltage", Configure(2, "1"), {"CONF:VOLT:AC 1,DEF"}},
        {"dc current", Configure(3, "AUTO", "MAX"), {"CONF:CURR:DC AUTO,MAX"}},
        {"ac current", Configure(4), {"CONF:CURR:AC DEF,DEF"}},
        {"resistance", Configure(5, "100", "MAX"), {"CONF:RES 100,MAX"}},
        {"four-wire resistance", Configure(6, "1E3", "0.1"), {"CONF:FRES 1E3,0.1"}},
        {"frequency", Configure(7), {"CONF:FREQ DEF,DEF"}},
        {"period", Configure(8, "", ""), {"CONF:PER ,"}},
        {"continuity takes no range", Configure(9, "1", "2"), {"CONF:CONT"}},
        {"diode takes no range", Configure(10, "1", "2"), {"CONF:DIOD"}},
        {"a function past the table", Configure(11, "1", "2"), {"CONF:"}},
        {"a negative function", Configure(-1, "1", "2"), {"CONF: 1,2"}},

        {"auto impedance on", [](Hp34401& d) { d.SetAutoImpedance(true); }, {"INP:IMP:AUTO ON"}},
        {"auto impedance off", [](Hp34401& d) { d.SetAutoImpedance(false); }, {"INP:IMP:AUTO OFF"}},
        {"auto zero on", [](Hp34401& d) { d.SetAutoZero(true); }, {"SENS:ZERO:AUTO ON"}},
        {"auto zero off", [](Hp34401& d) { d.SetAutoZero(false); }, {"SENS:ZERO:AUTO OFF"}},

        {"bandwidth minimum", bandwidth(0), {"SENS:DET:BAND MIN"}},
        {"bandwidth maximum", bandwidth(1), {"SENS:DET:BAND MAX"}},
        {"bandwidth fixed", bandwidth(2), {"SENS:DET:BAND 20"}},
        {"bandwidth 3", bandwidth(3), {}},
        {"bandwidth -1", bandwidth(-1), {}},

        {"aperture fixed, frequency", aperture(2), {"CONF?", "SENS:FREQ:APER .1"},
         {Configured("FREQ +1.000000E+01,+3.000000E-06")}},
        {"aperture minimum, period", aperture(0), {"CONF?", "SENS:PER:APER MIN"},
         {Configured("PER +1.0E+01,+3.0E-06")}},
        {"aperture maximum, frequency", aperture(1), {"CONF?", "SENS:FREQ:APER MAX"}, {Configured("FREQ")}},
        {"aperture of dc voltage", aperture(2), {"CONF?"}, {Configured("VOLT +1.000000E+01,+3.000000E-06")}},
        {"aperture 3", aperture(3), {"CONF?"}, {Configured("FREQ +1.0E+01,+3.0E-06")}},
        {"aperture -1", aperture(-1), {"CONF?"}, {Configured("PER +1.0E+01,+3.0E-06")}},

        {"integration 5 is the fixed 10, ac voltage", integration(5), {"CONF?", "SENS:VOLT:AC:NPLC 10"},
         {Configured("VOLT:AC +1.0E+01,+3.0E-06")}},
        {"integration minimum, resistance", integration(0), {"CONF?", "SENS:RES:NPLC MIN"},
         {Configured("RES +1.0E+02,+1.0E-03")}},
        {"integration maximum, continuity", integration(1), {"CONF?", "SENS:VOLT:DC:NPLC MAX"},
         {Configured("CONT")}},
        {"integration fixed, dc current", integration(2), {"CONF?", "SENS:CURR:DC:NPLC 10"},
         {Configured("CURR +1.0E-01,+1.0E-06")}},
        {"integration, four-wire", integration(0), {"CONF?", "SENS:FRES:NPLC MIN"},
         {Configured("FRES +1.0E+02,+1.0E-03")}},
        {"integration, ac current", integration(1), {"CONF?", "SENS:CURR:AC:NPLC MAX"},
         {Configured("CURR:AC +1.0E+00,+1.0E-06")}},
        {"integration, unknown function word", integration(0), {"CONF?", "SENS:VOLT:DC:NPLC MIN"},
         {Configured("TEMP")}},
    });
}

// A row holds a name, the scripted answers, the call, the lines the driver must send and the value
// it must return. The lines are checked for failed answers too, so a driver that repeated its
// question after a silence would fail the row.
TYPED_TEST(Multimeter, Getters)
{
    // External, 1, is also the fallback: an empty answer and no answer both read as 1, not as the
    // 0 of an immediate trigger.
    auto trigger = [](Hp34401& d) { return d.TriggerSource(); };
    // The answer loses its quotes and is split into function word, range and resolution. The
    // numbers stay text exactly as the meter wrote them, so "+1.000000E+01" keeps its sign and
    // zeros. The words differ from those sent: dc voltage is configured as "VOLT:DC" but answered
    // as "VOLT".
    auto configuration = [](Hp34401& d) { return Text(d.MeasurementConfiguration()); };
    // Both switches must accept numbers with or without a sign and words in either case: "1",
    // "+1", "ON" and "on" are all true. No answer reads as false.
    auto impedance = [](Hp34401& d) { return d.AutoImpedance(); };
    auto zero = [](Hp34401& d) { return d.AutoZero(); };
    // A number is not returned as such: "+2.00000000E+01" reads as 2, the fixed choice.
    auto bandwidth = [](Hp34401& d) { return d.DetectorBandwidth(); };
    // Two questions, the second chosen by the answer to the first. The getter asks for the
    // frequency's aperture even when the meter measures dc voltage, where the setter sends nothing
    // after "CONF?".
    auto aperture = [](Hp34401& d) { return d.Aperture(); };
    auto integration = [](Hp34401& d) { return d.IntegrationTime(); };
    // Silence means that no answer comes at all; Visa::Answer::Empty() is an answer without text.
    // The rows keep them apart because a driver meets them on different paths, even where both
    // give the same value.
    const Visa::Answer silence = Visa::Answer::Silence();
    // The cut rows check that a partial answer is dropped whole. CutAfter(9) leaves the opening
    // quote and "VOLT +1.", which would read as "0|+1.|" if it were used; the row expects "0||".
    // Likewise "ON" followed by a time-out must read false, although the two letters alone would
    // be true.
    this->RunGetters({
        {"trigger external", {{"TRIG:SOUR?", "EXT"}}, trigger, {"TRIG:SOUR?"}, 1},
        {"trigger immediate", {{"TRIG:SOUR?", "IMM"}}, trigger, {"TRIG:SOUR?"}, 0},
        {"trigger bus", {{"TRIG:SOUR?", "BUS"}}, trigger, {"TRIG:SOUR?"}, 2},
        {"trigger of an empty answer", {{"TRIG:SOUR?", Visa::Answer::Empty()}}, trigger, {"TRIG:SOUR?"}, 1},
        {"trigger of no answer", {{"TRIG:SOUR?", silence}}, trigger, {"TRIG:SOUR?"}, 1},

        {"configuration in full", {Configured("VOLT +1.000000E+01,+3.000000E-06")}, configuration, {"CONF?"},
         "0|+1.000000E+01|+3.000000E-06"},
        {"configuration of diode", {Configured("DIOD")}, configuration, {"CONF?"}, "10||"},
        {"configuration of continuity", {Configured("CONT")}, configuration, {"CONF?"}, "9||"},
        {"a configure word is no answer word", {Configured("VOLT:DC 10,0.001")}, configuration, {"CONF?"},
         "0|10|0.001"},
        {"configuration of ac current", {Configured("CURR:AC +1.0E+00,+1.0E-06")}, configuration, {"CONF?"},
         "4|+1.0E+00|+1.0E-06"},
        {"configuration of period", {Configured("PER +1.0E+01,+3.0E-06")}, configuration, {"CONF?"},
         "8|+1.0E+01|+3.0E-06"},
        {"configuration of voltage ratio", {Configured("VOLT:RAT +1.0E+01,+3.0E-06")}, configuration, {"CONF?"},
         "1|+1.0E+01|+3.0E-06"},
        {"a short answer leaves the resolution empty", {Configured("FRES +1.0E+03")}, configuration, {"CONF?"},
         "6|+1.0E+03|"},
        {"an answer without quotes", {{"CONF?", "RES 100,0.01"}}, configuration, {"CONF?"}, "5|100|0.01"},
        {"an empty answer", {{"CONF?", Visa::Answer::Empty()}}, configuration, {"CONF?"}, "0||"},
        {"quotes alone", {Configured("")}, configuration, {"CONF?"}, "0||"},
        {"no answer", {{"CONF?", silence}}, configuration, {"CONF?"}, "0||"},
        TestSupport::NotWholeRow<TypeParam>("an answer cut inside the range", "CONF?",
                                            Visa::Answer::Text("\"VOLT +1.000000E+01,+3.000000E-06\"").CutAfter(9),
                                            configuration, "0||"),

        {"auto impedance 1", {{"INP:IMP:AUTO?", "1"}}, impedance, {"INP:IMP:AUTO?"}, true},
        {"auto impedance 0", {{"INP:IMP:AUTO?", "0"}}, impedance, {"INP:IMP:AUTO?"}, false},
        {"auto impedance ON", {{"INP:IMP:AUTO?", "ON"}}, impedance, {"INP:IMP:AUTO?"}, true},
        {"auto impedance on", {{"INP:IMP:AUTO?", "on"}}, impedance, {"INP:IMP:AUTO?"}, true},
        {"auto impedance OFF", {{"INP:IMP:AUTO?", "OFF"}}, impedance, {"INP:IMP:AUTO?"}, false},
        {"auto impedance of no answer", {{"INP:IMP:AUTO?", silence}}, impedance, {"INP:IMP:AUTO?"}, false},
        {"auto impedance +1", {{"INP:IMP:AUTO?", "+1"}}, impedance, {"INP:IMP:AUTO?"}, true},
        {"auto impedance +0", {{"INP:IMP:AUTO?", "+0"}}, impedance, {"INP:IMP:AUTO?"}, false},
        {"auto zero 1", {{"SENS:ZERO:AUTO?", "1"}}, zero, {"SENS:ZERO:AUTO?"}, true},
        {"auto zero 0", {{"SENS:ZERO:AUTO?", "0"}}, zero, {"SENS:ZERO:AUTO?"}, false},
        {"auto zero On", {{"SENS:ZERO:AUTO?", "On"}}, zero, {"SENS:ZERO:AUTO?"}, true},
        {"auto zero off", {{"SENS:ZERO:AUTO?", "off"}}, zero, {"SENS:ZERO:AUTO?"}, false},
        {"auto zero +1", {{"SENS:ZERO:AUTO?", "+1"}}, zero, {"SENS:ZERO:AUTO?"}, true},
        {"auto zero +0", {{"SENS:ZERO:AUTO?", "+0"}}, zero, {"SENS:ZERO:AUTO?"}, false},
        TestSupport::NotWholeRow<TypeParam>("auto zero \"ON\", then a time-out", "SENS:ZERO:AUTO?",
                                            Visa::Answer::Text("ON").CutAfter(2), zero, false),

        {"bandwidth MIN", {{"SENS:DET:BAND?", "MIN"}}, bandwidth, {"SENS:DET:BAND?"}, 0},
        {"bandwidth MAX", {{"SENS:DET:BAND?", "MAX"}}, bandwidth, {"SENS:DET:BAND?"}, 1},
        {"bandwidth of a number", {{"SENS:DET:BAND?", "+2.00000000E+01"}}, bandwidth, {"SENS:DET:BAND?"}, 2},

        {"aperture of frequency", {Configured("FREQ +1.0E+01,+3.0E-06"), {"SENS:FREQ:APER?", "MIN"}}, aperture,
         {"CONF?", "SENS:FREQ:APER?"}, 0},
        {"aperture of period", {Configured("PER +1.0E+01,+3.0E-06"), {"SENS:PER:APER?", "MAX"}}, aperture,
         {"CONF?", "SENS:PER:APER?"}, 1},
        {"aperture of dc voltage asks the frequency's", {Configured("VOLT"), {"SENS:FREQ:APER?", "+1.0E-01"}},
         aperture, {"CONF?", "SENS:FREQ:APER?"}, 2},

        {"integration of continuity", {Configured("CONT"), {"SENS:VOLT:DC:NPLC?", "+1.0E+01"}}, integration,
         {"CONF?", "SENS:VOLT:DC:NPLC?"}, 2},
        {"integration of dc current", {Configured("CURR +1.0E-01,+1.0E-06"), {"SENS:CURR:DC:NPLC?", "MIN"}},
         integration, {"CONF?", "SENS:CURR:DC:NPLC?"}, 0},
        {"integration of ac voltage", {Configured("VOLT:AC"), {"SENS:VOLT:AC:NPLC?", "MAX"}}, integration,
         {"CONF?", "SENS:VOLT:AC:NPLC?"}, 1},
    });
}

// A getter row gives the value expected without a connection; a setter row has none and only makes
// the call. Trigger source, configuration and the two switches give what they give for no answer
// on an open session, so a caller can't tell the two cases apart by the value.
TYPED_TEST(Multimeter, ClosedSession)
{
    // The fallback is not zero throughout: bandwidth, aperture and integration time give 2, since
    // 0 would claim the minimum.
    this->RunClosed({
        {"trigger source", [](Hp34401& d) { return d.TriggerSource(); }, 1},
        {"configuration", [](Hp34401& d) { return Text(d.MeasurementConfiguration()); }, "0||"},
        {"auto impedance", [](Hp34401& d) { return d.AutoImpedance(); }, false},
        {"auto zero", [](Hp34401& d) { return d.AutoZero(); }, false},
        {"bandwidth", [](Hp34401& d) { return d.DetectorBandwidth(); }, 2},
        {"aperture", [](Hp34401& d) { return d.Aperture(); }, 2},
        {"integration time", [](Hp34401& d) { return d.IntegrationTime(); }, 2},
        {"channel count", [](Hp34401& d) { return d.ChannelCount(); }, 1},
        {"screen", [](Hp34401& d) { return d.CaptureScreen(); }, ""},
        {"set trigger", [](Hp34401& d) { d.SetTriggerSource(0); }},
        {"configure", Configure(5, "100", "MAX")},
        {"set auto impedance", [](Hp34401& d) { d.SetAutoImpedance(true); }},
        {"set auto zero", [](Hp34401& d) { d.SetAutoZero(true); }},
        {"set bandwidth", [](Hp34401& d) { d.SetDetectorBandwidth(0); }},
        {"set aperture", [](Hp34401& d) { d.SetAperture(0); }},
        {"set integration time", [](Hp34401& d) { d.SetIntegrationTime(0); }},
        {"initiate", [](Hp34401& d) { d.Initiate(); }},
    });
}

class Hp34401Test : public TestSupport::DriverFixture<Hp34401> {};

// The empty script and the empty list of lines carry the test: both values must come from the
// driver itself, with nothing sent to the meter.
TEST_F(Hp34401Test, HasOneChannelAndNoScreenCaptureWithoutAsking)
{
    // The calls go through VisaDvmBase, the type the two drivers are used by in common.
    RunGetters({
        {"channel count", {}, [](VisaDvmBase& d) { return d.ChannelCount(); }, {}, 1},
        {"screen", {}, [](VisaDvmBase& d) { return d.CaptureScreen(); }, {}, ""},
    });
}

class Hp3446xTest : public TestSupport::DriverFixture<Hp3446x> {};

// Each row expects the same two lines in this order: the format is set to BMP before the data is
// asked for, and it is sent whether or not an answer follows.
TEST_F(Hp3446xTest, ScreenCaptureIsTheBlockData)
{
    auto capture = [](VisaDvmBase& d) { return d.CaptureScreen(); };
    const TestSupport::Lines sent = {":HCOP:SDUM:DATA:FORM BMP", ":HCOPy:SDUMp:DATA?"};
    // The length is given because the data holds NULs: built from the literal alone, the string
    // would end after its third byte. The line feed inside checks that the read doesn't stop at
    // what would end a text answer.
    const std::string bitmap("BM\x06\0\0\0\n\r\xff", 9);
    // In "#15ABCDE" the 1 says that one digit of length follows, the 5 is that length, and "ABCDE"
    // is the data; "#19" announces the nine bytes of the bitmap in the same way. An answer without
    // this header comes back unchanged, so a caller can't take a non-empty result as proof of a
    // picture.
    RunGetters({
        {"a block", {{":HCOPy:SDUMp:DATA?", Visa::Answer::Raw("#15ABCDE")}}, capture, sent, "ABCDE"},
        {"binary data with line feeds and NULs", {{":HCOPy:SDUMp:DATA?", Visa::Answer::Raw("#19" + bitmap)}},
         capture, sent, bitmap},
        {"an answer that is no block", {{":HCOPy:SDUMp:DATA?", Visa::Answer::Raw("NOBLOCK")}}, capture, sent,
         "NOBLOCK"},
        {"no answer", {{":HCOPy:SDUMp:DATA?", Visa::Answer::Silence()}}, capture, sent, ""},
    });
}

} // namespace
