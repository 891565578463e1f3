/*
 * Builds the number and switch texts that the RF and LF drivers append to their commands. The
 * stream-based forms use the classic locale, because a global locale with a decimal comma or digit
 * grouping would corrupt a command. The functions keep no state.
 */
#include "drivers/sources/rf/RfCommandText.h"

#include "foundation/text/NumberConvert.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Tolvex {
namespace RfCommandText {

namespace {

const char kMicroSign[] = "\xC2\xB5";

// Fixed notation with exactly `digits` significant digits (one more where
// rounding carries into a new digit, as 0.9999999999 -> "1.000000000").
std::string FixedSignificant(double value, int digits)
{
    // The decimal exponent of the leading digit: 0.05 gives -2, hence 10 decimals and
    // "0.0500000000". The value must not be 0, whose logarithm has no finite exponent; Engineering
    // checks this first.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits - 1 - exponent) << value;
    return out.str();
}

} // namespace

std::string Number(double value, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(precision) << value;
    return out.str();
}

std::string Frequency(double hertz)
{
    return Number(hertz, 15);
}

std::string Engineering(double value, const std::string& unit)
{
    constexpr int kDigits = 9;
    if (unit == "Hz" && value != 0 && std::fabs(value) < 1)
        return FixedSignificant(value, kDigits) + " " + unit;
    std::string text = FormatEngineering(value, kDigits, false, unit, " ");
    const std::size_t micro = text.find(kMicroSign);
    // Replaces the sign's two UTF-8 bytes with one letter; the -1 leaves out the array's
    // terminating null.
    if (micro != std::string::npos)
        text.replace(micro, sizeof kMicroSign - 1, "u");
    return text;
}

std::string OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

double Clamp(double value, double low, double high)
{
    // Both comparisons are false for NaN, which is why it passes through unchanged.
    if (value > high)
        return high;
    if (value < low)
        return low;
    return value;
}

} // namespace RfCommandText
} // namespace Tolvex
