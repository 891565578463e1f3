// The 8562E driver's mnemonics, answers and fall-backs (the acquisition has
// its own test).
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"
#include "tests/support/NotWholeAnswer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tolvex::HP8560;

// Runs the HP8560 driver against a simulated 8562E on GPIB. Setter rows compare the exact
// mnemonics sent, getter rows feed an answer and compare the query and the result, and closed rows
// check the fall-backs. Starting a sweep has a test of its own, since its status poll is no
// written line and does not appear in a table of commands.
class HP8560Test : public TestSupport::DriverFixture<HP8560> {};

TEST_F(HP8560Test, Setters)
{
    // Most commands end in a semicolon, but AUNITS and MKPK do not, and the rows hold both forms
    // as they are. The reference level goes out without a unit, unlike the E444x's "-10 dBm".
    // Averaging needs one command: 0 sends VAVG OFF and 8 sends the count itself. Trigger code 2,
    // the bus, is sent as free run.
    RunSetters({
        {"preset", [](HP8560& a) { a.Preset(); }, {"IP;"}},
        {"start", [](HP8560& a) { a.SetStartFrequency(1e9); }, {"FA 1e+09;"}},
        {"stop rounded to six digits", [](HP8560& a) { a.SetStopFrequency(2412345678); }, {"FB 2.41235e+09;"}},
        {"centre 2.5 GHz", [](HP8560& a) { a.SetCenterFrequency(2.5e9); }, {"CF 2.5e+09;"}},
        {"full span", [](HP8560& a) { a.SetFullSpan(); }, {"SP FULL;"}},
        {"span", [](HP8560& a) { a.SetSpan(100e3); }, {"SP 100000;"}},
        {"auto attenuation", [](HP8560& a) { a.SetAutoAttenuation(); }, {"AT AUTO;"}},
        {"attenuation", [](HP8560& a) { a.SetAttenuation(20); }, {"AT 20;"}},
        {"reference level -10", [](HP8560& a) { a.SetReferenceLevel(-10); }, {"RL -10;"}},
        {"no preamp", [](HP8560& a) { a.SetPreampEnabled(true); }, {}},
        {"auto resolution bandwidth", [](HP8560& a) { a.SetAutoResolutionBandwidth(); }, {"RB AUTO;"}},
        {"resolution bandwidth", [](HP8560& a) { a.SetResolutionBandwidth(300); }, {"RB 300;"}},
        {"auto video bandwidth", [](HP8560& a) { a.SetAutoVideoBandwidth(); }, {"VB AUTO;"}},
        {"video bandwidth", [](HP8560& a) { a.SetVideoBandwidth(1e3); }, {"VB 1000;"}},
        {"averaging off", [](HP8560& a) { a.SetAveraging(0); }, {"VAVG OFF;"}},
        {"averaging 8", [](HP8560& a) { a.SetAveraging(8); }, {"VAVG 8;"}},
        {"auto sweep time", [](HP8560& a) { a.SetAutoSweepTime(); }, {"ST AUTO;"}},
        {"sweep time in s", [](HP8560& a) { a.SetSweepTime(0.05); }, {"ST 0.05S;"}},
        {"unit DBMV without semicolon", [](HP8560& a) { a.SetAmplitudeUnit(1); }, {"AUNITS DBMV"}},
        {"unit past the list", [](HP8560& a) { a.SetAmplitudeUnit(8); }, {"AUNITS "}},
        {"negative unit", [](HP8560& a) { a.SetAmplitudeUnit(-3); }, {"AUNITS "}},
        {"continuous", [](HP8560& a) { a.SetContinuousSweep(true); }, {"CONTS;"}},
        {"single", [](HP8560& a) { a.SetContinuousSweep(false); }, {"SNGLS;"}},
        {"trigger free run", [](HP8560& a) { a.SetTriggerSource(0); }, {"TM FREE;"}},
        {"trigger external", [](HP8560& a) { a.SetTriggerSource(1); }, {"TM EXT;"}},
        {"trigger bus is free run", [](HP8560& a) { a.SetTriggerSource(2); }, {"TM FREE;"}},
        {"trigger line", [](HP8560& a) { a.SetTriggerSource(3); }, {"TM LINE;"}},
        {"trigger video", [](HP8560& a) { a.SetTriggerSource(4); }, {"TM VID;"}},
        {"log scale, two blanks", [](HP8560& a) { a.SetLogScale(10); }, {"LG  10;"}},
        {"linear scale", [](HP8560& a) { a.SetLogScale(0); }, {"LN;"}},
        {"peak search", [](HP8560& a) { a.PeakSearch(); }, {"MKPK"}},
        {"start sweep", [](HP8560& a) { a.StartSweep(1); }, {"TDF P;", "TS;RQS 4;"}},
    });
}

// The status byte is read before the sweep is triggered and its service request enabled. A serial
// poll ends a pending request, so one left from before cannot be mistaken for the end of the new
// sweep. Polling after the trigger could swallow the very request the caller waits for.
TEST_F(HP8560Test, StartSweepPollsTheStatusByteBetweenItsCommands)
{
    driver().StartSweep(0);
    // Picks only writes and status polls, in the order they were made, so other library calls do
    // not disturb the positions checked below.
    const std::vector<std::string> calls = Calls({"viWrite", "viReadSTB"});
    // The count must hold before the three entries are indexed, and it also rules out a second
    // poll or an extra write.
    ASSERT_EQ(3u, calls.size());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: 0 means that the entry begins with the text, while the rest of the entry may vary.
    EXPECT_EQ(0u, calls[0].rfind("viWrite \"TDF P;", 0)) << calls[0];
    EXPECT_EQ(0u, calls[1].rfind("viReadSTB", 0)) << calls[1];
    EXPECT_EQ(0u, calls[2].rfind("viWrite \"TS;RQS 4;", 0)) << calls[2];
}

TEST_F(HP8560Test, Getters)
{
    // Attenuation is read as a whole number: "10.5" gives 10, where the E444x keeps the fraction.
    // "10" cut to "1" is still a number, yet the getter must return 0 because the answer is
    // incomplete. The sweep state comes from MEAS?, and an empty answer counts as single. Trace 0
    // is asked for with TRA?, while 1 and 2 both use TRB?. A trace cut after "-10.5" yields no
    // points at all.
    RunGetters({
        {"start", {{"FA?", "1.0E+09"}}, [](HP8560& a) { return a.StartFrequency(); }, {"FA?"}, 1e9},
        {"stop", {{"FB?", "2.9E+09"}}, [](HP8560& a) { return a.StopFrequency(); }, {"FB?"}, 2.9e9},
        {"centre", {{"CF?", "2.5E+09"}}, [](HP8560& a) { return a.CenterFrequency(); }, {"CF?"}, 2.5e9},
        {"span", {{"SP?", "100000"}}, [](HP8560& a) { return a.Span(); }, {"SP?"}, 1e5},
        {"attenuation 10", {{"AT?", "10"}}, [](HP8560& a) { return a.Attenuation(); }, {"AT?"}, 10.0},
        {"attenuation 10.5 loses its fraction", {{"AT?", "10.5"}}, [](HP8560& a) { return a.Attenuation(); },
         {"AT?"}, 10.0},
        TestSupport::NotWholeRow<HP8560>("attenuation cut after \"1\"", "AT?", Visa::Answer::Text("10").CutAfter(1),
                                         [](HP8560& a) { return a.Attenuation(); }, 0.0),
        {"reference level", {{"RL?", "-10"}}, [](HP8560& a) { return a.ReferenceLevel(); }, {"RL?"}, -10.0},
        {"no preamp", {}, [](HP8560& a) { return a.PreampEnabled(); }, {}, false},
        {"resolution bandwidth", {{"RB?", "300"}}, [](HP8560& a) { return a.ResolutionBandwidth(); }, {"RB?"},
         300.0},
        {"video bandwidth", {{"VB?", "1000"}}, [](HP8560& a) { return a.VideoBandwidth(); }, {"VB?"}, 1000.0},
        {"averaging", {{"VAVG?", "8"}}, [](HP8560& a) { return a.Averaging(); }, {"VAVG?"}, 8},
        {"sweep time in s, unchanged", {{"ST?", "0.05"}}, [](HP8560& a) { return a.SweepTime(); }, {"ST?"}, 0.05},
        {"unit DBMV", {{"AUNITS?", "DBMV"}}, [](HP8560& a) { return a.AmplitudeUnit(); }, {"AUNITS?"}, 1},
        {"unit unlisted", {{"AUNITS?", "DBX"}}, [](HP8560& a) { return a.AmplitudeUnit(); }, {"AUNITS?"}, -1},
        {"continuous", {{"MEAS?", "CONTS"}}, [](HP8560& a) { return a.ContinuousSweep(); }, {"MEAS?"}, true},
        {"single", {{"MEAS?", "SNGLS"}}, [](HP8560& a) { return a.ContinuousSweep(); }, {"MEAS?"}, false},
        {"continuous, empty answer", {{"MEAS?", ""}}, [](HP8560& a) { return a.ContinuousSweep(); }, {"MEAS?"},
         false},
        {"trigger EXT", {{"TM?", "EXT"}}, [](HP8560& a) { return a.TriggerSource(); }, {"TM?"}, 1},
        {"trigger LINE", {{"TM?", "LINE"}}, [](HP8560& a) { return a.TriggerSource(); }, {"TM?"}, 3},
        {"trigger VID", {{"TM?", "VID"}}, [](HP8560& a) { return a.TriggerSource(); }, {"TM?"}, 4},
        {"trigger FREE", {{"TM?", "FREE"}}, [](HP8560& a) { return a.TriggerSource(); }, {"TM?"}, 0},
        {"log scale", {{"LG?", "10"}}, [](HP8560& a) { return a.LogScale(); }, {"LG?"}, 10},
        {"trace 0 is A", {{"TRA?", "-10.5, -20.25"}},
         [](HP8560& a) {
             // Both values are checked through their sum, -10.5 + -20.25 = -30.75, which also
             // shows that the comma and blank between them make no extra point. Any other count
             // returns 0.0 and fails the row.
             const std::vector<double> values = a.ReadTrace(0);
             return values.size() == 2 ? values[0] + values[1] : 0.0;
         },
         {"TRA?"}, -30.75},
        {"trace 1 is B", {{"TRB?", "1"}}, [](HP8560& a) { return a.ReadTrace(1).at(0); }, {"TRB?"}, 1.0},
        {"trace 2 is B", {{"TRB?", "2"}}, [](HP8560& a) { return a.ReadTrace(2).at(0); }, {"TRB?"}, 2.0},
        {"trace cut short is none", {{"TRA?", Visa::Answer::Text("-10.5,-20.25").CutAfter(5)}},
         [](HP8560& a) { return a.ReadTrace(0).empty(); }, {"TRA?"}, true},
        {"trace points", {}, [](HP8560& a) { return a.TracePoints(); }, {}, 601},
    });
}

TEST_F(HP8560Test, ClosedSession)
{
    // With no session, numbers fall back to 0, the sweep state to false and the unit to -1, which
    // cannot be confused with code 0, DBM. The two last rows return no value; they cover a setter
    // and an acquisition called while closed.
    RunClosed({
        {"start", [](HP8560& a) { return a.StartFrequency(); }, 0.0},
        {"attenuation", [](HP8560& a) { return a.Attenuation(); }, 0.0},
        {"unit", [](HP8560& a) { return a.AmplitudeUnit(); }, -1},
        {"continuous", [](HP8560& a) { return a.ContinuousSweep(); }, false},
        {"trigger", [](HP8560& a) { return a.TriggerSource(); }, 0},
        {"log scale", [](HP8560& a) { return a.LogScale(); }, 0},
        {"set centre", [](HP8560& a) { a.SetCenterFrequency(1e9); }},
        {"acquire", [](HP8560& a) { a.AcquireTrace(0, 2); }},
    });
}

} // namespace
