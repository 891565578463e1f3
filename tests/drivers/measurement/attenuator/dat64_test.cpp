// The step attenuator on a simulated unit: half-decibel rounding and the
// limits on the wire, the read-back, and the reset that never guesses 0 dB.
#include "drivers/measurement/attenuator/Dat64.h"

#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Tolvex::Dat64;
using TestSupport::NotWholeRow;
using TestSupport::Scripted;

class Dat64Test : public TestSupport::DriverFixture<Dat64> {};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(Dat64Test, SetAttenuationRoundsToHalfDecibelsAndClamps)
{
    // Builds the action for a row from its value. The inner function holds a copy, since it runs
    // after this call has ended.
    auto set = [](float decibels) { return [decibels](Dat64& d) { d.SetAttenuation(decibels); }; };
    RunSetters({
        {"10.2 rounds down", set(10.2f), {"POW:ATT 10"}},
        {"10.3 rounds up", set(10.3f), {"POW:ATT 10.5"}},
        {"10.25, halfway, goes up", set(10.25f), {"POW:ATT 10.5"}},
        {"10.74 rounds down", set(10.74f), {"POW:ATT 10.5"}},
        {"10.75, halfway, goes up", set(10.75f), {"POW:ATT 11"}},
        {"0.24 rounds to nothing", set(0.24f), {"POW:ATT 0"}},
        {"70 clamps to the maximum", set(70.0f), {"POW:ATT 63"}},
        {"63 is the maximum", set(63.0f), {"POW:ATT 63"}},
        {"63.3 clamps after rounding", set(63.3f), {"POW:ATT 63"}},
        {"-5 clamps to the minimum", set(-5.0f), {"POW:ATT 0"}},
        {"NaN sends nothing", set(std::nanf("")), {}},
        {"infinity goes to the maximum", set(kInfinity), {"POW:ATT 63"}},
        {"minus infinity goes to the minimum", set(-kInfinity), {"POW:ATT 0"}},
        {"one channel: selecting sends nothing", [](Dat64& d) { d.SetChannel(3); }, {}},
    });
}

// Reset, expecting one trace line that says why nothing was set.
auto ResetRefused(std::string why)
{
    // The reason is captured by copy because the row runs long after ResetRefused has returned.
    return [why](Dat64& d) {
        // Created before Reset, so the line that Reset traces is among those collected.
        TestSupport::TraceLines trace;
        d.Reset();
        const std::vector<std::string> refusals = trace.Containing("nothing set");
        // Exactly one refusal is expected, and the fatal check keeps the next line from indexing
        // an empty list.
        ASSERT_EQ(1u, refusals.size()) << ::testing::PrintToString(trace.Lines());
        EXPECT_NE(std::string::npos, refusals[0].find(why)) << refusals[0];
    };
}

// Reset asks the unit for its attenuation and sends that value back, so a unit in use keeps its
// level. Any answer that is not a whole number within 0 to 63 ends after the query. Sending 0 dB
// instead would let the full signal through.
TEST_F(Dat64Test, ResetSendsTheUnitsOwnAttenuationBackOrNothing)
{
    using Visa::Answer;
    auto reset = [](Dat64& d) { d.Reset(); };
    // Three grounds for a refusal: the read did not complete, the text holds no number, or the
    // number lies beyond the limits.
    const std::string noWholeAnswer = "no whole answer";
    const std::string noNumber = "no attenuation";
    const std::string outside = "outside the unit's limits";
    // An accepted value is rounded as in SetAttenuation: 12.3 doubled is 24.6, which rounds to 25
    // and gives 12.5. A value out of range is not clamped here, though: 63.5 is refused, where
    // SetAttenuation would send 63. Refused rows therefore expect the query alone.
    RunSetters({
        {"read back and sent again", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "12.5"}}},
        {"read back in exponent form", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "+1.25E+01"}}},
        {"read back off the step is rounded", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "12.3"}}},
        {"the minimum is within the limits", reset, {"POW:ATT?", "POW:ATT 0"}, {{"POW:ATT?", "0"}}},
        {"the maximum is within the limits", reset, {"POW:ATT?", "POW:ATT 63"}, {{"POW:ATT?", "63"}}},
        {"an empty read-back sets nothing", ResetRefused(noNumber), {"POW:ATT?"}, {{"POW:ATT?", ""}}},
        {"a non-numeric read-back sets nothing", ResetRefused(noNumber), {"POW:ATT?"}, {{"POW:ATT?", "ERROR"}}},
        {"a silent unit is left alone", ResetRefused(noWholeAnswer), {"POW:ATT?"},
         {{"POW:ATT?", Answer::Silence()}}},
        {"\"1\" of \"12.5\", then a time-out, sets nothing", ResetRefused(noWholeAnswer), {"POW:ATT?"},
         {{"POW:ATT?", Answer::Text("12.5").CutAfter(1)}}},
        {"a read that fails sets nothing", ResetRefused(noWholeAnswer), {"POW:ATT?"},
         {{"POW:ATT?", Answer::IoError()}}},
        {"a read-back over the range sets nothing", ResetRefused(outside), {"POW:ATT?"}, {{"POW:ATT?", "70"}}},
        {"just over the range", ResetRefused(outside), {"POW:ATT?"}, {{"POW:ATT?", "63.5"}}},
        {"below the range", ResetRefused(outside), {"POW:ATT?"}, {{"POW:ATT?", "-0.5"}}},
        {"the smallest int", ResetRefused(outside), {"POW:ATT?"}, {{"POW:ATT?", "-2147483648"}}},
        {"the not-a-number code", ResetRefused(outside), {"POW:ATT?"}, {{"POW:ATT?", "9.91E+37"}}},
        {"NaN text", ResetRefused("read back"), {"POW:ATT?"}, {{"POW:ATT?", "NAN"}}},
        {"a number beyond a double", ResetRefused("read back"), {"POW:ATT?"}, {{"POW:ATT?", "1e999"}}},
    });
}

// The getter falls back to 0 when it gets no usable number, so 0 can mean a failed read as well as
// no attenuation. Reset cannot go by this result alone and has to tell the two apart.
TEST_F(Dat64Test, AttenuationIsReadFromTheUnit)
{
    auto attenuation = [](Dat64& d) { return d.Attenuation(); };
    // Text behind the number is ignored, so "7.5 dB" gives 7.5. The cut answer must not pass as 1,
    // although "1" is a valid number by itself.
    RunGetters({
        {"plain", {{"POW:ATT?", "12.5"}}, attenuation, {"POW:ATT?"}, 12.5},
        {"exponent form", {{"POW:ATT?", "+6.30000E+01"}}, attenuation, {"POW:ATT?"}, 63.0},
        {"a unit after the number", {{"POW:ATT?", "7.5 dB"}}, attenuation, {"POW:ATT?"}, 7.5},
        {"no number gives 0", {{"POW:ATT?", "ERROR"}}, attenuation, {"POW:ATT?"}, 0.0},
        {"an empty answer gives 0", {{"POW:ATT?", ""}}, attenuation, {"POW:ATT?"}, 0.0},
        NotWholeRow<Dat64>("\"1\" of \"12.5\", then a time-out, gives 0", "POW:ATT?",
                           Visa::Answer::Text("12.5").CutAfter(1), attenuation, 0.0),
        NotWholeRow<Dat64>("a read that fails gives 0", "POW:ATT?", Visa::Answer::IoError(), attenuation, 0.0),
    });
}

// The empty lists of answers and of sent lines show that all of these come from the driver,
// without asking the unit.
TEST_F(Dat64Test, OneChannelAndFixedLimits)
{
    RunGetters({
        {"channel count", {}, [](Dat64& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](Dat64& d) {
             // The selection is ignored, and the channel read next is still 0.
             d.SetChannel(5);
             return d.Channel();
         }, {}, 0},
        {"maximum", {}, [](Dat64& d) { return d.MaximumAttenuation(); }, {}, 63.0},
        {"minimum", {}, [](Dat64& d) { return d.MinimumAttenuation(); }, {}, 0.0},
    });
}

// On a closed session setters and Reset do nothing and the read gives its fallback 0. The limits
// are constants and stay available.
TEST_F(Dat64Test, ClosedUnitIsSentNothing)
{
    RunClosed({
        {"set attenuation", [](Dat64& d) { d.SetAttenuation(10.0f); }},
        {"attenuation", [](Dat64& d) { return d.Attenuation(); }, 0.0},
        {"reset", [](Dat64& d) { d.Reset(); }},
        {"limits need no unit", [](Dat64& d) { return d.MaximumAttenuation(); }, 63.0},
    });
}

} // namespace
