// Amplitudes between volts peak to peak, volts RMS and dBm into a load.
#include "drivers/sources/waveform/AmplitudeValue.h"
#include "tests/support/FloatValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Tolvex::AmplitudeValue;

using TestSupport::kNaN;
using TestSupport::kMinusInfinity;

// Equal to the last few bits; NaN and the infinities only to themselves.
void ExpectSame(double expected, double actual, const char* what)
{
    // NaN compares unequal to everything, itself included, so neither the equality nor the
    // tolerance check below could ever accept it.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual << ", expected NaN";
    } else if (std::isinf(expected)) {
        // Subtracting one infinity from an equal one gives NaN, which no tolerance accepts, so
        // infinities are compared exactly and their sign counts.
        EXPECT_EQ(expected, actual) << what;
    } else {
        // The tolerance is relative above 1 and absolute below it: an expected 89.44 may be off by
        // about 9e-11, an expected 0.007 by 1e-12.
        EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
    }
}

struct AmplitudeCase {
    const char* name;
    double value;
    std::int32_t unit;
    double load;
    double vrms;
    double vpp;
    double dbm;
};

// Each row holds one input and the same level in all three units. Vrms is Vpp / (2 * sqrt(2)), and
// dBm is 10 * log10(Vrms^2 / load / 1 mW). For 1 Vpp into 50 ohm that is 0.35355 Vrms, 0.125 / 50
// = 2.5 mW, hence 3.979 dBm. Zero volts has no finite level in dBm and reads minus infinity; a
// unit outside the three gives NaN in every form.
const std::vector<AmplitudeCase> kCases = {
    {"1 Vpp into 50 ohm", 1.0, Tolvex::Vpp, 50.0, 0.35355339059327373, 1.0, 3.9794000867203754},
    {"0 dBm into 50 ohm", 0.0, Tolvex::Dbm, 50.0, 0.22360679774997896, 0.6324555320336759, 0.0},
    {"10 dBm into 50 ohm", 10.0, Tolvex::Dbm, 50.0, 0.7071067811865476, 2.0, 10.0},
    {"1 Vrms into 50 ohm", 1.0, Tolvex::Vrms, 50.0, 1.0, 2.8284271247461903, 13.010299956639813},
    {"zero volts", 0.0, Tolvex::Vrms, 50.0, 0.0, 0.0, kMinusInfinity},
    {"negative dBm", -30.0, Tolvex::Dbm, 50.0, 0.007071067811865475, 0.02, -30.0},
    {"0 dBm into 600 ohm", 0.0, Tolvex::Dbm, 600.0, 0.7745966692414834, 2.1908902300206647, 0.0},
    {"1 Vrms into 600 ohm", 1.0, Tolvex::Vrms, 600.0, 1.0, 2.8284271247461903, 2.2184874961635637},
    {"0 dBm into 1 Mohm", 0.0, Tolvex::Dbm, 1e6, 31.622776601683793, 89.44271909999159, 0.0},
    {"unknown unit", 1.0, 3, 50.0, kNaN, kNaN, kNaN},
};

void ExpectForms(const AmplitudeValue& amplitude, const AmplitudeCase& c)
{
    ExpectSame(c.vrms, amplitude.Vrms(), "Vrms");
    ExpectSame(c.vpp, amplitude.Vpp(), "Vpp");
    ExpectSame(c.dbm, amplitude.Dbm(), "Dbm");
    EXPECT_EQ(c.load, amplitude.Load());
}

TEST(AmplitudeValueTest, ConstructedInOneUnitReadsInEveryUnit)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectForms(AmplitudeValue(c.value, c.unit, c.load), c);
    }
}

TEST(AmplitudeValueTest, SetInOneUnitReplacesTheValue)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The starting 5 Vrms matches no row, so a setter that left the old value in place would
        // fail the comparison.
        AmplitudeValue amplitude(5.0, Tolvex::Vrms, c.load);
        switch (c.unit) {
        case Tolvex::Vpp:
            amplitude.SetVpp(c.value);
            break;
        case Tolvex::Vrms:
            amplitude.SetVrms(c.value);
            break;
        case Tolvex::Dbm:
            amplitude.SetDbm(c.value);
            break;
        default:
            // Inside the switch this continues the for loop, so the row is skipped before
            // ExpectForms could compare it with the starting value.
            continue; // no setter takes an unknown unit
        }
        ExpectForms(amplitude, c);
    }
}

TEST(AmplitudeValueTest, LoadChangesThePowerNotTheVoltage)
{
    // The stored voltage stays put and only the power follows the load: 1 Vrms gives 20 mW or
    // 13.01 dBm into 50 ohm, but 1.667 mW or 2.218 dBm into 600 ohm.
    AmplitudeValue amplitude(1.0, Tolvex::Vrms, 50.0);
    amplitude.SetLoad(600.0);
    EXPECT_EQ(600.0, amplitude.Load());
    ExpectSame(1.0, amplitude.Vrms(), "Vrms");
    ExpectSame(2.2184874961635637, amplitude.Dbm(), "Dbm");
}

TEST(AmplitudeValueTest, ConversionsUseTheLoadAndLeaveTheValue)
{
    // The stored 0.5 V equals no argument or converted result below, so mixing it up with either
    // would show. The 600 ohm load does the same for a conversion that assumed 50 ohm.
    const AmplitudeValue amplitude(0.5, Tolvex::Vrms, 600.0);
    ExpectSame(0.7071067811865475, amplitude.VppToVrms(2.0), "VppToVrms");
    ExpectSame(2.8284271247461903, amplitude.VrmsToVpp(1.0), "VrmsToVpp");
    ExpectSame(2.2184874961635637, amplitude.VrmsToDbm(1.0), "VrmsToDbm");
    ExpectSame(0.7745966692414834, amplitude.DbmToVrms(0.0), "DbmToVrms");
    ExpectSame(0.5, amplitude.Vrms(), "Vrms after the conversions");
}

} // namespace
