// Number parsing and formatting.
#include "foundation/text/NumberConvert.h"
#include "tests/support/FloatValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace Tolvex;
using std::string;

// ---- Integer parsers: one row per (parser, text) ---------------------------

struct IntParseCase {
    // Chooses the branch in RunIntParser, which lets functions with different result types share
    // one table.
    const char* parser;
    string text;
    std::int64_t expected;  // compared after conversion to the parser's type
    bool expectedOk;
};

// Every integer flag form, widened to compare in one table.
std::int64_t RunIntParser(const string& parser, const string& text, bool& ok)
{
    // Unsigned 32-bit results fit into the wider signed type, so 4294967295 stays positive in the
    // comparison.
    if (parser == "ParseHexUInt")
        return ParseHexUInt(text, ok);
    // Large unsigned 64-bit values turn negative in this cast: sixteen F digits become -1, and the
    // table expects them in that form.
    if (parser == "ParseHexUInt64")
        return static_cast<std::int64_t>(ParseHexUInt64(text, ok));
    if (parser == "ParseOctInt")
        return ParseOctInt(text, ok);
    if (parser == "ParseOctUInt64")
        return static_cast<std::int64_t>(ParseOctUInt64(text, ok));
    if (parser == "ParseDecInt")
        return ParseDecInt(text, ok);
    if (parser == "ParseDecUInt")
        return ParseDecUInt(text, ok);
    if (parser == "ParseDecUInt64")
        return static_cast<std::int64_t>(ParseDecUInt64(text, ok));
    if (parser == "ParseDecInt64")
        return ParseDecInt64(text, ok);
    // The parsers without a base in their name choose it from the start of the text: "0x" means
    // hexadecimal, another leading 0 octal, anything else decimal. So "031" is 3 * 8 + 1 = 25. A
    // leading space hides the prefix, and " 0x1F" is read as decimal, where reading stops at the x
    // and leaves 0.
    if (parser == "ParseInt")
        return ParseInt(text, ok);
    if (parser == "ParseUInt64")
        return static_cast<std::int64_t>(ParseUInt64(text, ok));
    if (parser == "ParseInt64")
        return ParseInt64(text, ok);
    // A misspelt name in the table fails here; without this, a row that expects 0 would pass
    // unnoticed.
    ADD_FAILURE() << "unknown parser " << parser;
    return 0;
}

class NumberConvertParseTest : public ::testing::TestWithParam<IntParseCase> {};

TEST_P(NumberConvertParseTest, ValueAndFlag)
{
    const IntParseCase& c = GetParam();
    // Starts true because the parsers only clear the flag. A caller can thus run several of them
    // on one flag and look at it once at the end.
    bool ok = true;
    const std::int64_t value = RunIntParser(c.parser, c.text, ok);
    EXPECT_EQ(ok, c.expectedOk) << c.parser << "(\"" << c.text << "\")";
    // The value is compared only after success; the 0 in failing rows just fills the field.
    if (c.expectedOk) {
        EXPECT_EQ(value, c.expected) << c.parser << "(\"" << c.text << "\")";
    }
}

TEST_P(NumberConvertParseTest, FlagIsNeverSetToTrue)
{
    const IntParseCase& c = GetParam();
    // Starts false and has to stay false even for good text, or a later success would hide an
    // earlier failure.
    bool ok = false;
    RunIntParser(c.parser, c.text, ok);
    EXPECT_FALSE(ok);
}

const std::int64_t kUInt32Max = 4294967295LL;

// Reading stops at the first character that does not fit, which is no failure as long as something
// was read: "12abc" gives 12, but "8" fails as octal. Values out of range fail too. The
// hexadecimal form of ParseInt covers all 32 bits, so "0xFFFFFFFF" gives -1, while the decimal
// "2147483648" is one too large. Empty text gives 0 and counts as success.
INSTANTIATE_TEST_SUITE_P(
    NumberConvert, NumberConvertParseTest,
    ::testing::Values(
        IntParseCase{"ParseInt", "0x1F", 31, true},
        IntParseCase{"ParseInt", "0X1F", 31, true},
        IntParseCase{"ParseInt", "031", 25, true},
        IntParseCase{"ParseInt", "25", 25, true},
        IntParseCase{"ParseInt", "010", 8, true},
        IntParseCase{"ParseInt", "0", 0, true},
        IntParseCase{"ParseInt", "0xFFFFFFFF", -1, true},
        IntParseCase{"ParseInt", "09", 0, true},  // octal reading stops at 9
        IntParseCase{"ParseInt", "   12", 12, true},
        IntParseCase{"ParseInt", " 0x1F", 0, true},  // decimal, stops at x
        IntParseCase{"ParseInt", "0x", 0, false},    // nothing left after the prefix
        IntParseCase{"ParseInt", "abc", 0, false},
        IntParseCase{"ParseInt", "", 0, true},
        IntParseCase{"ParseInt", "12abc", 12, true},
        IntParseCase{"ParseInt", "10.5", 10, true},
        IntParseCase{"ParseInt", "-42", -42, true},
        IntParseCase{"ParseInt", "+7", 7, true},
        IntParseCase{"ParseInt", "2147483648", 0, false},
        IntParseCase{"ParseHexUInt", "Zx12", 18, true},  // first two characters dropped
        IntParseCase{"ParseHexUInt", "ff", 255, true},
        IntParseCase{"ParseHexUInt", "0x0x10", 16, true},  // the stream accepts a second 0x
        IntParseCase{"ParseHexUInt", "FFFFFFFF", kUInt32Max, true},
        IntParseCase{"ParseHexUInt", "100000000", 0, false},
        IntParseCase{"ParseHexUInt", "0X", 0, false},
        IntParseCase{"ParseHexUInt64", "0xFFFFFFFFFFFFFFFF", -1, true},
        IntParseCase{"ParseHexUInt64", "0x123456789", 0x123456789LL, true},
        IntParseCase{"ParseOctInt", "777", 511, true},
        IntParseCase{"ParseOctInt", "8", 0, false},
        IntParseCase{"ParseOctUInt64", "0777", 511, true},
        IntParseCase{"ParseDecInt", "2147483647", 2147483647LL, true},
        IntParseCase{"ParseDecInt", "2147483648", 0, false},
        IntParseCase{"ParseDecInt", "-2147483648", -2147483648LL, true},
        IntParseCase{"ParseDecUInt", "4294967295", kUInt32Max, true},
        IntParseCase{"ParseDecUInt", "4294967296", 0, false},
        IntParseCase{"ParseDecUInt64", "18446744073709551615", -1, true},
        IntParseCase{"ParseDecUInt64", "18446744073709551616", 0, false},
        IntParseCase{"ParseDecInt64", "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), true},
        IntParseCase{"ParseDecInt64", "9223372036854775808", 0, false},
        IntParseCase{"ParseUInt64", "010", 8, true},
        IntParseCase{"ParseUInt64", "0x10", 16, true},
        IntParseCase{"ParseUInt64", "10", 10, true},
        IntParseCase{"ParseInt64", "0xFFFFFFFFFFFFFFFF", -1, true},
        IntParseCase{"ParseInt64", "01777777777777777777777", -1, true},
        IntParseCase{"ParseInt64", "-5", -5, true}),
    [](const ::testing::TestParamInfo<IntParseCase>& info) {
        // The index keeps the names apart, since a parser has many rows and test names must be
        // unique within the suite.
        return string(info.param.parser) + "_" + std::to_string(info.index);
    });

TEST(NumberConvertFlags, EmptyTextLeavesFlagUntouched)
{
    // Kept out of the table above: an empty text does not clear a false flag either.
    bool ok = false;
    // Empty text yields 0 without touching the flag, so a false one stays false.
    EXPECT_EQ(ParseDouble("", ok), 0.0);
    EXPECT_FALSE(ok);
}

// ---- Default forms ---------------------------------------------------------

TEST(NumberConvertDefaults, ReturnDefaultOnFailureAndZeroForEmptyText)
{
    // The default -7 can't be mistaken for a parsed value in these calls. It comes back only when
    // parsing fails, so the result tells which way was taken.
    EXPECT_EQ(StringToInt("0x1F", -7), 31);
    EXPECT_EQ(StringToInt("010", -7), 8);
    // The leading 0 selects octal and is itself read; the 9 ends the number. That is a success
    // with 0, so the default is not used.
    EXPECT_EQ(StringToInt("09", -7), 0);
    EXPECT_EQ(StringToInt(" 0x1F", -7), 0);
    EXPECT_EQ(StringToInt("0x", -7), -7);
    EXPECT_EQ(StringToInt("abc", -7), -7);
    // Empty text gives 0 and not the default, unlike text without a number such as "abc".
    EXPECT_EQ(StringToInt("", -7), 0);
    // One more than the largest 32-bit value, so the default is returned instead of a wrapped 0.
    EXPECT_EQ(DecToUInt("4294967296", 99u), 99u);
    EXPECT_EQ(DecToUInt("12", 99u), 12u);
    EXPECT_EQ(DecToInt("x", 5), 5);
    EXPECT_EQ(HexToUInt("0x1f", 1u), 31u);
    EXPECT_EQ(HexToUInt("", 1u), 0u);
    EXPECT_EQ(HexToUInt64("g", 3u), 3u);
    EXPECT_EQ(OctToInt("17", 0), 15);
    EXPECT_EQ(OctToUInt64("9", 4u), 4u);
    EXPECT_EQ(DecToUInt64("123", 0u), 123u);
    EXPECT_EQ(StringToInt64("0xFFFFFFFFFFFFFFFF", 0), -1);
    EXPECT_EQ(StringToUInt64("010", 0u), 8u);
    // A unit after the number is ignored, but a unit alone, as in "V" below, is a failure.
    EXPECT_EQ(StringToDouble("1.5V", -1.0), 1.5);
    EXPECT_EQ(StringToDouble("1e3", -1.0), 1000.0);
    EXPECT_EQ(StringToDouble("V", -1.0), -1.0);
    EXPECT_EQ(StringToDouble("", -1.0), 0.0);
    EXPECT_EQ(StringToDouble("  -2.25e-1x", -1.0), -0.225);
    // Too large for a double: this counts as a failure and gives the default, not infinity.
    EXPECT_EQ(StringToDouble("1e999", -1.0), -1.0);
    EXPECT_EQ(StringToFloat("0.5", -1.0f), 0.5f);
    EXPECT_EQ(StringToFloat("1e999", -1.0f), -1.0f);
    EXPECT_EQ(StringToFloat("x", -1.0f), -1.0f);
}

// ---- Integer formatting ----------------------------------------------------

struct FormatCase {
    // Holding the whole call lets functions with different arguments share one table, and it runs
    // inside the test and not while the table is built.
    std::function<string()> run;
    string expected;
};

class NumberConvertFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberConvertFormatTest, Writes)
{
    EXPECT_EQ(GetParam().run(), GetParam().expected);
}

// Negative numbers show their two's complement bits in bases 16 and 8, but a sign in base 10; base
// 2 falls back to decimal. Durations are days, then hours, minutes and seconds: 93784 seconds are
// 86400 + 7200 + 180 + 4 and give "001 02:03:04". Days take at least three digits and may take
// more. SiToScientific rewrites text that ends in a prefix letter, with 0 if no number stands
// before it, and returns other text unchanged.
INSTANTIATE_TEST_SUITE_P(
    NumberConvert, NumberConvertFormatTest,
    ::testing::Values(
        FormatCase{[] { return IntToString(255, 16, true); }, "0xff"},
        FormatCase{[] { return IntToString(255, 16, false); }, "ff"},
        FormatCase{[] { return IntToString(8, 8, true); }, "010"},
        FormatCase{[] { return IntToString(-1, 16, false); }, "ffffffff"},
        FormatCase{[] { return IntToString(-1, 8, false); }, "37777777777"},
        FormatCase{[] { return IntToString(-1, 10, true); }, "-1"},
        FormatCase{[] { return IntToString(255, 2, true); }, "255"},
        FormatCase{[] { return IntToString(1234567, 10, false); }, "1234567"},  // no grouping
        FormatCase{[] { return UIntToString(4294967295u, 10, false); }, "4294967295"},
        FormatCase{[] { return UIntToString(4294967295u, 16, true); }, "0xffffffff"},
        FormatCase{[] { return UInt64ToString(0x123456789ABCULL, 16, true); }, "0x123456789abc"},
        FormatCase{[] { return Int64ToString(-1, 16, false); }, "ffffffffffffffff"},
        FormatCase{[] { return Int64ToString(-5, 10, false); }, "-5"},
        FormatCase{[] { return DoubleToString(3.14159, 2, true); }, "3.14"},
        FormatCase{[] { return DoubleToString(3.14159, 2, false); }, "3.14e+00"},
        FormatCase{[] { return DoubleToString(1234567.5, 1, true); }, "1234567.5"},
        FormatCase{[] { return FloatToString(0.5f, 3, true); }, "0.500"},
        FormatCase{[] { return FormatDuration(0); }, "000 00:00:00"},
        FormatCase{[] { return FormatDuration(86400 + 2 * 3600 + 3 * 60 + 4); }, "001 02:03:04"},
        FormatCase{[] { return FormatDuration(86399); }, "000 23:59:59"},
        FormatCase{[] { return FormatDuration(8640000); }, "100 00:00:00"},
        FormatCase{[] { return FormatDuration(86400ULL * 1000); }, "1000 00:00:00"},
        FormatCase{[] { return SiToScientific("1.5k", 3); }, "1.500e+03"},
        FormatCase{[] { return SiToScientific("2u", 1); }, "2.0e-06"},
        FormatCase{[] { return SiToScientific("3h", 0); }, "3e+02"},
        FormatCase{[] { return SiToScientific("xk", 1); }, "0.0e+00"},
        FormatCase{[] { return SiToScientific("100", 3); }, "100"},
        FormatCase{[] { return SiToScientific("5 V", 3); }, "5 V"},
        FormatCase{[] { return SiToScientific("", 3); }, ""}));

// ---- ParseSi ---------------------------------------------------------------

struct SiCase {
    string text;
    double expected;
};

class NumberConvertParseSiTest : public ::testing::TestWithParam<SiCase> {};

TEST_P(NumberConvertParseSiTest, Reads)
{
    // Scaling by the prefix may round the last bits, so nearly equal doubles are accepted.
    EXPECT_DOUBLE_EQ(ParseSi(GetParam().text), GetParam().expected) << GetParam().text;
}

// The first letter after the number counts as a prefix if it is one, otherwise the factor is 1: "3
// V" is 3, but "7 amps" is 7e-18. Case matters, as with Y and y. Micro is the two-byte UTF-8 sign;
// a plain u does not scale here, so "10 uA" is 10. The literal with that sign is split before the
// A, which would otherwise be read as part of the hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(NumberConvert, NumberConvertParseSiTest,
                         ::testing::Values(SiCase{"5 ms", 0.005},
                                           SiCase{"2.5 MHz", 2500000.0},
                                           SiCase{"3 V", 3.0},
                                           SiCase{"7 amps", 7e-18},  // the a of amps is atto
                                           SiCase{"10 \xC2\xB5" "A", 10e-6},
                                           SiCase{"10 uA", 10.0},
                                           SiCase{"1.234 k", 1234.0},
                                           SiCase{"1Y", 1e24},
                                           SiCase{"4y", 4e-24},
                                           SiCase{"-2G", -2e9},
                                           SiCase{"V", 0.0},
                                           SiCase{"", 0.0}));

// ---- FormatEngineering -----------------------------------------------------

struct EngineeringCase {
    double value;
    // Digits in total, before and after the point; the count of decimals follows from it.
    int digits;
    // Writes the power of ten as e3 instead of the letter k.
    bool exponentMode;
    string unit;
    // Goes before the prefix letter and unit, or between exponent and unit. It is left out when
    // nothing would follow it: 5 without a unit gives "5.000".
    string separator;
    string expected;
};

class NumberConvertEngineeringTest : public ::testing::TestWithParam<EngineeringCase> {};

TEST_P(NumberConvertEngineeringTest, Writes)
{
    const EngineeringCase& c = GetParam();
    EXPECT_EQ(FormatEngineering(c.value, c.digits, c.exponentMode, c.unit, c.separator), c.expected)
        << c.value << " digits " << c.digits << (c.exponentMode ? " exponent" : " prefix");
}

using TestSupport::kNaN;
const double kInf = std::numeric_limits<double>::infinity();

// The exponent is a multiple of three, and the digits before the point use up part of the total:
// 0.5 becomes 500 with 4 - 3 = 1 decimal, "500.0 mV". The prefix is chosen before rounding, so
// 999.96 gives "1000.0" and not "1.000 k". Beyond the letters Y and y the exponent form is used in
// both modes. NaN and infinity lose sign and unit. In the last row 1 - 3 = -2 decimals.
INSTANTIATE_TEST_SUITE_P(
    NumberConvert, NumberConvertEngineeringTest,
    ::testing::Values(
        EngineeringCase{1234, 4, false, "V", " ", "1.234 kV"},
        EngineeringCase{1234, 4, true, "V", " ", "1.234e3 V"},
        EngineeringCase{0.5, 4, false, "V", " ", "500.0 mV"},
        EngineeringCase{5, 4, false, "V", " ", "5.000 V"},
        EngineeringCase{0, 4, false, "V", " ", "0.000 V"},
        EngineeringCase{-0.000012, 4, false, "V", " ", "-12.00 \xC2\xB5V"},
        EngineeringCase{1e30, 4, false, "V", " ", "1.000e30 V"},
        EngineeringCase{1e30, 4, true, "V", " ", "1.000e30 V"},
        EngineeringCase{1e-30, 4, false, "V", " ", "1.000e-30 V"},
        EngineeringCase{999.96, 4, false, "V", " ", "1000.0 V"},
        EngineeringCase{1234, 4, false, "", " ", "1.234 k"},
        EngineeringCase{5, 4, false, "", " ", "5.000"},
        EngineeringCase{5, 4, true, "", " ", "5.000e0"},
        EngineeringCase{kNaN, 4, false, "V", " ", "NaN"},
        EngineeringCase{kInf, 4, false, "V", " ", "INFINITE"},
        EngineeringCase{-kInf, 4, true, "V", " ", "INFINITE"},
        // Decimals for exact powers of ten: 3/2/1 with 4 digits.
        EngineeringCase{1, 4, false, "", " ", "1.000"},
        EngineeringCase{10, 4, false, "", " ", "10.00"},
        EngineeringCase{100, 4, false, "", " ", "100.0"},
        // With 8 or 9 digits an exact 1 keeps one decimal more (the 2^-51 is lost).
        EngineeringCase{1234.5, 8, true, "", " ", "1.2345000e3"},
        EngineeringCase{0.5, 8, true, "", " ", "500.00000e-3"},
        EngineeringCase{1000, 8, true, "", " ", "1.00000000e3"},
        EngineeringCase{1234567890, 9, false, "Hz", " ", "1.23456789 GHz"},
        EngineeringCase{1e9, 9, false, "Hz", " ", "1.000000000 GHz"},
        EngineeringCase{1e24, 4, false, "", "", "1.000Y"},
        EngineeringCase{1e-24, 4, false, "s", "_", "1.000_ys"},
        EngineeringCase{2e-21, 4, true, "s", "_", "2.000e-21_s"},
        EngineeringCase{1234, 4, false, "V", "", "1.234kV"},
        // A negative decimal count leaves the stream's 6 decimals.
        EngineeringCase{123.0, 1, false, "", " ", "123.000000"}),
    [](const ::testing::TestParamInfo<EngineeringCase>& info) { return "Case" + std::to_string(info.index); });

TEST(NumberConvertEngineering, SubnormalsAndExtremesGiveExponentForm)
{
    // d = 0 only for an exact 0; tiny magnitudes keep their mantissa.
    EXPECT_EQ(FormatEngineering(DBL_MIN, 4, false, "", " "), "22.25e-309");
    // The exponent -324 is a multiple of three already, so the mantissa stays 4.941. The smallest
    // normal value above has -308 and moves down to -309, which gives 22.25.
    EXPECT_EQ(FormatEngineering(std::numeric_limits<double>::denorm_min(), 4, false, "", " "), "4.941e-324");
    // No prefix letter reaches this far. The exponent 308 drops to 306, and 1.798 becomes 179.8.
    EXPECT_EQ(FormatEngineering(DBL_MAX, 4, false, "V", " "), "179.8e306 V");
}

// ---- StepEngineering -------------------------------------------------------

struct StepCase {
    string text;
    int digits;
    // Up means towards larger values and not larger magnitudes: -1.234 k goes up to -1.233 k.
    bool up;
    string expected;
};

class NumberConvertStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(NumberConvertStepTest, Steps)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(StepEngineering(c.text, c.digits, false, c.up), c.expected) << c.text << (c.up ? " up" : " down");
}

// A step changes the last digit shown: 1.234 k moves by 0.001 k and 500.0 m by 0.1 m. The prefix
// is chosen anew afterwards, so 999.9 + 0.1 becomes "1.000 k", and 1.000 k less 1 becomes "999.0".
// Zero has no magnitude to take a step from and starts with 1 m. The text "100" moves by 1 and
// keeps its three digits although 2 are asked for.
INSTANTIATE_TEST_SUITE_P(NumberConvert, NumberConvertStepTest,
                         ::testing::Values(StepCase{"1.234 k", 4, true, "1.235 k"},
                                           StepCase{"500.0 m", 4, false, "499.9 m"},
                                           StepCase{"999.9", 4, true, "1.000 k"},
                                           StepCase{"-1.234 k", 4, true, "-1.233 k"},
                                           StepCase{"1.000 k", 4, false, "999.0"},
                                           StepCase{"0", 4, true, "1.000 m"},
                                           StepCase{"100", 2, true, "101"}));

TEST(NumberConvertEngineering, StepsNonFiniteTextsAsTextWithoutANumber)
{
    // strtod reads these as infinities or NaN, whose digit count is no integer.
    for (const char* text : {"1e999", "-1e999", "nan", "-nan", "inf", "INFINITY", "1e300 Y"}) {
        // In the last text the number itself is finite, but 1e300 times the 1e24 of Y exceeds the
        // range of a double and becomes infinite.
        for (bool up : {true, false}) {
            for (bool exponentMode : {false, true}) {
                // Taken from a text without a number, so the loop tests that both are treated
                // alike in every mode and direction; the two fixed checks after it pin down what
                // that treatment is.
                const string expected = StepEngineering("abc", 4, exponentMode, up);
                EXPECT_EQ(StepEngineering(text, 4, exponentMode, up), expected)
                    << text << (up ? " up" : " down") << (exponentMode ? " exponent" : "");
            }
        }
    }
    EXPECT_EQ(StepEngineering("abc", 4, false, true), "1.000 m");
    EXPECT_EQ(StepEngineering("abc", 4, false, false), "-1.000 m");
}

TEST(NumberConvertEngineering, StepInExponentMode)
{
    // The input may carry a prefix letter even though the output is written with an exponent.
    EXPECT_EQ(StepEngineering("1.234 k", 4, true, true), "1.235e3");
}

// ---- Gcd / Lcm -------------------------------------------------------------

struct GcdCase {
    int a;
    int b;
    int gcd;
    int lcm;
};

class NumberConvertGcdTest : public ::testing::TestWithParam<GcdCase> {};

TEST_P(NumberConvertGcdTest, IntAndUnsignedForms)
{
    const GcdCase& c = GetParam();
    EXPECT_EQ(Gcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
    EXPECT_EQ(Lcm(c.a, c.b), c.lcm) << c.a << ", " << c.b;
    // The rows hold no negative numbers, so the conversion keeps the values and the unsigned
    // overloads must give the same results.
    const auto ua = static_cast<unsigned int>(c.a);
    const auto ub = static_cast<unsigned int>(c.b);
    EXPECT_EQ(Gcd(ua, ub), static_cast<unsigned int>(c.gcd));
    EXPECT_EQ(Lcm(ua, ub), static_cast<unsigned int>(c.lcm));
}

// For 12 and 18 the greatest common divisor is 6, and 12 * 18 / 6 = 36. With one zero the divisor
// is the other number and the multiple is 0. With two zeros both are 0, a case where dividing by
// the divisor would mean dividing by zero.
INSTANTIATE_TEST_SUITE_P(NumberConvert, NumberConvertGcdTest,
                         ::testing::Values(GcdCase{12, 18, 6, 36},
                                           GcdCase{17, 5, 1, 85},
                                           GcdCase{0, 8, 8, 0},
                                           GcdCase{8, 0, 8, 0},
                                           GcdCase{0, 0, 0, 0},
                                           GcdCase{4, 6, 2, 12},
                                           GcdCase{64, 48, 16, 192},
                                           GcdCase{7, 7, 7, 7},
                                           GcdCase{1, 1000000, 1, 1000000}));

TEST(NumberConvertGcd, NegativeArgumentsEndAndLcmWraps)
{
    // The sign of an argument does not reach the result: -12 and 18 still give 6.
    EXPECT_EQ(Gcd(1, -1), 1);
    EXPECT_EQ(Gcd(-12, 18), 6);
    EXPECT_EQ(Gcd(-8, 0), 8);
    Gcd(std::numeric_limits<int>::min(), 0);  // must end; the result is free
    // The magnitude of the smallest int is 2147483648, one more than an int can hold, so no
    // particular result is asked for. Neither call may loop for ever or crash.
    Gcd(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
    // The product is 4295032832, which is 65536 more than 2^32, so 65536 remains. The expected
    // value is multiplied as unsigned because overflow of a signed int is undefined.
    EXPECT_EQ(Lcm(65536, 65537), static_cast<int>(65536u * 65537u));
    EXPECT_EQ(Lcm(65536u, 65537u), 65536u * 65537u);
}

// ---- Locale independence ---------------------------------------------------

TEST(NumberConvertLocale, ConversionsIgnoreTheProcessLocale)
{
    // The test main's QCoreApplication already set the locale from the
    // environment; try a comma-decimal locale as well when one is installed.
    const string previous = std::setlocale(LC_ALL, nullptr);
    // The empty name selects the locale from the environment.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8", ""}) {
        // Null means that the locale is not installed; the current one then stays in force and the
        // round is skipped.
        if (!std::setlocale(LC_ALL, name))
            continue;
        // Under a comma locale a careless reader would stop at the point and give 2000 instead of
        // 2500. The formatting checks would likewise show a comma or grouped digits.
        EXPECT_DOUBLE_EQ(ParseSi("2.5 k"), 2500.0) << name;
        EXPECT_EQ(StringToDouble("1.5", 0), 1.5) << name;
        EXPECT_EQ(FormatEngineering(1234.5, 5, false, "V", " "), "1.2345 kV") << name;
        EXPECT_EQ(DoubleToString(1234.5, 1, true), "1234.5") << name;
        EXPECT_EQ(IntToString(1234567, 10, false), "1234567") << name;
    }
    // The locale belongs to the whole process and must be put back for other tests. Its name was
    // copied into a string, because later setlocale calls may overwrite the returned buffer. The
    // checks above are EXPECTs, so a failure still reaches this line.
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
