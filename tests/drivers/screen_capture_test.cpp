// Every driver that captures its instrument's screen, against the same
// answers: a whole answer gives what it always gave, an answer that did not
// come whole (cut by the time-out, an error, or a block shorter than its
// header announces) gives nothing, and the lines written stay the same
// whatever the answer. A capturing driver joins by its route below and one
// entry in CapturingDrivers.
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/drivers/measurement/spectrum/AnalyserInstruments.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/drivers/sources/waveform/ArbDrivers.h"

#include "drivers/measurement/dmm/Hp3446x.h"
#include "drivers/measurement/spectrum/E444x.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "drivers/sources/waveform/Sdg5000.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::Lines;
using Visa::Answer;

// What each driver's capture writes around the query its answer comes from,
// in order.
struct CaptureRoute {
    Lines before;
    std::string query;
    Lines after;

    Lines Written() const
    {
        Lines lines = before;
        lines.push_back(query);
        lines.insert(lines.end(), after.begin(), after.end());
        return lines;
    }
};

template <class Driver>
CaptureRoute RouteOf();
template <>
CaptureRoute RouteOf<Tolvex::Hp3446x>() { return {{":HCOP:SDUM:DATA:FORM BMP"}, ":HCOPy:SDUMp:DATA?", {}}; }
// The screen file is deleted whatever the read gave.
template <>
CaptureRoute RouteOf<Tolvex::E444x>()
{
    return {{":MMEM:STOR:SCR 'R:SCREEN.GIF'"}, ":MMEM:DATA? 'R:SCREEN.GIF'", {":MMEM:DEL 'R:SCREEN.GIF'"}};
}
template <>
CaptureRoute RouteOf<Tolvex::E440x>() { return RouteOf<Tolvex::E444x>(); }
template <>
CaptureRoute RouteOf<Tolvex::Sdg5000>() { return {{}, "SCDP", {}}; }
template <>
CaptureRoute RouteOf<Tolvex::RigolDG9xx>() { return {{":HCOP:SDUM:DATA:FORM PNG"}, ":HCOPy:SDUMp:DATA?", {}}; }
template <>
CaptureRoute RouteOf<Tolvex::RsSma100B>()
{
    return {{":HCOPy:DEVice:LANGuage BMP", ":HCOPy:REGion ALL"}, ":HCOPy:DATA?", {}};
}

struct CaptureCase {
    const char* name;
    Answer answer;
    std::string returned;
};

// Printable data, so that a failure shows the bytes a driver handed back.
std::string ScreenBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

const std::vector<CaptureCase>& CaptureCases()
{
    static const std::string image = std::string("BM\x1a\0\0\0\n\r", 8) + ScreenBytes(18);
    static const std::string announced = ScreenBytes(100000);
    static const std::vector<CaptureCase> cases = {
        // Whole answers: the block's data with the line feed behind it, an
        // answer that is no block as it came.
        {"a whole block", Answer::DefiniteBlock(image), image + "\n"},
        {"a block of nine length digits", Answer::Raw("#9000000004ABCD"), "ABCD"},
        {"an indefinite block", Answer::IndefiniteBlock("GIF89a;"), "GIF89a;\n"},
        {"a whole number, no block", Answer::Text("+1.2345E+00"), "+1.2345E+00\n"},
        // Not whole.
        {"19 bytes of a block announcing 100000, then the time-out",
         Answer::Raw("#6100000" + announced + "\n").CutAfter(19), ""},
        {"a block cut inside its header", Answer::Raw("#9000001234" + ScreenBytes(1234)).CutAfter(5), ""},
        {"a binary-length block cut short", Answer::Raw(std::string("#A\x10\0", 4) + ScreenBytes(16)).CutAfter(9),
         ""},
        {"an indefinite block cut short", Answer::IndefiniteBlock(ScreenBytes(40)).CutAfter(12), ""},
        {"a number cut after 6 bytes", Answer::Text("+1.2345E+00").CutAfter(6), ""},
        {"a block ended before the length it announces", Answer::Raw("#15ABC"), ""},
        {"a lone block mark", Answer::Raw("#"), ""},
        {"no answer", Answer::Silence(), ""},
        {"an I/O error", Answer::IoError(), ""},
    };
    return cases;
}

template <class Driver>
class ScreenCapture : public TestSupport::DriverFixture<Driver> {};

using CapturingDrivers = ::testing::Types<Tolvex::Hp3446x, Tolvex::E444x, Tolvex::E440x, Tolvex::Sdg5000,
                                          Tolvex::RigolDG9xx, Tolvex::RsSma100B>;
TYPED_TEST_SUITE(ScreenCapture, CapturingDrivers);

TYPED_TEST(ScreenCapture, GivesOnlyAnAnswerThatCameWhole)
{
    const CaptureRoute route = RouteOf<TypeParam>();
    typename TestFixture::GetterTable rows;
    for (const CaptureCase& c : CaptureCases())
        rows.push_back({c.name, {{route.query, c.answer}}, [](TypeParam& d) { return d.CaptureScreen(); },
                        route.Written(), c.returned});
    this->RunGetters(rows);
}

} // namespace
