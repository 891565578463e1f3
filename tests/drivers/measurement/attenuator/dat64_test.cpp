// The step attenuator on a simulated unit: half-decibel rounding and the
// limits on the wire, the read-back, and the reset that never guesses 0 dB.
#include "drivers/measurement/attenuator/Dat64.h"

#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Tolvex::Dat64;
using TestSupport::Scripted;

class Dat64Test : public TestSupport::DriverFixture<Dat64> {};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(Dat64Test, SetAttenuationRoundsToHalfDecibelsAndClamps)
{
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

TEST_F(Dat64Test, ResetSendsTheUnitsOwnAttenuationBackOrNothing)
{
    auto reset = [](Dat64& d) { d.Reset(); };
    RunSetters({
        {"read back and sent again", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "12.5"}}},
        {"read back in exponent form", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "+1.25E+01"}}},
        {"read back off the step is rounded", reset, {"POW:ATT?", "POW:ATT 12.5"}, {{"POW:ATT?", "12.3"}}},
        {"read back over the range is clamped", reset, {"POW:ATT?", "POW:ATT 63"}, {{"POW:ATT?", "70"}}},
        {"an empty read-back sets nothing", reset, {"POW:ATT?"}, {{"POW:ATT?", ""}}},
        {"a non-numeric read-back sets nothing", reset, {"POW:ATT?"}, {{"POW:ATT?", "ERROR"}}},
        {"a silent unit is left alone", reset, {"POW:ATT?"}, {{"POW:ATT?", Visa::Answer::Silence()}}},
    });
}

TEST_F(Dat64Test, AttenuationIsReadFromTheUnit)
{
    auto attenuation = [](Dat64& d) { return d.Attenuation(); };
    RunGetters({
        {"plain", {{"POW:ATT?", "12.5"}}, attenuation, {"POW:ATT?"}, 12.5},
        {"exponent form", {{"POW:ATT?", "+6.30000E+01"}}, attenuation, {"POW:ATT?"}, 63.0},
        {"a unit after the number", {{"POW:ATT?", "7.5 dB"}}, attenuation, {"POW:ATT?"}, 7.5},
        {"no number gives 0", {{"POW:ATT?", "ERROR"}}, attenuation, {"POW:ATT?"}, 0.0},
        {"an empty answer gives 0", {{"POW:ATT?", ""}}, attenuation, {"POW:ATT?"}, 0.0},
    });
}

TEST_F(Dat64Test, OneChannelAndFixedLimits)
{
    RunGetters({
        {"channel count", {}, [](Dat64& d) { return d.ChannelCount(); }, {}, 1},
        {"channel stays 0", {}, [](Dat64& d) {
             d.SetChannel(5);
             return d.Channel();
         }, {}, 0},
        {"maximum", {}, [](Dat64& d) { return d.MaximumAttenuation(); }, {}, 63.0},
        {"minimum", {}, [](Dat64& d) { return d.MinimumAttenuation(); }, {}, 0.0},
    });
}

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
