// The E444x and E440x drivers' command texts, answers, fall-backs, screen
// capture and full-screen display (the acquisition has its own test).
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"
#include "tests/support/NotWholeAnswer.h"
#include "tests/support/KernelThreadId.h"

#include "platform/visa/sim/SimBench.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::Lines;
using Tolvex::E440x;
using Tolvex::E444x;

// Runs the E444x driver against its simulated instrument. The tests are tables: a setter row holds
// a call and the exact lines it must send, a getter row holds the canned answers, the call, the
// lines sent and the value returned. The E440x tests further down cover what differs in that
// family, and the FullScreen tests run the same open and close checks on both drivers.
class E444xTest : public TestSupport::DriverFixture<E444x> {};

// The start sweep row fixes an order that matters. Reading *ESR? clears old events, *ESE 1 lets
// operation complete through to the status byte, and *SRE 32 lets that summary bit raise a service
// request. Only then does the sweep restart, and the closing *OPC sets the event once it is done.
// Armed after the restart, a short sweep could end unnoticed.
TEST_F(E444xTest, Setters)
{
    // The lines leave out the full-screen command that opening sends. Frequencies pass through six
    // significant digits, so 2412345678 goes out as 2.41235e+09, which is 4322 Hz higher. Preset
    // and reset are each followed by the full-screen command, and averaging with a count is one
    // line with two commands. An empty list means that the call must send nothing.
    RunSetters({
        {"preset, then full screen", [](E444x& a) { a.Preset(); }, {"SYST:PRES", "DISP:FSCR ON"}},
        {"reset, then full screen", [](E444x& a) { a.Reset(); }, {"*RST", "DISP:FSCR ON"}},
        {"start rounded to six digits", [](E444x& a) { a.SetStartFrequency(2412345678); },
         {"FREQ:STARt 2.41235e+09"}},
        {"stop", [](E444x& a) { a.SetStopFrequency(3e9); }, {"FREQ:STOP 3e+09"}},
        {"centre", [](E444x& a) { a.SetCenterFrequency(1.5e9); }, {"FREQ:CENT 1.5e+09"}},
        {"full span", [](E444x& a) { a.SetFullSpan(); }, {"FREQ:SPAN:FULL"}},
        {"span", [](E444x& a) { a.SetSpan(1e6); }, {"FREQ:SPAN 1e+06"}},
        {"auto attenuation", [](E444x& a) { a.SetAutoAttenuation(); }, {"POW:ATT:AUTO ON"}},
        {"attenuation", [](E444x& a) { a.SetAttenuation(10); }, {"POW:ATT 10"}},
        {"reference level in dBm whatever the unit",
         [](E444x& a) {
             // Unit 4 is V, so this shows that the level keeps its dBm suffix even after another
             // unit has been chosen.
             a.SetAmplitudeUnit(4);
             a.SetReferenceLevel(-10);
         },
         {"AUNITS V", "DISP:WIND:TRAC:Y:RLEV -10 dBm"}},
        {"scale", [](E444x& a) { a.SetScalePerDivision(5); }, {"DISP:WIND:TRAC:Y:PDIV 5 dB"}},
        {"no preamp", [](E444x& a) { a.SetPreampEnabled(true); }, {}},
        {"auto resolution bandwidth", [](E444x& a) { a.SetAutoResolutionBandwidth(); }, {"BWID:RES:AUTO ON"}},
        {"resolution bandwidth", [](E444x& a) { a.SetResolutionBandwidth(1e3); }, {"BWID:RES 1000 Hz"}},
        {"auto video bandwidth", [](E444x& a) { a.SetAutoVideoBandwidth(); }, {"BWID:VID:AUTO ON"}},
        {"video bandwidth", [](E444x& a) { a.SetVideoBandwidth(3e3); }, {"BWID:VID 3000 Hz"}},
        {"averaging off", [](E444x& a) { a.SetAveraging(0); }, {"AVER OFF"}},
        {"averaging 16", [](E444x& a) { a.SetAveraging(16); }, {"AVER ON;AVER:COUN 16"}},
        {"auto sweep time", [](E444x& a) { a.SetAutoSweepTime(); }, {"SWEep:TIME:AUTO ON"}},
        {"sweep time", [](E444x& a) { a.SetSweepTime(0.05); }, {"SWEep:TIME 0.05S"}},
        {"unit DBMV", [](E444x& a) { a.SetAmplitudeUnit(1); }, {"AUNITS DBMV"}},
        {"unit past the list", [](E444x& a) { a.SetAmplitudeUnit(9); }, {"AUNITS "}},
        {"continuous", [](E444x& a) { a.SetContinuousSweep(true); }, {"INIT:CONT ON"}},
        {"single", [](E444x& a) { a.SetContinuousSweep(false); }, {"INIT:CONT OFF"}},
        {"marker tracking", [](E444x& a) { a.SetMarkerTracking(2, true); }, {"CALCulate:MARK2:TRCK ON"}},
        {"marker to peak", [](E444x& a) { a.MarkerToPeak(1); }, {"CALCulate:MARK1:MAX"}},
        {"external reference", [](E444x& a) { a.SetExternalReference(true); }, {"ROSCillator:SOURce EXT"}},
        {"internal reference", [](E444x& a) { a.SetExternalReference(false); }, {"ROSCillator:SOURce INT"}},
        {"trigger free run", [](E444x& a) { a.SetTriggerSource(0); }, {"TRIG:SOUR IMM"}},
        {"trigger external", [](E444x& a) { a.SetTriggerSource(1); }, {"TRIG:SOUR EXT1"}},
        {"trigger bus is free run", [](E444x& a) { a.SetTriggerSource(2); }, {"TRIG:SOUR IMM"}},
        {"trigger line", [](E444x& a) { a.SetTriggerSource(3); }, {"TRIG:SOUR LINE"}},
        {"trigger video", [](E444x& a) { a.SetTriggerSource(4); }, {"TRIG:SOUR VID"}},
        {"log scale, two blanks", [](E444x& a) { a.SetLogScale(10); }, {"LG  10"}},
        {"linear scale", [](E444x& a) { a.SetLogScale(0); }, {"LN"}},
        {"full screen off", [](E444x& a) { a.SetFullScreen(false); }, {"DISP:FSCR OFF"}},
        {"start sweep arms through the status registers",
         [](E444x& a) { a.StartSweep(1); },
         {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT:RESTart", "*OPC"},
         {{"*ESR?", "0"}, {"*ESE?", "0"}, {"*SRE?", "0"}, {"*OPC?", "1"}}},
    });
}

// Besides plain conversions, these rows hold the driver to whole answers. A span of "1E6" cut
// after one character leaves "1", a valid number but a wrong span, so the getter must return 0. A
// trace cut after "-50.5" likewise gives no values rather than a short trace.
TEST_F(E444xTest, Getters)
{
    // On and off states are accepted with a sign, as "+1" or "+0", but "10" is not taken for on,
    // so looking at the first character would not do. Averaging asks for the count only after a
    // complete "on" answer. In the capture rows, "#15GIF89" is a block header of one length digit,
    // 5, followed by five bytes of data; the file is deleted even when the answer is no block.
    RunGetters({
        {"start", {{"FREQ:STAR?", "1.5E+09"}}, [](E444x& a) { return a.StartFrequency(); }, {"FREQ:STAR?"}, 1.5e9},
        {"stop", {{"FREQ:STOP?", "3E9"}}, [](E444x& a) { return a.StopFrequency(); }, {"FREQ:STOP?"}, 3e9},
        {"centre", {{"FREQ:CENT?", "2E9"}}, [](E444x& a) { return a.CenterFrequency(); }, {"FREQ:CENT?"}, 2e9},
        {"span", {{"FREQ:SPAN?", "1E6"}}, [](E444x& a) { return a.Span(); }, {"FREQ:SPAN?"}, 1e6},
        TestSupport::NotWholeRow<E444x>("span cut after \"1\"", "FREQ:SPAN?", Visa::Answer::Text("1E6").CutAfter(1),
                                        [](E444x& a) { return a.Span(); }, 0.0),
        {"attenuation", {{"POW:ATT?", "10.5"}}, [](E444x& a) { return a.Attenuation(); }, {"POW:ATT?"}, 10.5},
        {"reference level", {{"DISP:WIND:TRAC:Y:RLEV?", "-10"}}, [](E444x& a) { return a.ReferenceLevel(); },
         {"DISP:WIND:TRAC:Y:RLEV?"}, -10.0},
        {"scale", {{"DISP:WIND:TRAC:Y:PDIV?", "5"}}, [](E444x& a) { return a.ScalePerDivision(); },
         {"DISP:WIND:TRAC:Y:PDIV?"}, 5.0},
        {"resolution bandwidth", {{"BWID:RES?", "1000"}}, [](E444x& a) { return a.ResolutionBandwidth(); },
         {"BWID:RES?"}, 1000.0},
        {"video bandwidth", {{"BWID:VID?", "3000"}}, [](E444x& a) { return a.VideoBandwidth(); }, {"BWID:VID?"},
         3000.0},
        {"sweep time", {{"SWEep:TIME?", "0.05"}}, [](E444x& a) { return a.SweepTime(); }, {"SWEep:TIME?"}, 0.05},
        {"averaging on", {{"AVER?", "1"}, {"AVER:COUN?", "16"}}, [](E444x& a) { return a.Averaging(); },
         {"AVER?", "AVER:COUN?"}, 16},
        {"averaging off asks no count", {{"AVER?", "0"}}, [](E444x& a) { return a.Averaging(); }, {"AVER?"}, 0},
        {"averaging +1", {{"AVER?", "+1"}, {"AVER:COUN?", "+16"}}, [](E444x& a) { return a.Averaging(); },
         {"AVER?", "AVER:COUN?"}, 16},
        {"averaging +0 asks no count", {{"AVER?", "+0"}}, [](E444x& a) { return a.Averaging(); }, {"AVER?"}, 0},
        TestSupport::NotWholeRow<E444x>("averaging \"1\", then a time-out, asks no count", "AVER?",
                                        Visa::Answer::Text("1").CutAfter(1), [](E444x& a) { return a.Averaging(); },
                                        0),
        {"unit dbmv", {{"AUNITS?", "dbmv"}}, [](E444x& a) { return a.AmplitudeUnit(); }, {"AUNITS?"}, 1},
        {"unit DBM", {{"AUNITS?", "DBM"}}, [](E444x& a) { return a.AmplitudeUnit(); }, {"AUNITS?"}, 0},
        {"unit DB", {{"AUNITS?", "DB"}}, [](E444x& a) { return a.AmplitudeUnit(); }, {"AUNITS?"}, -1},
        {"continuous", {{"INIT:CONT?", "1"}}, [](E444x& a) { return a.ContinuousSweep(); }, {"INIT:CONT?"}, true},
        {"continuous +1", {{"INIT:CONT?", "+1"}}, [](E444x& a) { return a.ContinuousSweep(); }, {"INIT:CONT?"},
         true},
        {"single +0", {{"INIT:CONT?", "+0"}}, [](E444x& a) { return a.ContinuousSweep(); }, {"INIT:CONT?"}, false},
        {"10 is no state", {{"INIT:CONT?", "10"}}, [](E444x& a) { return a.ContinuousSweep(); }, {"INIT:CONT?"},
         false},
        {"marker tracking", {{"CALCulate:MARK3:TRCK?", "1"}}, [](E444x& a) { return a.MarkerTracking(3); },
         {"CALCulate:MARK3:TRCK?"}, true},
        {"external reference", {{"ROSCillator:SOURce?", "EXT"}}, [](E444x& a) { return a.ExternalReference(); },
         {"ROSCillator:SOURce?"}, true},
        {"internal reference", {{"ROSCillator:SOURce?", "INT"}}, [](E444x& a) { return a.ExternalReference(); },
         {"ROSCillator:SOURce?"}, false},
        {"trigger EXT1", {{"TRIG:SOUR?", "EXT1"}}, [](E444x& a) { return a.TriggerSource(); }, {"TRIG:SOUR?"}, 1},
        {"trigger LINE", {{"TRIG:SOUR?", "LINE"}}, [](E444x& a) { return a.TriggerSource(); }, {"TRIG:SOUR?"}, 3},
        {"trigger VID", {{"TRIG:SOUR?", "VID"}}, [](E444x& a) { return a.TriggerSource(); }, {"TRIG:SOUR?"}, 4},
        {"trigger IMM", {{"TRIG:SOUR?", "IMM"}}, [](E444x& a) { return a.TriggerSource(); }, {"TRIG:SOUR?"}, 0},
        {"log scale", {{"LG?", "10"}}, [](E444x& a) { return a.LogScale(); }, {"LG?"}, 10},
        {"trace number unchanged", {{"TRAC:DATA? TRACE1", "-50.5,-60"}},
         [](E444x& a) {
             // Folds the trace into one number for the row: -50.5 + -60 = -110.5. A wrong number
             // of values gives 0.0 and fails the row.
             const std::vector<double> values = a.ReadTrace(1);
             return values.size() == 2 ? values[0] + values[1] : 0.0;
         },
         {"TRAC:DATA? TRACE1"}, -110.5},
        {"trace cut short is none", {{"TRAC:DATA? TRACE1", Visa::Answer::Text("-50.5,-60").CutAfter(5)}},
         [](E444x& a) { return a.ReadTrace(1).empty(); }, {"TRAC:DATA? TRACE1"}, true},
        {"trace points", {}, [](E444x& a) { return a.TracePoints(); }, {}, 601},
        {"no preamp", {}, [](E444x& a) { return a.PreampEnabled(); }, {}, false},
        {"capture: the block's data, the file deleted after",
         {{":MMEM:DATA? 'R:SCREEN.GIF'", Visa::Answer::Raw("#15GIF89")}},
         [](E444x& a) { return a.CaptureScreen(); },
         {":MMEM:STOR:SCR 'R:SCREEN.GIF'", ":MMEM:DATA? 'R:SCREEN.GIF'", ":MMEM:DEL 'R:SCREEN.GIF'"}, "GIF89"},
        {"capture that is no block comes back whole", {{":MMEM:DATA? 'R:SCREEN.GIF'", Visa::Answer::Raw("oops")}},
         [](E444x& a) { return a.CaptureScreen(); },
         {":MMEM:STOR:SCR 'R:SCREEN.GIF'", ":MMEM:DATA? 'R:SCREEN.GIF'", ":MMEM:DEL 'R:SCREEN.GIF'"}, "oops"},
    });
}

TEST_F(E444xTest, ClosedSession)
{
    // Without a session the getters return fixed fall-backs. The unit falls back to -1, not 0,
    // because 0 is the code for DBM; the trigger's 0 is the same value as free run. Rows without a
    // value are calls that return nothing to compare.
    RunClosed({
        {"start", [](E444x& a) { return a.StartFrequency(); }, 0.0},
        {"averaging", [](E444x& a) { return a.Averaging(); }, 0},
        {"unit", [](E444x& a) { return a.AmplitudeUnit(); }, -1},
        {"trigger", [](E444x& a) { return a.TriggerSource(); }, 0},
        {"continuous", [](E444x& a) { return a.ContinuousSweep(); }, false},
        {"capture", [](E444x& a) { return a.CaptureScreen(); }, ""},
        {"preset", [](E444x& a) { a.Preset(); }},
        {"acquire", [](E444x& a) { a.AcquireTrace(1, 2); }},
    });
}

// Uses the E4407B record, so these rows run on another instrument than the E444x rows above.
class E440xTest : public TestSupport::DriverFixture<E440x> {};

TEST_F(E440xTest, DiffersInTheReferenceAndTheFullScreen)
{
    // Choosing the reference sends nothing in this family, although the getter below can still
    // read it. Preset is again followed by the display command, here the menu state one. The start
    // row checks a command that is the same in both families.
    RunSetters({
        {"no reference to choose", [](E440x& a) { a.SetExternalReference(true); }, {}},
        {"preset, then menu state", [](E440x& a) { a.Preset(); }, {"SYST:PRES", "DISP:MENU:STAT ON"}},
        {"start", [](E440x& a) { a.SetStartFrequency(1e9); }, {"FREQ:STARt 1e+09"}},
    });
    // The reference is asked for with CAL:FREQ:REF? where the E444x uses ROSCillator:SOURce?. The
    // cut trace is rejected here too, and trace number 0 goes into the query unchanged.
    RunGetters({
        {"external reference", {{"CAL:FREQ:REF?", "EXT"}}, [](E440x& a) { return a.ExternalReference(); },
         {"CAL:FREQ:REF?"}, true},
        {"trace cut short is none", {{"TRAC:DATA? TRACE0", Visa::Answer::Text("-50.5,-60").CutAfter(5)}},
         [](E440x& a) { return a.ReadTrace(0).empty(); }, {"TRAC:DATA? TRACE0"}, true},
    });
}

// Opening switches the full-screen display on and closing, the driver's
// destruction included, switches it off, each family with its own command.
template <class Driver>
class FullScreen : public TestSupport::ClosedDriverFixture<Driver> {};

using Families = ::testing::Types<E444x, E440x>;
// Instantiates each TYPED_TEST of this suite once per driver, with TypeParam as the driver type. A
// further family added to the list also needs its own command in the tests below, which treat
// whatever is not E440x as using DISP:FSCR.
TYPED_TEST_SUITE(FullScreen, Families);

// The first half closes the driver explicitly. The second needs a driver owned by the test itself,
// so that the moment of destruction can be chosen and its output looked at.
TYPED_TEST(FullScreen, OnAtOpenOffAtCloseAndAtDestruction)
{
    // The trailing blank belongs to the prefix, so appending ON or OFF yields the complete line.
    const std::string command = std::is_same_v<TypeParam, E440x> ? "DISP:MENU:STAT " : "DISP:FSCR ";
    this->driver().Open();
    ASSERT_TRUE(this->driver().IsOpen());
    this->driver().Close();
    // Compares the whole list, so a repeated or missing switch fails as well as a wrong order.
    EXPECT_EQ((Lines{command + "ON", command + "OFF"}), this->Sent());

    auto analyser = std::make_unique<TypeParam>();
    // Points the second driver at the same simulated instrument, so its lines show up in the
    // fixture's record.
    analyser->SetResources({TestSupport::RecordOf(this->instrument())});
    analyser->Open();
    // Drops the lines of the first half and the ON from this opening; what remains below comes
    // from the destruction alone.
    this->ClearSent();
    // Destroys the driver while it is still open, with no Close beforehand.
    analyser.reset();
    EXPECT_EQ((Lines{command + "OFF"}), this->Sent());
}

// A close on another thread than the GUI thread still switches the full
// screen off: on the closing thread, before the session goes, not later from
// a notification queued for the GUI thread.
TYPED_TEST(FullScreen, OffIsSentByTheThreadThatClosesBeforeTheSessionCloses)
{
    // One operand of the + has to be a std::string: the conditional yields a const char pointer,
    // and a pointer and a literal cannot be added.
    const std::string off = (std::is_same_v<TypeParam, E440x> ? "DISP:MENU:STAT " : "DISP:FSCR ") + std::string("OFF");
    this->driver().Open();
    ASSERT_TRUE(this->driver().IsOpen());
    // Kept while the session is open, because it is needed later to find this session's close in
    // the journal.
    const ViSession session = this->LastOpenedSession();
    this->ClearSent();

    // A plain integer is enough: the worker writes it, and the join makes the write visible before
    // it is read here.
    std::uint32_t closer = 0;
    // While the worker closes, this thread waits in join and handles no events. A driver that left
    // the command to a queued notification would therefore find the session already closed.
    std::thread worker([&] {
        // The kernel's number is taken because the journal notes the calling thread as such a
        // number, which a std::thread::id could not be compared with.
        closer = TestSupport::KernelThreadId();
        this->driver().Close();
    });
    worker.join();
    // What the GUI thread would have had queued runs now, too late.
    QCoreApplication::processEvents();

    EXPECT_FALSE(this->driver().IsOpen());
    // Exactly one OFF may be there, even after the queued events have run.
    EXPECT_EQ(Lines{off}, this->Sent());
    const std::vector<Visa::JournalEntry> journal = Visa::SimBench::Journal();
    const long closed = this->CloseIndex(journal, static_cast<std::uint32_t>(session));
    // Starts at -1 for "not found". The loop does not stop at a match, so the last OFF written is
    // the one that has to precede the close.
    long written = -1;
    for (std::size_t i = 0; i < journal.size(); ++i)
        if (journal[i].function == "viWrite" && journal[i].arguments.find(off) != std::string::npos)
            written = static_cast<long>(i);
    // Has to be an ASSERT: with -1 the index into the journal below would be out of range.
    ASSERT_GE(written, 0);
    EXPECT_LT(written, closed);
    // The order alone would not show who wrote the command; this ties the write to the worker.
    EXPECT_EQ(closer, journal[static_cast<std::size_t>(written)].thread);
}

} // namespace
