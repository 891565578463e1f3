// The N9010A and N9320B drivers' command texts, answers and fall-backs (the
// acquisitions have their own tests).
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tolvex::HP9010;
using Tolvex::HP9320;

// Checks two spectrum analyser drivers row by row: the exact command text each call sends, in
// order, and the value each call makes of a scripted answer. Setter rows pair a call with the
// lines expected on the wire, and with answers where the call itself asks something. Getter rows
// script the answer first, then compare both the query sent and the value returned. Closed-session
// rows expect fall-back values in place of readings. The second driver is tested only on a sample
// of shared commands and on the places where it differs, so the first driver's tables carry the
// detail for both.
class HP9010Test : public TestSupport::DriverFixture<HP9010> {};

// Pins the wire format as well as the choice of command. Numbers go out with six significant
// digits, so 2412345678 Hz becomes 2.41235e+09, which is 4322 Hz higher than asked. Times are
// taken in milliseconds and sent in seconds: 250 becomes 0.25. Trigger sources 2 and 3 have no
// command of their own and share IMM with source 0, so they cannot be told apart afterwards.
TEST_F(HP9010Test, Setters)
{
    // Where a row lists several lines, their order counts: automatic sweep time is switched off
    // before the fixed time is written. Arming a sweep reads *ESR?, which clears old events, and
    // sets *ESE 1 so that operation complete reaches bit 5 of the status byte; *OPC follows
    // :INIT:IMM so that it marks the end of that sweep. The service request mask is read, changed
    // and written back to keep the bits already set: an answer of 4 gives 4 + 32 = 36. With no
    // byte received the mask starts from 0 and 32 is written, while a partly received answer
    // leaves the register alone.
    RunSetters({
        {"start 1.5 GHz", [](HP9010& a) { a.SetStartFrequency(1.5e9); }, {":SENSe:FREQuency:STARt 1.5e+09"}},
        {"stop rounded to six digits", [](HP9010& a) { a.SetStopFrequency(2412345678); },
         {":SENSe:FREQuency:STOP 2.41235e+09"}},
        {"centre", [](HP9010& a) { a.SetCenterFrequency(1e6); }, {":SENSe:FREQuency:CENTer 1e+06"}},
        {"full span", [](HP9010& a) { a.SetFullSpan(); }, {":SENSe:FREQuency:SPAN:FULL"}},
        {"span 100 kHz", [](HP9010& a) { a.SetSpan(100e3); }, {":SENSe:FREQuency:SPAN 100000"}},
        {"auto attenuation", [](HP9010& a) { a.SetAutoAttenuation(); }, {":SENSe:POWer:RF:ATTenuation:AUTO ON"}},
        {"attenuation", [](HP9010& a) { a.SetAttenuation(30); }, {":SENSe:POWer:RF:ATTenuation 30"}},
        {"reference level", [](HP9010& a) { a.SetReferenceLevel(-10); },
         {":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel -10"}},
        {"preamp on", [](HP9010& a) { a.SetPreampEnabled(true); }, {":SENSe:POWer:RF:GAIN:STATe ON"}},
        {"preamp off", [](HP9010& a) { a.SetPreampEnabled(false); }, {":SENSe:POWer:RF:GAIN:STATe OFF"}},
        {"auto resolution bandwidth", [](HP9010& a) { a.SetAutoResolutionBandwidth(); },
         {":SENSe:BANDwidth:RESolution:AUTO ON"}},
        {"resolution bandwidth", [](HP9010& a) { a.SetResolutionBandwidth(3e3); },
         {":SENSe:BANDwidth:RESolution 3000"}},
        {"auto video bandwidth", [](HP9010& a) { a.SetAutoVideoBandwidth(); }, {":SENSe:BANDwidth:VIDeo:AUTO ON"}},
        {"video bandwidth", [](HP9010& a) { a.SetVideoBandwidth(1e4); }, {":SENSe:BANDwidth:VIDeo 10000"}},
        {"averaging off writes the count too", [](HP9010& a) { a.SetAveraging(0); },
         {":SENSe:AVERage:STATe OFF", ":SENSe:AVERage:COUNt 0"}},
        {"averaging 16", [](HP9010& a) { a.SetAveraging(16); },
         {":SENSe:AVERage:STATe ON", ":SENSe:AVERage:COUNt 16"}},
        {"auto sweep time", [](HP9010& a) { a.SetAutoSweepTime(); }, {":SENSe:SWEep:TIME:AUTO ON"}},
        {"sweep time in ms goes out in s", [](HP9010& a) { a.SetSweepTime(250); },
         {":SENSe:SWEep:TIME:AUTO OFF", ":SENSe:SWEep:TIME 0.25"}},
        {"unit DBMV", [](HP9010& a) { a.SetAmplitudeUnit(1); }, {":UNIT:POW DBMV"}},
        {"unit DM", [](HP9010& a) { a.SetAmplitudeUnit(7); }, {":UNIT:POW DM"}},
        {"unit past the list", [](HP9010& a) { a.SetAmplitudeUnit(8); }, {":UNIT:POW "}},
        {"negative unit", [](HP9010& a) { a.SetAmplitudeUnit(-1); }, {":UNIT:POW "}},
        {"continuous", [](HP9010& a) { a.SetContinuousSweep(true); }, {":INITiate:CONTinuous ON"}},
        {"single", [](HP9010& a) { a.SetContinuousSweep(false); }, {":INITiate:CONTinuous OFF"}},
        {"trigger free run", [](HP9010& a) { a.SetTriggerSource(0); }, {":TRIGger:SEQuence:SOURce IMM"}},
        {"trigger external", [](HP9010& a) { a.SetTriggerSource(1); }, {":TRIGger:SEQuence:SOURce EXT"}},
        {"trigger bus is free run", [](HP9010& a) { a.SetTriggerSource(2); }, {":TRIGger:SEQuence:SOURce IMM"}},
        {"trigger line is free run", [](HP9010& a) { a.SetTriggerSource(3); }, {":TRIGger:SEQuence:SOURce IMM"}},
        {"trigger video", [](HP9010& a) { a.SetTriggerSource(4); }, {":TRIGger:SEQuence:SOURce VID"}},
        {"log scale", [](HP9010& a) { a.SetLogarithmicScale(true); }, {":DISPlay:WINDow:TRACe:Y:SPACing LOG"}},
        {"linear scale", [](HP9010& a) { a.SetLogarithmicScale(false); }, {":DISPlay:WINDow:TRACe:Y:SPACing LIN"}},
        {"start sweep arms the service request",
         [](HP9010& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", "*SRE?", "*SRE 36", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}, {"*SRE?", "4"}}},
        // An enable register that says nothing has no bits to keep: bit 5 is
        // set as on 0. The front of a cut answer is not written back.
        {"start sweep with *SRE? timing out before a byte sets bit 5 as on 0",
         [](HP9010& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", "*SRE?", "*SRE 32", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}, {"*SRE?", Visa::Answer::Silence()}}},
        {"start sweep with *SRE? failing before a byte sets bit 5 as on 0",
         [](HP9010& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", "*SRE?", "*SRE 32", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}, {"*SRE?", Visa::Answer::IoError()}}},
        {"start sweep with \"3\" of \"36\" from *SRE? leaves it unwritten",
         [](HP9010& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", "*SRE?", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}, {"*SRE?", Visa::Answer::Text("36").CutAfter(1)}}},
        {"start sweep with all of \"4\" from *SRE? but not its end leaves it unwritten",
         [](HP9010& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", "*SRE?", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}, {"*SRE?", Visa::Answer::Text("4").CutAfter(1)}}},
        {"defaults send nothing",
         [](HP9010& a) {
             // The matching getter gives 10 without a query, whatever is set here, so a caller
             // cannot read the 5 back.
             a.SetScalePerDivision(5);
             // Tracking reads back as false even after this call, again without a query.
             a.SetMarkerTracking(1, true);
             // Has no getter to pair with; the empty list of expected lines is the whole check.
             a.MarkerToPeak(1);
             // The getter for this one stays false as well. If a driver starts to support any of
             // these four calls, this row has to be split and its expected lines filled in.
             a.SetExternalReference(true);
         },
         {}},
    });
}

// Covers how answers turn into values, including those that are not usable. An answer that is no
// number gives 0.0, and a unit outside the known names gives -1. An answer cut short counts as no
// answer even if its front would parse: "1" from "1E+05" must give 0.0 and not a span of 1 Hz, and
// a "1" whose end never came must not read as continuous sweep.
TEST_F(HP9010Test, Getters)
{
    // Reading the attenuation is not passive: automatic attenuation is switched off before the
    // query, so the call changes the analyser's state. Sweep time converts the opposite way to its
    // setter, 2.5E-01 s giving 250 ms. Switch states are accepted with a sign, "+1" and "+0", and
    // text answers regardless of case, with " log " showing that surrounding blanks are dropped
    // too. A trigger answer of LINE gives 0, the same as IMM, in line with the setter. The last
    // rows script no answers and expect no lines, since those values are fixed in the driver.
    RunGetters({
        {"start", {{":SENSe:FREQuency:STARt?", "+1.50000000E+09"}}, [](HP9010& a) { return a.StartFrequency(); },
         {":SENSe:FREQuency:STARt?"}, 1.5e9},
        {"stop", {{":SENSe:FREQuency:STOP?", "3E9"}}, [](HP9010& a) { return a.StopFrequency(); },
         {":SENSe:FREQuency:STOP?"}, 3e9},
        {"centre asks CENter", {{":SENSe:FREQuency:CENter?", "2.25E+09"}},
         [](HP9010& a) { return a.CenterFrequency(); }, {":SENSe:FREQuency:CENter?"}, 2.25e9},
        {"span", {{":SENSe:FREQuency:SPAN?", "1E+05"}}, [](HP9010& a) { return a.Span(); },
         {":SENSe:FREQuency:SPAN?"}, 1e5},
        {"span not a number", {{":SENSe:FREQuency:SPAN?", "ERR"}}, [](HP9010& a) { return a.Span(); },
         {":SENSe:FREQuency:SPAN?"}, 0.0},
        TestSupport::NotWholeRow<HP9010>("span cut after \"1\"", ":SENSe:FREQuency:SPAN?",
                                         Visa::Answer::Text("1E+05").CutAfter(1), [](HP9010& a) { return a.Span(); },
                                         0.0),
        {"attenuation switches auto off first", {{":SENSe:POWer:RF:ATTenuation?", "10"}},
         [](HP9010& a) { return a.Attenuation(); },
         {":SENSe:POWer:RF:ATTenuation:AUTO OFF", ":SENSe:POWer:RF:ATTenuation?"}, 10.0},
        {"reference level", {{":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel?", "-2.5E+01"}},
         [](HP9010& a) { return a.ReferenceLevel(); }, {":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel?"}, -25.0},
        {"preamp on", {{":SENSe:POWer:RF:GAIN:STATe?", "1"}}, [](HP9010& a) { return a.PreampEnabled(); },
         {":SENSe:POWer:RF:GAIN:STATe?"}, true},
        {"preamp off", {{":SENSe:POWer:RF:GAIN:STATe?", "0"}}, [](HP9010& a) { return a.PreampEnabled(); },
         {":SENSe:POWer:RF:GAIN:STATe?"}, false},
        {"preamp +1", {{":SENSe:POWer:RF:GAIN:STATe?", "+1"}}, [](HP9010& a) { return a.PreampEnabled(); },
         {":SENSe:POWer:RF:GAIN:STATe?"}, true},
        {"preamp +0", {{":SENSe:POWer:RF:GAIN:STATe?", "+0"}}, [](HP9010& a) { return a.PreampEnabled(); },
         {":SENSe:POWer:RF:GAIN:STATe?"}, false},
        {"resolution bandwidth", {{":SENSe:BANDwidth:RESolution?", "3.0E+03"}},
         [](HP9010& a) { return a.ResolutionBandwidth(); }, {":SENSe:BANDwidth:RESolution?"}, 3e3},
        {"video bandwidth", {{":SENSe:BANDwidth:VIDeo?", "1.0E+04"}}, [](HP9010& a) { return a.VideoBandwidth(); },
         {":SENSe:BANDwidth:VIDeo?"}, 1e4},
        {"averaging count", {{":SENSe:AVERage:COUNt?", "16"}}, [](HP9010& a) { return a.Averaging(); },
         {":SENSe:AVERage:COUNt?"}, 16},
        {"sweep time in ms", {{":SENSe:SWEep:TIME?", "2.5E-01"}}, [](HP9010& a) { return a.SweepTime(); },
         {":SENSe:SWEep:TIME?"}, 250.0},
        {"unit dbmv", {{":UNIT:POW?", "dbmv"}}, [](HP9010& a) { return a.AmplitudeUnit(); }, {":UNIT:POW?"}, 1},
        {"unit DBUA", {{":UNIT:POW?", "DBUA"}}, [](HP9010& a) { return a.AmplitudeUnit(); }, {":UNIT:POW?"}, 3},
        {"unit V", {{":UNIT:POW?", "V"}}, [](HP9010& a) { return a.AmplitudeUnit(); }, {":UNIT:POW?"}, 4},
        {"unit DB is none", {{":UNIT:POW?", "DB"}}, [](HP9010& a) { return a.AmplitudeUnit(); }, {":UNIT:POW?"},
         -1},
        {"unit empty", {{":UNIT:POW?", ""}}, [](HP9010& a) { return a.AmplitudeUnit(); }, {":UNIT:POW?"}, -1},
        {"continuous", {{":INITiate:CONTinuous?", "1"}}, [](HP9010& a) { return a.ContinuousSweep(); },
         {":INITiate:CONTinuous?"}, true},
        {"single", {{":INITiate:CONTinuous?", "0"}}, [](HP9010& a) { return a.ContinuousSweep(); },
         {":INITiate:CONTinuous?"}, false},
        {"continuous +1", {{":INITiate:CONTinuous?", "+1"}}, [](HP9010& a) { return a.ContinuousSweep(); },
         {":INITiate:CONTinuous?"}, true},
        {"single +0", {{":INITiate:CONTinuous?", "+0"}}, [](HP9010& a) { return a.ContinuousSweep(); },
         {":INITiate:CONTinuous?"}, false},
        TestSupport::NotWholeRow<HP9010>("continuous \"1\", then a time-out", ":INITiate:CONTinuous?",
                                         Visa::Answer::Text("1").CutAfter(1),
                                         [](HP9010& a) { return a.ContinuousSweep(); }, false),
        {"trigger EXT1", {{":TRIGger:SEQuence:SOURce?", "EXT1"}}, [](HP9010& a) { return a.TriggerSource(); },
         {":TRIGger:SEQuence:SOURce?"}, 1},
        {"trigger VID", {{":TRIGger:SEQuence:SOURce?", "VID"}}, [](HP9010& a) { return a.TriggerSource(); },
         {":TRIGger:SEQuence:SOURce?"}, 4},
        {"trigger LINE", {{":TRIGger:SEQuence:SOURce?", "LINE"}}, [](HP9010& a) { return a.TriggerSource(); },
         {":TRIGger:SEQuence:SOURce?"}, 0},
        {"trigger IMM", {{":TRIGger:SEQuence:SOURce?", "IMM"}}, [](HP9010& a) { return a.TriggerSource(); },
         {":TRIGger:SEQuence:SOURce?"}, 0},
        {"log scale", {{":DISPlay:WINDow:TRACe:Y:SPACing?", " log "}},
         [](HP9010& a) { return a.LogarithmicScale(); }, {":DISPlay:WINDow:TRACe:Y:SPACing?"}, true},
        {"linear scale", {{":DISPlay:WINDow:TRACe:Y:SPACing?", "LIN"}},
         [](HP9010& a) { return a.LogarithmicScale(); }, {":DISPlay:WINDow:TRACe:Y:SPACing?"}, false},
        {"trace 2 is TRACE3", {{":TRACe? TRACE3", "-10.5, -20.25"}},
         [](HP9010& a) {
             // Trace numbers count from 0 in the driver and from 1 in the command, so 2 asks for
             // TRACE3. The blank after the comma in the answer must not disturb the second value.
             const std::vector<double> values = a.ReadTrace(2);
             // A row compares a single value, so both points are folded into their sum: -10.5 +
             // -20.25 = -30.75. The size is checked first, which keeps the indexing in range and
             // turns a wrong count into 0.0, a mismatch.
             return values.size() == 2 ? values[0] + values[1] : 0.0;
         },
         {":TRACe? TRACE3"}, -30.75},
        {"trace 0 is TRACE1", {{":TRACe? TRACE1", "1.5"}},
         [](HP9010& a) { return a.ReadTrace(0).at(0); }, {":TRACe? TRACE1"}, 1.5},
        {"trace cut short is none", {{":TRACe? TRACE1", Visa::Answer::Text("-10.5,-20.25").CutAfter(5)}},
         [](HP9010& a) { return a.ReadTrace(0).empty(); }, {":TRACe? TRACE1"}, true},
        {"trace points", {}, [](HP9010& a) { return a.TracePoints(); }, {}, 1001},
        {"scale per division", {}, [](HP9010& a) { return a.ScalePerDivision(); }, {}, 10.0},
        {"marker tracking", {}, [](HP9010& a) { return a.MarkerTracking(1); }, {}, false},
        {"external reference", {}, [](HP9010& a) { return a.ExternalReference(); }, {}, false},
        {"no capture", {}, [](HP9010& a) { return a.CaptureScreen(); }, {}, ""},
    });
}

// With no session open, the getters return the same values as for an unusable answer: 0 for
// numbers, false for switches, -1 for the unit. A trigger source of 0 therefore means either free
// run or nothing read, and a caller that needs to know which must look at the session itself.
TEST_F(HP9010Test, ClosedSession)
{
    // Rows with only a name and a call have no result to compare; they show that setters and an
    // acquisition of three segments can be called without a session.
    RunClosed({
        {"start", [](HP9010& a) { return a.StartFrequency(); }, 0.0},
        {"attenuation", [](HP9010& a) { return a.Attenuation(); }, 0.0},
        {"sweep time", [](HP9010& a) { return a.SweepTime(); }, 0.0},
        {"averaging", [](HP9010& a) { return a.Averaging(); }, 0},
        {"unit", [](HP9010& a) { return a.AmplitudeUnit(); }, -1},
        {"preamp", [](HP9010& a) { return a.PreampEnabled(); }, false},
        {"continuous", [](HP9010& a) { return a.ContinuousSweep(); }, false},
        {"trigger", [](HP9010& a) { return a.TriggerSource(); }, 0},
        {"log scale", [](HP9010& a) { return a.LogarithmicScale(); }, false},
        {"trace", [](HP9010& a) { return a.ReadTrace(0).empty(); }, true},
        {"set start", [](HP9010& a) { a.SetStartFrequency(1e9); }},
        {"set averaging", [](HP9010& a) { a.SetAveraging(4); }},
        {"acquire", [](HP9010& a) { a.AcquireTrace(0, 3); }},
    });
}

// A separate fixture type is needed because the driver type is a template argument, and the rows'
// lambdas take that driver by reference.
class HP9320Test : public TestSupport::DriverFixture<HP9320> {};

// One shared setter stands for the common command set. The remaining rows concern arming, the
// number of trace points and answers that both drivers must treat alike.
TEST_F(HP9320Test, SharesTheCommandsAndHasItsOwnPointsAndArming)
{
    // Arming goes straight from *ESE 1 to :INIT:IMM: no *SRE? is asked and no mask written, unlike
    // the first driver. *ESE 1 is still required, since without it operation complete would not
    // show in bit 5 of the status byte, which can be read without a service request.
    RunSetters({
        {"start", [](HP9320& a) { a.SetStartFrequency(1.5e9); }, {":SENSe:FREQuency:STARt 1.5e+09"}},
        {"start sweep leaves the service request alone",
         [](HP9320& a) { a.StartSweep(0); },
         {"*OPC?", "*ESR?", "*ESE 1", ":INIT:IMM", "*OPC"},
         {{"*OPC?", "1"}, {"*ESR?", "0"}}},
    });
    // The trace length is 461 here against 1001 for the other driver, given without a query in
    // both. Cutting the trace after five characters leaves "-10.5", a complete number by itself,
    // yet the result must be empty and not a trace of one point. A sweep time of 1E-3 s comes back
    // as 1 ms.
    RunGetters({
        {"trace points", {}, [](HP9320& a) { return a.TracePoints(); }, {}, 461},
        {"trace cut short is none", {{":TRACe? TRACE1", Visa::Answer::Text("-10.5,-20.25").CutAfter(5)}},
         [](HP9320& a) { return a.ReadTrace(0).empty(); }, {":TRACe? TRACE1"}, true},
        {"sweep time", {{":SENSe:SWEep:TIME?", "1E-3"}}, [](HP9320& a) { return a.SweepTime(); },
         {":SENSe:SWEep:TIME?"}, 1.0},
    });
}

} // namespace
