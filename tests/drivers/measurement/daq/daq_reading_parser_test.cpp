// The read-out parser: readings with their units, absolute or relative time
// and channel numbers; answers cut short, empty or padded with zeros.
#include "drivers/measurement/daq/DaqReadingParser.h"
#include "tests/drivers/measurement/daq/DaqTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;
using DaqTest::UtcSeconds;

// Feeds read-out answers to DaqReadingParser and checks the readings that come back. Format picks
// which tags follow a value, and so how many comma-separated fields make one reading. The tests
// share a fixture that fixes the local zone, because absolute times in an answer are local
// calendar times while the stamps are seconds since 1970. Some expected stamps come from
// UtcSeconds, others from LocalCalendarToTime or the PC clock.
DaqReadingFormat Format(bool time, bool absolute, bool channel)
{
    DaqReadingFormat format;
    format.timeStampOn = time;
    format.absoluteTime = absolute;
    format.channelTagOn = channel;
    return format;
}

class DaqReadingParserTest : public ::testing::Test {
protected:
    // A fixture object is built for each test, so the zone is set before the test body runs and
    // put back after it. Without it the expected stamps would depend on the machine's own zone.
    DaqTest::ScopedTimeZone zone_{DaqTest::kCentralEurope};
};

// One reading as the unit writes it with every tag on, and what it reads as.
struct Written {
    std::string value; // the value field, unit included
    // Holds its own commas, so in the answer it counts as six fields, not one.
    std::string time; // six calendar fields
    std::string channel;
    double expectedValue;
    std::string expectedUnit;
    // Whole seconds: the fraction of the written time is dropped, not rounded, so 59.999 gives
    // second 59. Summer time is UTC+2, so 12:05 local is 10:05 UTC, and midnight on 1 September is
    // 22:00 UTC on 31 August.
    std::int64_t expectedTime;
    int expectedChannel;
};

TEST_F(DaqReadingParserTest, MultiChannelMultiScanReadOutWithTimeAndChannels)
{
    // Three scans of a thermocouple, a DC voltage with limits (its second
    // reading beyond the upper one) and a four-wire resistance that is open
    // (the unit's overload value); the scans cross a minute and the
    // month is 08.
    const std::vector<Written> scans = {
        {"+2.34500000E+01 C", "2019,08,15,12,05,52.125", "101", 23.45, "C", UtcSeconds(2019, 8, 15, 10, 5, 52), 101},
        {"-3.50000000E-01 VDC", "2019,08,15,12,05,52.163", "102", -0.35, "VDC", UtcSeconds(2019, 8, 15, 10, 5, 52),
         102},
        {"+9.90000000E+37 OHM", "2019,08,15,12,05,52.201", "103", 9.9e37, "OHM", UtcSeconds(2019, 8, 15, 10, 5, 52),
         103},
        {"+2.34600000E+01 C", "2019,08,15,12,06,02.125", "101", 23.46, "C", UtcSeconds(2019, 8, 15, 10, 6, 2), 101},
        {"+1.25000000E+01 VDC", "2019,08,15,12,06,02.163", "102", 12.5, "VDC", UtcSeconds(2019, 8, 15, 10, 6, 2),
         102},
        {"+1.00020000E+03 OHM", "2019,08,15,12,06,02.201", "103", 1000.2, "OHM", UtcSeconds(2019, 8, 15, 10, 6, 2),
         103},
        {"+2.34700000E+01 C", "2019,09,01,00,00,00.000", "101", 23.47, "C", UtcSeconds(2019, 8, 31, 22, 0, 0), 101},
        {"+0.00000000E+00 VDC", "2019,09,01,00,00,00.038", "102", 0.0, "VDC", UtcSeconds(2019, 8, 31, 22, 0, 0),
         102},
        {"-1.00000000E-03 OHM", "2019,09,01,00,00,59.999", "103", -0.001, "OHM", UtcSeconds(2019, 8, 31, 22, 0, 59),
         103},
    };
    std::string answer;
    // The comma goes before each reading but the first, so the answer has no trailing one.
    for (const Written& w : scans)
        answer += (answer.empty() ? "" : ",") + w.value + "," + w.time + "," + w.channel;

    DaqReadingParser parser(Format(true, true, true));
    // One value, six calendar fields and one channel. The unit shares the value's field and adds
    // nothing.
    EXPECT_EQ(8, parser.FieldsPerReading());
    std::vector<std::size_t> indexes;
    std::vector<DaqReading> readings;
    // This overload hands over the readings one at a time. The index counts through the whole
    // answer and does not start again with each scan.
    parser.Parse(answer, [&](std::size_t index, DaqReading&& r) {
        indexes.push_back(index);
        readings.push_back(std::move(r));
    });
    // Fatal on purpose: the loop below indexes readings and indexes by the positions of scans.
    ASSERT_EQ(scans.size(), readings.size());
    for (std::size_t i = 0; i < scans.size(); ++i) {
        SCOPED_TRACE(scans[i].value + " " + scans[i].time);
        EXPECT_EQ(i, indexes[i]);
        // Exact comparison of doubles: the parser must reach the same double as the compiler does
        // for the literal.
        EXPECT_EQ(scans[i].expectedValue, readings[i].value);
        EXPECT_EQ(scans[i].expectedUnit, readings[i].unit);
        // The months 08 and 09 must be read as decimal. Read with a leading zero meaning octal, as
        // the channel number is in the next test, they would not come out as 8 and 9.
        EXPECT_EQ(scans[i].expectedTime, readings[i].timeStamp);
        EXPECT_EQ(scans[i].expectedChannel, readings[i].channel);
        // The relative time stays 0 when the answer carries absolute times; those go to timeStamp.
        EXPECT_EQ(0.0, readings[i].time);
    }
}

// Has no time stamp, since without absolute time that comes from the clock and cannot be written
// in a table.
struct Expected {
    double value;
    std::string unit;
    double time;
    int channel;
};

struct AnswerRow {
    const char* name;
    DaqReadingFormat format;
    std::string answer;
    std::vector<Expected> readings;
};

// A reading counts once all its fields are there. With every tag on that takes eight, so a value
// with three calendar fields gives nothing, and seven fields without the channel give nothing
// either. Empty fields do not count, which is why \",,,\" holds no reading. Channel 0101 is octal,
// 64 + 1 = 65. The NUL row passes its length, 6, because a string built from the bare literal
// would end at the NUL.
TEST_F(DaqReadingParserTest, AnswersOfEveryShape)
{
    const DaqReadingFormat bare = Format(false, false, false);
    const DaqReadingFormat relative = Format(true, false, false);
    const DaqReadingFormat channels = Format(false, false, true);
    const DaqReadingFormat everything = Format(true, true, true);
    const std::vector<AnswerRow> rows = {
        {"values only", bare, "+1.25000000E+00,-3.50000000E-01,+2.00000000E+00,+4.00000000E+00",
         {{1.25, "", 0, 0}, {-0.35, "", 0, 0}, {2.0, "", 0, 0}, {4.0, "", 0, 0}}},
        {"empty", bare, "", {}},
        {"commas only", everything, ",,,", {}},
        {"empty fields are skipped", bare, ",1,,2,", {{1, "", 0, 0}, {2, "", 0, 0}}},
        {"relative time", relative, "+1.00000000E+00,+000000000.017", {{1.0, "", 0.017, 0}}},
        {"leading zeros everywhere", relative, "+0012.5,0000003.25,-0001.5,+000.000",
         {{12.5, "", 3.25, 0}, {-1.5, "", 0.0, 0}}},
        {"a unit without the unit flag", bare, "+2.34500000E+01 C,5", {{23.45, "C", 0, 0}, {5, "", 0, 0}}},
        {"the unit is the last word, trimmed", bare, "+1.0E+00 ohm OHM\r", {{1.0, "OHM", 0, 0}}},
        {"channel tags", channels, "+1.0E+00,101,+2.0E+00,102", {{1, "", 0, 101}, {2, "", 0, 102}}},
        {"a channel with a leading zero reads as octal, as StringToInt does", channels, "+1.0E+00,0101",
         {{1, "", 0, 65}}},
        {"unparsable numbers read as 0", channels, "OVLD,abc", {{0, "", 0, 0}}},
        {"a NUL ends the answer", bare, std::string("1,2\0,3", 6), {{1, "", 0, 0}, {2, "", 0, 0}}},
        {"a channel field missing: the reading is dropped, the one before kept", channels, "+1.0E+00,101,+2.0E+00",
         {{1, "", 0, 101}}},
        {"a relative time missing", relative, "+1.0E+00,0.5,+2.0E+00", {{1, "", 0.5, 0}}},
        {"absolute time cut after three fields", everything, "+1.0E+00,2019,03,07", {}},
        {"absolute time cut in the second reading", everything,
         "+1.0E+00 C,2019,03,07,09,05,04.250,101,+2.0E+00 C,2019,03,07,09,05", {{1, "C", 0, 101}}},
        {"the channel of an absolute reading missing", everything, "+1.0E+00 C,2019,03,07,09,05,04.250", {}},
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        DaqReadingParser parser(row.format);
        const std::vector<DaqReading> readings = parser.Parse(row.answer);
        // A wrong count ends the whole test, so the rows after it are not checked in that run.
        ASSERT_EQ(row.readings.size(), readings.size());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row.readings[i].value, readings[i].value);
            EXPECT_EQ(row.readings[i].unit, readings[i].unit);
            EXPECT_EQ(row.readings[i].time, readings[i].time);
            EXPECT_EQ(row.readings[i].channel, readings[i].channel);
        }
    }
}

TEST_F(DaqReadingParserTest, WithoutAbsoluteTimeTheStampIsThePcClock)
{
    // Taken before and after parsing, so the stamp must lie between the two. Both bounds are
    // inclusive, as all three usually fall in the same second.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    DaqReadingParser parser(Format(true, false, false));
    const std::vector<DaqReading> readings = parser.Parse("+1.0E+00,+000000000.017,+2.0E+00,+000000001.017");
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_EQ(2u, readings.size());
    for (const DaqReading& reading : readings) {
        EXPECT_LE(before, reading.timeStamp);
        EXPECT_GE(after, reading.timeStamp);
    }
}

// Readings of one minute share one conversion of it; each must still come
// out as the library converts it alone, also where the zone changes offset.
TEST_F(DaqReadingParserTest, AbsoluteTimesAgreeWithOneConversionEach)
{
    // On 31 March the clock goes from 01:59:59 to 03:00:00 in one second. The times 03:00:00 and
    // 03:00:01 share a minute, as do the two at 03:00 on 27 October. The last two also share one,
    // with seconds of 60 and 75 that run past its end, and they lie earlier than the times before
    // them.
    const std::vector<CalendarTime> times = {
        {2019, 3, 31, 1, 59, 59}, {2019, 3, 31, 3, 0, 0},   {2019, 3, 31, 3, 0, 1},  {2019, 10, 27, 1, 59, 59},
        {2019, 10, 27, 3, 0, 0},  {2019, 10, 27, 3, 0, 30}, {2019, 12, 31, 23, 59, 59}, {2020, 1, 1, 0, 0, 0},
        {2020, 2, 29, 12, 30, 7}, {2019, 1, 1, 0, 0, 60},   {2019, 1, 1, 0, 0, 75},
    };
    std::string answer;
    // Fields are written without leading zeros. The \".5\" must be dropped from the stamp, and the
    // comma after the last reading must not start another.
    for (const CalendarTime& t : times)
        answer += "1," + std::to_string(t.year) + "," + std::to_string(t.month) + "," + std::to_string(t.day) + "," +
                  std::to_string(t.hour) + "," + std::to_string(t.minute) + "," + std::to_string(t.second) + ".5,";
    DaqReadingParser parser(Format(true, true, false));
    const std::vector<DaqReading> readings = parser.Parse(answer);
    ASSERT_EQ(times.size(), readings.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LocalCalendarToTime(times[i]), readings[i].timeStamp);
    }
}

} // namespace
