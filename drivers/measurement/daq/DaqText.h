// The texts of the data-acquisition mainframe: channel lists, the scan list,
// numbers as its commands carry them, the unit's calendar fields, and the
// scan-time estimate. Pure functions; the local-time ones follow the
// process's time zone (TZ).
#pragma once

#include "foundation/text/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvex {

// "(@" + channel + ")".
std::string ChannelListText(int channel);

// Drops leading '0' and '+' characters: "+0012" gives "12", "000" gives "".
// The unit pads its numbers with zeros, which StringToInt would otherwise
// read as octal ("08" would not parse at all).
std::string StripLeadingZeros(const std::string& text);
std::string_view StripLeadingZeros(std::string_view text);

// A number as the commands carry it: the classic-locale stream's default
// notation with six significant digits (0.1f widened prints "0.1").
std::string CommandNumber(double value);
const char* OnOff(bool on);

// "ROUTe:SCAN (@...)" for channels in ascending order. Runs of consecutive
// numbers inside the list become "first:last"; a run still open at the end
// is written as "first:last" only when it spans more than two channels, so a
// final pair is two items ("(@101,102)"), which the unit reads the same way.
std::string ScanListCommand(const std::vector<int>& ascendingChannels);

// Local calendar time as the unit's clock shows it.
struct CalendarTime {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds since 1970 UTC of a local calendar time. Whether daylight-saving
// time was in force is left to the C library (tm_isdst = -1); in the hour
// that repeats in autumn it picks one of the two. A month outside 1..12
// carries into the year, a day, hour, minute or second beyond its range into
// the next field. A time the time type cannot hold (its year beyond an int,
// as a garbled field gives) is 0, with *held false.
std::int64_t LocalCalendarToTime(const CalendarTime& local, bool* held = nullptr);
// The local calendar time of seconds since 1970 UTC. A time whose year an
// int cannot hold gives 1 January 1970, 00:00:00, with *held false.
CalendarTime TimeToLocalCalendar(std::int64_t time, bool* held = nullptr);

// Takes six fields from the front of the list (year, month, day, hour,
// minute, seconds with a fraction, which is dropped) and converts them as
// local time. The year is read as it is, the others after StripLeadingZeros.
// With fewer than six fields in the list it takes none and gives 0, with
// *complete false. Six fields of a time the time type cannot hold are taken
// and give 0, with *held false.
std::int64_t ParseInstrumentTime(StringList& fields, bool* complete = nullptr, bool* held = nullptr);

// The same six fields already taken; the conversions ParseInstrumentTime
// applies to each.
CalendarTime InstrumentCalendar(std::string_view year, std::string_view month, std::string_view day,
                                std::string_view hour, std::string_view minute, std::string_view seconds);

// Numbers of the unit's fields, with exactly the results of StringToDouble
// and StringToInt with the default 0 (stream extraction: leading blanks
// skipped, trailing text ignored, a leading '0' octal for the int), but
// without a stream for the plain forms the unit sends.
double FieldToDouble(std::string_view field);
int FieldToInt(std::string_view field);

// The sum of the channel delays in the order given, as floats, plus the
// waits of the timer between the scans of a series of `count` scans. An
// endless series (count 0) adds no waits: the estimate is then that of one
// scan.
float EstimateScanTime(const std::vector<float>& delays, int count, int timer);

} // namespace Tolvex
