// The texts the analyser drivers share: six-digit numbers, unit names and
// the trace parser, which must read every piece exactly as StringToDouble
// does while taking the fast road for plain numbers.
#include "drivers/measurement/spectrum/AnalyserText.h"

#include "foundation/text/NumberConvert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Tolvex::AnalyserText;

// One answer text and the values ParseTrace must make of it; the name goes into the failure trace.
// The tests below pin ParseTrace first by whole answers, then piece by piece against
// StringToDouble, and after that the number and unit texts.
struct TraceRow {
    const char* name;
    std::string answer;
    std::vector<double> values;
};

TEST(AnalyserText, ParseTraceSplitsAtEveryDelimiterRun)
{
    // A run of delimiters counts as one, so ",,9.75e-1,," gives a single value and an answer of
    // delimiters alone gives none. A piece that is no number still takes its place as 0, which
    // keeps the later points at their index.
    const std::vector<TraceRow> rows = {
        {"commas, one not a number", "1.5,-2,abc", {1.5, -2, 0}},
        {"comma and blank", "-10.5, -20.25", {-10.5, -20.25}},
        {"empty", "", {}},
        {"delimiters only", " ,\r\n\t:", {}},
        {"every delimiter, in runs", "1\n2\r3\t4:5 6,7,, ,8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"leading and trailing", ",,9.75e-1,,", {0.975}},
        {"a piece that begins with a number", "12abc,-3.5dBm", {12, -3.5}},
        {"exponents and signs", "+1E+02,-2.5e-3,1e0", {100, -0.0025, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.values, ParseTrace(row.answer));
    }
}

// The fast road must not change a single value: each piece against the
// rule itself, bit for bit (NaN never comes out of either).
TEST(AnalyserText, ParseTraceReadsEachPieceAsStringToDoubleDoes)
{
    // No piece holds a delimiter, so each must come back as exactly one value. The list leans on
    // the places where a quick parser goes astray: unfinished exponents, more digits than a double
    // holds, and results that underflow or overflow.
    const std::vector<std::string> pieces = {
        "0", "-0", "+0", "1", "-1", "+1.5", "1.", ".5", "-.5", ".", "-", "+", "e5", "1e", "1e+", "1.5e",
        "1.5E-", "1e5", "1E+05", "-1.23456789012345678e-300", "4.9e-324", "2.2250738585072014e-308",
        "1e-400", "1e308", "1.7976931348623157e308", "1e309", "-1e999", "inf", "-inf", "nan", "0x1A",
        "1x", "12abc", "1.5.5", "1e5e5", "--1", "+-1", "00012.5000", "123456789012345678901234567890",
        "0.1", "0.30000000000000004", "-9.999999999999999e22", "3.14159265358979323846264338327950288",
        "\x01", "1\x7f",
    };
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        const std::vector<double> parsed = ParseTrace(piece);
        // Stops here on a wrong count, because parsed[0] is read below.
        ASSERT_EQ(1u, parsed.size());
        const double expected = Tolvex::StringToDouble(piece, 0.0);
        // Comparing bytes tells -0 from 0, which == would take as equal.
        EXPECT_EQ(0, std::memcmp(&expected, &parsed[0], sizeof expected))
            << "parsed " << parsed[0] << ", the rule gives " << expected;
    }
}

TEST(AnalyserText, NumbersHaveSixSignificantDigits)
{
    // The exponent form begins at 1e6: 100e3 is still written out as "100000", while 1e6 becomes
    // "1e+06".
    const std::vector<std::pair<double, std::string>> rows = {
        {1.5e9, "1.5e+09"}, {1e6, "1e+06"}, {2.412345678e9, "2.41235e+09"}, {100e3, "100000"},
        {30, "30"}, {-10, "-10"}, {0.25, "0.25"}, {0.05, "0.05"}, {0, "0"}};
    for (const auto& row : rows)
        EXPECT_EQ(row.second, Number(row.first)) << row.first;
}

TEST(AnalyserText, UnitsByCodeAndByWholeName)
{
    // Codes run from 0 to 7; one outside that range gives an empty name.
    EXPECT_EQ("DBM", UnitName(0));
    EXPECT_EQ("DM", UnitName(7));
    EXPECT_EQ("", UnitName(8));
    EXPECT_EQ("", UnitName(-1));
    // Case and surrounding white space are ignored, but the name must match whole: "DB" and "DBMW"
    // both give -1 although they resemble "DBM".
    const std::vector<std::pair<std::string, int>> answers = {
        {"DBM", 0}, {"dbmv", 1}, {" DBUV\n", 2}, {"DbUa", 3}, {"V", 4}, {"W", 5}, {"A", 6}, {"DM", 7},
        {"DB", -1}, {"DBMW", -1}, {"", -1}, {"VOLT", -1}};
    for (const auto& row : answers)
        EXPECT_EQ(row.second, UnitCode(row.first)) << row.first;
}

} // namespace
