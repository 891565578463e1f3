// The pure texts of the data-acquisition mainframe: channel and scan lists,
// zero stripping, numbers on the wire, calendar fields and the conversions of
// local time, the field numbers and the scan-time estimate.
#include "drivers/measurement/daq/DaqText.h"
#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringList.h"
#include "tests/drivers/measurement/daq/DaqTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;
using DaqTest::UtcSeconds;

// ParseInstrumentTime takes fields out of the list it is given, so the rows keep their texts in a
// plain vector and a new StringList is built from it for every call.
StringList FieldsOf(const std::vector<std::string>& texts)
{
    StringList fields;
    for (const std::string& text : texts)
        fields.Add(text);
    return fields;
}

TEST(DaqText, ChannelListAndNumbers)
{
    EXPECT_EQ("(@101)", ChannelListText(101));
    EXPECT_EQ("(@304)", ChannelListText(304));

    // The value is a double, so a float constant is widened first: 0.1f becomes about
    // 0.10000000149, and it takes the cut to six significant digits to get "0.1" back.
    struct Row {
        double value;
        const char* text;
    };
    // Six significant digits decide both rounding and form. 100000 has six digits and stays plain;
    // 1e6 needs seven and turns to an exponent; 1234567 is rounded to 1.23457e+06, so its last
    // digits do not reach the wire.
    const std::vector<Row> rows = {
        {0.1f, "0.1"}, {1.0, "1"}, {2.5f, "2.5"}, {-0.35, "-0.35"}, {100000.0, "100000"},
        {1e6, "1e+06"}, {0.0001, "0.0001"}, {1234567.0, "1.23457e+06"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.text, CommandNumber(row.value));
    }
    EXPECT_STREQ("ON", OnOff(true));
    EXPECT_STREQ("OFF", OnOff(false));
}

TEST(DaqText, StripLeadingZeros)
{
    struct Row {
        const char* text;
        const char* stripped;
    };
    // Zeros and plus signs go from the front in any mix, as "0+0+7" becoming "7" shows. The first
    // other character ends the stripping, so "-012" and " 012" stay as they are. An all-zero text
    // becomes empty, and a caller has to read that as 0.
    const std::vector<Row> rows = {
        {"+0012", "12"}, {"000", ""}, {"", ""}, {"08", "8"}, {"+000000000.017", ".017"}, {"-012", "-012"},
        {"+1.25000000E+00", "1.25000000E+00"}, {"0+0+7", "7"}, {"100", "100"}, {" 012", " 012"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Both argument types are called on the same text, so that a std::string and a
        // std::string_view cannot come to differ.
        EXPECT_EQ(row.stripped, StripLeadingZeros(std::string(row.text)));
        EXPECT_EQ(row.stripped, StripLeadingZeros(std::string_view(row.text)));
    }
}

TEST(DaqText, ScanListJoinsRunsOfChannels)
{
    struct Row {
        const char* name;
        std::vector<int> channels;
        const char* command;
    };
    // A run is written first:last, with one exception: two neighbours that end the list are joined
    // by a comma. So 105,106 followed by 110 gives "105:106", while 101,102 with nothing after
    // gives "101,102". A run ends where the next number is not one higher, so 122 and 201 fall
    // into separate items.
    const std::vector<Row> rows = {
        {"empty", {}, "ROUTe:SCAN (@)"},
        {"one", {101}, "ROUTe:SCAN (@101)"},
        {"a final pair is two items", {101, 102}, "ROUTe:SCAN (@101,102)"},
        {"runs and a single", {101, 102, 103, 105, 106, 110}, "ROUTe:SCAN (@101:103,105:106,110)"},
        {"single then a final pair", {101, 103, 104}, "ROUTe:SCAN (@101,103,104)"},
        {"a pair inside the walk keeps its colon", {101, 102, 201}, "ROUTe:SCAN (@101:102,201)"},
        {"a final run of three", {201, 202, 203}, "ROUTe:SCAN (@201:203)"},
        {"singles", {101, 110, 201, 301}, "ROUTe:SCAN (@101,110,201,301)"},
        {"across slots", {120, 121, 122, 201, 202, 203, 204, 301}, "ROUTe:SCAN (@120:122,201:204,301)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.command, ScanListCommand(row.channels));
    }
}

// The conversions of local time run in a zone with daylight-saving time.
class DaqLocalTime : public ::testing::Test {
protected:
    // Held as a fixture member, so that the zone is in force before a test body starts and stays
    // so until it ends. The rows count on UTC+1 in winter and UTC+2 in summer.
    DaqTest::ScopedTimeZone zone_{DaqTest::kCentralEurope};
};

TEST_F(DaqLocalTime, InstrumentTimeFromSixFields)
{
    struct Row {
        const char* name;
        std::vector<std::string> fields;
        std::int64_t expected;
        std::size_t left; // fields left in the list afterwards
    };
    // The expected times are UTC: 09:05:04 in March is 08:05:04, one hour back, and noon in August
    // is 10:00:00, two hours back. Noon on 30 and 31 March 2019 lies on either side of the change
    // and differs by 23 hours, not 24. Fractions are cut, not rounded: "09.999" is second 9.
    const std::vector<Row> rows = {
        {"winter, fraction dropped", {"2019", "03", "07", "09", "05", "04.250"}, UtcSeconds(2019, 3, 7, 8, 5, 4), 0},
        {"summer, month 08", {"2019", "08", "15", "12", "00", "00.000"}, UtcSeconds(2019, 8, 15, 10, 0, 0), 0},
        {"month 09, leading zeros everywhere", {"2021", "09", "09", "08", "09", "09.999"},
         UtcSeconds(2021, 9, 9, 6, 9, 9), 0},
        {"signs as the unit may send them", {"+2019", "+03", "+07", "+09", "+05", "+04.250"},
         UtcSeconds(2019, 3, 7, 8, 5, 4), 0},
        {"the day before the change to summer time", {"2019", "03", "30", "12", "00", "00"},
         UtcSeconds(2019, 3, 30, 11, 0, 0), 0},
        {"the day after it", {"2019", "03", "31", "12", "00", "00"}, UtcSeconds(2019, 3, 31, 10, 0, 0), 0},
        {"only six taken", {"2019", "03", "07", "09", "05", "04", "+1.0E+00"}, UtcSeconds(2019, 3, 7, 8, 5, 4), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringList fields = FieldsOf(row.fields);
        // Starts as the opposite of what is expected, so the check below fails if the call leaves
        // the flag untouched.
        bool complete = false;
        EXPECT_EQ(row.expected, ParseInstrumentTime(fields, &complete));
        EXPECT_TRUE(complete);
        // Shows that the six fields were removed and a seventh, the reading that may follow a
        // time, was left for the caller.
        EXPECT_EQ(row.left, fields.Count());
    }
}

TEST_F(DaqLocalTime, FewerThanSixFieldsAreNotTaken)
{
    // Five fields are one too few. The result is 0, the flag turns false and the list keeps its
    // five fields, so a short answer is not half consumed.
    StringList fields = FieldsOf({"2019", "03", "07", "09", "05"});
    bool complete = true;
    EXPECT_EQ(0, ParseInstrumentTime(fields, &complete));
    EXPECT_FALSE(complete);
    EXPECT_EQ(5u, fields.Count());

    StringList none;
    // The flag may be left out; an empty list still gives 0.
    EXPECT_EQ(0, ParseInstrumentTime(none));
}

TEST_F(DaqLocalTime, CalendarOfATimeAndBack)
{
    struct Row {
        std::int64_t time;
        CalendarTime local;
    };
    // In the last row one second before midnight UTC is already 00:59:59 on 1 January in the zone,
    // so year, month, day and hour all change together. None of the times falls in the hour that
    // autumn repeats, where the way back would be ambiguous.
    const std::vector<Row> rows = {
        {UtcSeconds(2019, 3, 7, 8, 5, 4), {2019, 3, 7, 9, 5, 4}},
        {UtcSeconds(2019, 8, 15, 10, 0, 0), {2019, 8, 15, 12, 0, 0}},
        {UtcSeconds(2020, 12, 31, 23, 59, 59), {2021, 1, 1, 0, 59, 59}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        const CalendarTime local = TimeToLocalCalendar(row.time);
        EXPECT_EQ(row.local.year, local.year);
        EXPECT_EQ(row.local.month, local.month);
        EXPECT_EQ(row.local.day, local.day);
        EXPECT_EQ(row.local.hour, local.hour);
        EXPECT_EQ(row.local.minute, local.minute);
        EXPECT_EQ(row.local.second, local.second);
        EXPECT_EQ(row.time, LocalCalendarToTime(local));
    }
}

// Years and months at the ends of an int, as a garbled clock field gives
// them: worked out in 64 bits, a month carrying whole years. A date whose
// year from 1900 an int cannot hold is no time: 0, with held false. In UTC,
// so that the expectation needs no daylight-saving rule for such years.
TEST(DaqText, DatesAtTheEndsOfAnInt)
{
    // A POSIX zone with offset 0: local time equals UTC, and UtcSeconds can state the expected
    // values directly.
    DaqTest::ScopedTimeZone utc("UTC0");
    const std::string minYear = std::to_string(INT_MIN);
    const std::string maxYear = std::to_string(INT_MAX);
    struct Row {
        const char* name;
        std::vector<std::string> fields;
        bool held;
        std::int64_t expected;
    };
    // The lower limit is on year minus 1900: INT_MIN + 1900 just fits and INT_MIN + 1899 is one
    // too low. Months count from 0 for the carry: INT_MIN - 1 is -178956971 years and 3 months,
    // which is April; INT_MAX - 1 is 178956970 years and 6 months, which is July. Month 0 is
    // December of the year before.
    const std::vector<Row> rows = {
        {"the smallest int year", {minYear, "03", "07", "09", "05", "04"}, false, 0},
        {"a year 1899 above the smallest", {std::to_string(INT_MIN + 1899), "03", "07", "09", "05", "04"}, false, 0},
        {"a year 1900 above the smallest is the first held", {std::to_string(INT_MIN + 1900), "03", "07", "09", "05", "04"},
         true, UtcSeconds(INT_MIN + 1900, 3, 7, 9, 5, 4)},
        {"month 0 carries that year below an int", {std::to_string(INT_MIN + 1900), "0", "07", "09", "05", "04"}, false,
         0},
        {"the largest int year", {maxYear, "12", "31", "23", "59", "59"}, true, UtcSeconds(INT_MAX, 12, 31, 23, 59, 59)},
        {"the smallest int month carries back whole years", {"2019", minYear, "07", "09", "05", "04"}, true,
         UtcSeconds(2019 - 178956971, 4, 7, 9, 5, 4)},
        {"the largest int month carries on whole years", {"2019", maxYear, "07", "09", "05", "04"}, true,
         UtcSeconds(2019 + 178956970, 7, 7, 9, 5, 4)},
        {"the largest month carries the largest year beyond an int", {maxYear, maxYear, "07", "09", "05", "04"}, false,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringList fields = FieldsOf(row.fields);
        bool complete = false;
        // Set to the opposite of the expectation, so a call that never writes it fails the row.
        bool held = !row.held;
        EXPECT_EQ(row.expected, ParseInstrumentTime(fields, &complete, &held));
        // The two flags are independent: a date that cannot be held still counts as complete, and
        // its six fields are taken from the list all the same.
        EXPECT_TRUE(complete);
        EXPECT_EQ(row.held, held);
        EXPECT_EQ(0u, fields.Count());
    }

    // And back: a time whose year an int cannot hold has no calendar.
    const std::int64_t lastOfTheLargestYear = UtcSeconds(INT_MAX, 12, 31, 23, 59, 59);
    struct Back {
        std::int64_t time;
        bool held;
        int year;
    };
    // One second past the largest year is already out of range. The calendar handed back then has
    // the year 1970, which is also a real year, so held is what tells the two apart.
    for (const Back& back : {Back{lastOfTheLargestYear, true, INT_MAX}, Back{lastOfTheLargestYear + 1, false, 1970},
                             Back{INT64_MAX, false, 1970}, Back{INT64_MIN, false, 1970}}) {
        SCOPED_TRACE(back.time);
        bool held = !back.held;
        EXPECT_EQ(back.year, TimeToLocalCalendar(back.time, &held).year);
        EXPECT_EQ(back.held, held);
    }
}

TEST(DaqText, SecondsBeyondAnIntAreHeldAtItsRange)
{
    // Converting a double beyond the range of int is undefined in C++, so the value has to be
    // limited before the cast. In range the fraction is cut: 59.99 gives 59, never a 60th second.
    EXPECT_EQ(INT_MAX, InstrumentCalendar("2019", "1", "1", "0", "0", "1e300").second);
    EXPECT_EQ(INT_MIN, InstrumentCalendar("2019", "1", "1", "0", "0", "-1e300").second);
    EXPECT_EQ(59, InstrumentCalendar("2019", "1", "1", "0", "0", "59.99").second);
}

// The field numbers give exactly what the stream extraction of
// StringToDouble and StringToInt gives, on the forms the unit sends and on
// awkward ones that take the stream's own path.
TEST(DaqText, FieldNumbersAgreeWithStreamExtraction)
{
    const std::vector<std::string> doubles = {
        "", "1.25000000E+00", "-3.50000000E-01", "+2.00000000E+00", "2.345E+01", ".017", "-.5", "+.5", "5.",
        "1e5", "1E-05", "9.9E+37", "-9.9E+37", "1e", "1e+", "e5", ".", "-", "+", "+-1", "1.5.3", "1.5abc",
        " 1.5", "\t-2", "inf", "nan", "0x1p3", "1e999", "-1e999", "1e-400", "4.9e-324", "123456789012345678901234567890",
        "0.1000000000000000055511151231257827", "12 C", "1,5", "0", "-0", "00012.5",
    };
    for (const std::string& text : doubles) {
        SCOPED_TRACE("double \"" + text + "\"");
        const double expected = StringToDouble(text, 0.0);
        const double got = FieldToDouble(text);
        // Compared exactly, not within a tolerance. A NaN is unequal to itself, so the "nan" row
        // passes just when neither function returns one.
        EXPECT_EQ(expected, got);
        // 0.0 and -0.0 compare equal, so the sign is checked on its own; "-0" is the row that
        // needs it.
        EXPECT_EQ(std::signbit(expected), std::signbit(got));
    }
    // The values stand on both sides of the limits of int, and "08" and "0x1F" would show a change
    // of number base. The expectation is whatever StringToInt returns, so no result is written
    // down here.
    const std::vector<std::string> ints = {
        "", "101", "+101", "-7", "0101", "08", "0x1F", "10.5", "2147483647", "2147483648", "-2147483648",
        "-2147483649", " 12", "12 ", "+", "-", "+-1", "abc", "99999999999",
    };
    for (const std::string& text : ints) {
        SCOPED_TRACE("int \"" + text + "\"");
        EXPECT_EQ(StringToInt(text, 0), FieldToInt(text));
    }
}

TEST(DaqText, EstimatedScanTime)
{
    struct Row {
        const char* name;
        std::vector<float> delays;
        int count;
        int timer;
        float expected;
    };
    // The estimate is the sum of the delays plus (count - 1) * timer: ten scans five seconds apart
    // add 9 * 5 = 45. Count 0 stands for endless and must not add -1 * 5. 99999 * 100000 is
    // 9999900000, too large for an int product. The float sums are written out in the same order,
    // as the comparison is exact.
    const std::vector<Row> rows = {
        {"three default delays", {0.1f, 0.1f, 0.1f}, 1, 0, 0.1f + 0.1f + 0.1f},
        {"ten scans five seconds apart", {0.1f, 0.1f, 0.1f}, 10, 5, 0.1f + 0.1f + 0.1f + 45.0f},
        {"an endless series adds no negative term", {0.1f, 0.1f, 0.1f}, 0, 5, 0.1f + 0.1f + 0.1f},
        {"no channels", {}, 3, 2, 4.0f},
        {"a product beyond an int", {}, 100000, 100000, static_cast<float>(99999LL * 100000LL)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, EstimateScanTime(row.delays, row.count, row.timer));
    }
}

} // namespace
