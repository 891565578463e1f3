/*
 * Turns text into numbers and back without depending on the process locale. Integer parsing runs
 * from the functions that pick a base by prefix, through the parsers of one base, down to a single
 * stream extraction; the forms with a default wrap the flag forms through WithDefault. The
 * engineering functions build on each other: a step reads its text with ParseSi, changes the value
 * and writes it with FormatEngineering. The only shared state is constant tables and a C locale
 * object that is created once.
 */
#include "foundation/text/NumberConvert.h"

#include "foundation/text/StringUtils.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ios>
#include <locale>
#include <sstream>

#include <locale.h>

namespace Tolvex {

namespace {

using BaseManipulator = std::ios_base& (*)(std::ios_base&);

// Formatted extraction under the classic locale. An empty text fails here,
// as "0x" does once the hex forms have dropped its prefix.
template <typename T>
T ExtractRaw(const std::string& text, BaseManipulator base, bool& ok)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // The floating-point parsers pass null, since a number base applies to integers only.
    if (base)
        in >> base;
    T value{};
    in >> value;
    // On overflow the stream stores the nearest limit and fails, so "3000000000" read as a 32-bit
    // signed integer returns 2147483647 with ok false. Callers of the flag form must check ok
    // before they use the value.
    if (in.fail())  // fail() covers badbit too
        ok = false;
    return value;
}

// The common rules of every flag form: an empty text is 0 and a success.
template <typename T>
T Extract(const std::string& text, BaseManipulator base, bool& ok)
{
    // The test has to come before the extraction, because a stream with nothing to read sets its
    // fail bit.
    return text.empty() ? T{} : ExtractRaw<T>(text, base, ok);
}

template <typename T, typename Parser>
T WithDefault(const std::string& text, T defaultValue, Parser parse)
{
    // The parsers only ever lower the flag, so it must start as true. Whatever value a failed
    // parse returned, such as a limit after an overflow, is dropped for the default.
    bool ok = true;
    const T value = parse(text, ok);
    return ok ? value : defaultValue;
}

// Both hex forms drop "?x" whatever the first character is; the stream still
// accepts a "0x"/"0X" of its own after the sign.
std::string DropHexPrefix(const std::string& text)
{
    // "0x1F" becomes "1F". "0X1F" and "-0x1F" pass through unchanged, and the stream reads their
    // prefix itself.
    return text.size() > 1 && text[1] == 'x' ? text.substr(2) : text;
}

enum class Radix { Hex, Oct, Dec };

// Looks at the first two characters only and skips neither blanks nor a sign. A lone "0" counts as
// octal, which still reads as 0, and an empty text goes to the decimal parsers, which return 0 as
// a success.
Radix RadixByPrefix(const std::string& text)
{
    if (text.empty() || text[0] != '0')
        return Radix::Dec;
    if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X'))
        return Radix::Hex;
    return Radix::Oct;
}

// The stream writes negative values in base 8 and 16 as unsigned ones of the same width, so -1 as
// a 32-bit value gives "ffffffff". The prefix is written by hand and therefore appears for zero as
// well: "0x0" and "00".
template <typename T>
std::string FormatInteger(T value, int base, bool prefix)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (base == 16) {
        out << std::hex;
        if (prefix)
            out << "0x";
    } else if (base == 8) {
        out << std::oct;
        if (prefix)
            out << "0";
    }
    out << value;
    return out.str();
}

// strtod must not follow the process locale (Qt sets it from the environment),
// so it runs under a C locale object created once and never changed.
locale_t ClassicCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The prefix is a string and not a single character because the micro sign takes two bytes in
// UTF-8.
struct SiPrefix {
    const char* text;
    int exponent;
};

// Table order matters: the first prefix the rest of the text begins with wins.
const SiPrefix kParsePrefixes[] = {
    {"m", -3},  {"\xC2\xB5", -6}, {"n", -9}, {"p", -12}, {"f", -15}, {"a", -18},
    {"z", -21}, {"y", -24},       {"k", 3},  {"M", 6},   {"G", 9},   {"T", 12},
    {"P", 15},  {"E", 18},        {"Z", 21}, {"Y", 24},
};

// The letter at index i belongs to the exponent at index i below, so both must change together:
// 'M' is at index 6, and so is its exponent 6. This set is wider than kParsePrefixes: it also has
// h, d, c and the plain letter u.
const char kScientificLetters[] = "YZEPTGMkhdcmunpfazy";
const int kScientificExponents[] = {24, 21, 18, 15, 12, 9, 6, 3, 2, -1, -2, -3, -6, -9, -12, -15, -18, -21, -24};

// Indexed by d + 8 for the engineering exponent d in -8..8.
const char* const kEngineeringPrefixes[] = {"y", "z", "a", "f", "p", "n", "\xC2\xB5", "m", "",
                                            "k", "M", "G", "T", "P", "E", "Z", "Y"};
// Uses the same index d + 8 as the prefixes above, so the two tables must keep the same length and
// order: d = 1 picks entry 9, "k" or "e3".
const char* const kEngineeringExponents[] = {"e-24", "e-21", "e-18", "e-15", "e-12", "e-9",
                                             "e-6",  "e-3",  "e0",   "e3",   "e6",   "e9",
                                             "e12",  "e15",  "e18",  "e21",  "e24"};

} // namespace

std::uint32_t ParseHexUInt(const std::string& text, bool& ok)
{
    // Tested before the prefix is dropped, so that "" succeeds with 0 while "0x", which is empty
    // only afterwards, fails in ExtractRaw.
    if (text.empty())
        return 0;
    return ExtractRaw<std::uint32_t>(DropHexPrefix(text), std::hex, ok);
}
std::uint32_t HexToUInt(const std::string& text, std::uint32_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseHexUInt(t, ok); });
}

std::uint64_t ParseHexUInt64(const std::string& text, bool& ok)
{
    // Same order as in ParseHexUInt: an empty text succeeds, a bare "0x" fails.
    if (text.empty())
        return 0;
    return ExtractRaw<std::uint64_t>(DropHexPrefix(text), std::hex, ok);
}
std::uint64_t HexToUInt64(const std::string& text, std::uint64_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseHexUInt64(t, ok); });
}

std::int32_t ParseOctInt(const std::string& text, bool& ok) { return Extract<std::int32_t>(text, std::oct, ok); }
std::int32_t OctToInt(const std::string& text, std::int32_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseOctInt(t, ok); });
}

std::uint64_t ParseOctUInt64(const std::string& text, bool& ok)
{
    return Extract<std::uint64_t>(text, std::oct, ok);
}
std::uint64_t OctToUInt64(const std::string& text, std::uint64_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseOctUInt64(t, ok); });
}

// The base is fixed, so a leading zero means nothing here: "010" gives 10, where ParseInt gives 8.
std::int32_t ParseDecInt(const std::string& text, bool& ok) { return Extract<std::int32_t>(text, std::dec, ok); }
std::int32_t DecToInt(const std::string& text, std::int32_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseDecInt(t, ok); });
}

std::uint32_t ParseDecUInt(const std::string& text, bool& ok) { return Extract<std::uint32_t>(text, std::dec, ok); }
std::uint32_t DecToUInt(const std::string& text, std::uint32_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseDecUInt(t, ok); });
}

std::uint64_t ParseDecUInt64(const std::string& text, bool& ok)
{
    return Extract<std::uint64_t>(text, std::dec, ok);
}
std::uint64_t DecToUInt64(const std::string& text, std::uint64_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseDecUInt64(t, ok); });
}

std::int64_t ParseDecInt64(const std::string& text, bool& ok) { return Extract<std::int64_t>(text, std::dec, ok); }

std::int32_t ParseInt(const std::string& text, bool& ok)
{
    switch (RadixByPrefix(text)) {
    case Radix::Hex:
        // Read as unsigned so that all 32 bits can be given: "0xFFFFFFFF" yields -1 instead of
        // failing as too large for a signed value. A ninth significant digit still fails.
        return static_cast<std::int32_t>(ParseHexUInt(text, ok));
    case Radix::Oct:
        return ParseOctInt(text, ok);
    case Radix::Dec:
        break;
    }
    return ParseDecInt(text, ok);
}
std::int32_t StringToInt(const std::string& text, std::int32_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseInt(t, ok); });
}

std::uint64_t ParseUInt64(const std::string& text, bool& ok)
{
    switch (RadixByPrefix(text)) {
    case Radix::Hex:
        return ParseHexUInt64(text, ok);
    case Radix::Oct:
        return ParseOctUInt64(text, ok);
    case Radix::Dec:
        break;
    }
    return ParseDecUInt64(text, ok);
}
std::uint64_t StringToUInt64(const std::string& text, std::uint64_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseUInt64(t, ok); });
}

std::int64_t ParseInt64(const std::string& text, bool& ok)
{
    switch (RadixByPrefix(text)) {
    case Radix::Hex:
        return static_cast<std::int64_t>(ParseHexUInt64(text, ok));
    case Radix::Oct:
        // Octal is read as unsigned here too, so values from 2^63 up come out negative. ParseInt
        // differs: its octal branch is signed and fails beyond the 32-bit range.
        return static_cast<std::int64_t>(ParseOctUInt64(text, ok));
    case Radix::Dec:
        break;
    }
    return ParseDecInt64(text, ok);
}
std::int64_t StringToInt64(const std::string& text, std::int64_t defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseInt64(t, ok); });
}

float ParseFloat(const std::string& text, bool& ok) { return Extract<float>(text, nullptr, ok); }
float StringToFloat(const std::string& text, float defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseFloat(t, ok); });
}

double ParseDouble(const std::string& text, bool& ok) { return Extract<double>(text, nullptr, ok); }
double StringToDouble(const std::string& text, double defaultValue)
{
    return WithDefault(text, defaultValue, [](const std::string& t, bool& ok) { return ParseDouble(t, ok); });
}

std::string IntToString(std::int32_t value, int base, bool prefix) { return FormatInteger(value, base, prefix); }
std::string UIntToString(std::uint32_t value, int base, bool prefix) { return FormatInteger(value, base, prefix); }
std::string UInt64ToString(std::uint64_t value, int base, bool prefix) { return FormatInteger(value, base, prefix); }
std::string Int64ToString(std::int64_t value, int base, bool prefix) { return FormatInteger(value, base, prefix); }

std::string DoubleToString(double value, int precision, bool fixed)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << (fixed ? std::fixed : std::scientific) << std::setprecision(precision) << value;
    return out.str();
}

std::string FloatToString(float value, int precision, bool fixed)
{
    // Widening to double is exact, so enough digits show the value the float really holds: 0.1f
    // with precision 10 in fixed notation prints 0.1000000015.
    return DoubleToString(static_cast<double>(value), precision, fixed);
}

std::string FormatDuration(std::uint64_t seconds)
{
    const std::uint64_t days = seconds / 86400;
    const std::uint64_t rest = seconds % 86400;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // The fill character persists but a width applies to the next item only, hence the repeated
    // setw. For 93784 seconds, days is 1 and rest is 7384, which gives "001 02:03:04".
    out << std::setfill('0') << std::setw(3) << days << ' ' << std::setw(2) << rest / 3600 << ':'
        << std::setw(2) << rest % 3600 / 60 << ':' << std::setw(2) << rest % 60;
    return out.str();
}

double ParseSi(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod leaves end at the first character it did not use, and the prefix search starts there.
    // For "5 ms" that is index 1, the blank moves it to 2, and "m" matches with exponent -3.
    // Without a number, end equals begin and the result is 0 whatever prefix follows.
    const double number = strtod_l(begin, &end, ClassicCLocale());
    std::size_t position = static_cast<std::size_t>(end - begin);
    while (position < text.size() && IsCWhiteSpace(text[position]))
        ++position;
    int exponent = 0;
    for (const SiPrefix& prefix : kParsePrefixes) {
        // position is at most text.size(), so compare can't throw. At the end of the text it
        // compares an empty piece, which matches no prefix, and the exponent stays 0.
        if (text.compare(position, std::char_traits<char>::length(prefix.text), prefix.text) == 0) {
            exponent = prefix.exponent;
            break;
        }
    }
    return number * std::pow(10.0, exponent);
}

std::string SiToScientific(const std::string& text, unsigned int precision)
{
    if (text.empty())
        return text;
    // Only the last character is looked up, so a text that ends in a digit or in a unit such as "5
    // ms" comes back unchanged.
    const std::size_t letter = std::string(kScientificLetters).find(text.back());
    if (letter == std::string::npos)
        return text;
    bool ok = true;
    double number = ParseDouble(text.substr(0, text.size() - 1), ok);
    // Text before the letter that holds no number counts as 0, and so does one beyond the range of
    // a double, for which the parser would otherwise hand back a limit.
    if (!ok)
        number = 0;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // "2.5M" finds 'M' at index 6 with exponent 6, so with precision 3 it prints "2.500e+06".
    out << std::scientific << std::setprecision(static_cast<int>(precision))
        << number * std::pow(10.0, kScientificExponents[letter]);
    return out.str();
}

std::string FormatEngineering(double value, int digits, bool exponentMode, const std::string& unit,
                              const std::string& separator)
{
    if (std::isnan(value))
        return "NaN";
    if (std::fabs(value) > DBL_MAX)
        return "INFINITE";

    // Rounding down, not towards zero, keeps the mantissa at 1 or more: 0.5 has log10 -0.301, a
    // third of that is -0.1, and d becomes -1, so it is shown as 500 milli. Zero is singled out
    // because its logarithm is minus infinity, which can't be converted to an int.
    const int d = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3));
    std::string suffix;
    // The tables end at d = -8 and 8, so the exponent is spelled out beyond them: 5e27 has d = 9
    // and gets "e27". Setting exponentMode makes the code below put the separator before the unit,
    // as for any other exponent.
    if (d < -8 || d > 8) {
        suffix = "e" + std::to_string(3 * d);
        exponentMode = true;
    } else if (exponentMode) {
        suffix = kEngineeringExponents[d + 8];
    } else if (d != 0) {
        suffix = separator + kEngineeringPrefixes[d + 8];
    }

    double mantissa = value * std::pow(1000.0, -d);
    if (!std::isfinite(mantissa)) {
        // 1000^-d overflows below about 1e-306 (subnormals included): scale in two steps.
        const int half = -d / 2;
        // With d = -103, half is 51 and the remainder 52, so the factors 1e153 and 1e156 each fit
        // a double, whereas 1e309 does not.
        mantissa = value * std::pow(1000.0, half) * std::pow(1000.0, -d - half);
    }

    // The 2^-51 makes an exact power of ten get one decimal less, so that the
    // mantissa shows `digits` significant digits. It is lost in the rounding
    // of the subtraction when the difference is 8 or more (8 or 9 digits for a
    // mantissa of exactly 1): such values keep one more decimal. Literal on purpose.
    int decimals = digits - 1;
    // With 4 digits, a mantissa of 500 gives 4 - 2.699 = 1.301, cut to 1 decimal: "500.0". Zero
    // has no logarithm and keeps digits - 1 decimals.
    if (mantissa != 0)
        decimals = static_cast<int>(digits - std::log10(std::fabs(mantissa)) - 4.440892098500626e-16);
    // Happens when the integer part is well beyond the digits asked for: 1 digit with a mantissa
    // of 500 gives -1.699, cut to -1.
    if (decimals < 0)
        decimals = 6;  // a negative precision means the stream's default

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << mantissa << suffix;
    // A prefix already has the separator in front of it and must touch the unit, as in "kV". Only
    // a bare number or an exponent needs the separator here, and an empty unit leaves no trailing
    // one.
    if (!unit.empty() && (d == 0 || exponentMode))
        out << separator;
    out << unit;
    return out.str();
}

std::string StepEngineering(const std::string& text, int digits, bool exponentMode, bool up)
{
    // A mantissa has up to three integer digits, so with at least 3 digits FormatEngineering does
    // not fall back to its six decimals.
    if (digits < 3)
        digits = 3;
    double value = ParseSi(text);
    // An infinity or NaN ("1e999", "nan") has no last digit to step: it is
    // stepped as text that holds no number, from 0.
    if (!std::isfinite(value))
        value = 0;
    // Counts the digits before the point; it is 0 or negative for values below 1. "500 m" is 0.5
    // with 0 integer digits, so 3 digits step by 0.001 to "501 m". Zero counts as one digit and
    // steps up by 0.01 to "10.0 m".
    const int integerDigits = value == 0 ? 1 : static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const double step = std::pow(10.0, integerDigits - digits);
    // The step comes from the magnitude before the change: "1 k" with 3 digits steps down by 10,
    // to "990".
    return FormatEngineering(up ? value + step : value - step, digits, exponentMode, "", " ");
}

unsigned int Gcd(unsigned int a, unsigned int b)
{
    // Stein's algorithm would never end with a zero argument.
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    unsigned int k = 1;
    // Factors of two shared by both numbers belong to the result and are collected in k. After
    // this loop at least one number is odd, so any further factor of two is not common and can be
    // dropped.
    while (a % 2 == 0 && b % 2 == 0) {
        a /= 2;
        b /= 2;
        k *= 2;
    }
    // The difference of two odd numbers is even, so it is halved at once. b stays above 0, and the
    // loop ends when both are equal and a becomes 0. For 12 and 18, k is 2 and the pair runs (6,
    // 9), (3, 9), (3, 3), (0, 3), which gives 2 * 3 = 6.
    while (a != 0) {
        if (a % 2 == 0)
            a /= 2;
        else if (b % 2 == 0)
            b /= 2;
        else if (a >= b)
            a = (a - b) / 2;
        else
            b = (b - a) / 2;
    }
    return k * b;
}

int Gcd(int a, int b)
{
    // Magnitudes as unsigned: the signed algorithm loops on some negative pairs
    // and |INT_MIN| does not fit an int. Identical to it for a, b >= 0.
    const auto magnitude = [](int v) { return v < 0 ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v); };
    // The unsigned arguments select the other overload, so this is not a recursive call.
    return static_cast<int>(Gcd(magnitude(a), magnitude(b)));
}

unsigned int Lcm(unsigned int a, unsigned int b)
{
    // Also keeps the division below from a zero divisor, since Gcd(0, 0) is 0.
    if (a == 0 || b == 0)
        return 0;
    // Dividing first is exact and keeps the intermediate value small: 100000 and 60000 give 60000
    // * 5 = 300000, while their plain product would exceed 32 bits.
    return b * (a / Gcd(a, b));
}

int Lcm(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    // The divisor is taken from the magnitudes, so the signs of the arguments carry into the
    // result: -4 and 6 give the quotient -2 and the result -12.
    const int quotient = a / Gcd(a, b);
    // Wraps beyond the int range, as the 32-bit product does, without signed overflow.
    return static_cast<int>(static_cast<unsigned int>(b) * static_cast<unsigned int>(quotient));
}

} // namespace Tolvex
