/*
 * Turns one read-out answer into readings by pulling comma-separated fields in a fixed order that
 * the format flags decide. The Parse template calls Next until it returns false, and Next draws on
 * the shared Fields cursor, so each step must take exactly its own fields or all later readings
 * shift. LocalTime keeps the last converted minute across readings, and dates it cannot convert
 * are counted in unheldDates_ for a single trace.
 */
#include "drivers/measurement/daq/DaqReadingParser.h"

#include "foundation/diagnostics/Trace.h"
#include "foundation/text/StringUtils.h"

#include <ctime>
#include <string>

namespace Tolvex {

std::vector<DaqReading> DaqReadingParser::Parse(std::string_view answer)
{
    std::vector<DaqReading> readings;
    Parse(answer, [&readings](std::size_t, DaqReading&& reading) { readings.push_back(std::move(reading)); });
    return readings;
}

int DaqReadingParser::FieldsPerReading() const
{
    // With absolute time stamps and channel tags on this is 1 + 6 + 1 = 8; with relative time and
    // no tags, 2.
    return 1 + (format_.timeStampOn ? (format_.absoluteTime ? 6 : 1) : 0) + (format_.channelTagOn ? 1 : 0);
}

bool DaqReadingParser::Next(Fields& fields, DaqReading& reading)
{
    std::string_view field;
    if (!fields.Take(field))
        return false;
    // The caller reuses one object and moves it into the sink, so it is reset here before any
    // field is filled.
    reading = DaqReading();
    reading.timeStamp = static_cast<std::int64_t>(std::time(nullptr));

    // A blank inside the value field marks a unit, whatever the unit flag says.
    field = StripLeadingZeros(field);
    // "+2.34500000E+01 C" has lost its plus sign by now; the text before the blank gives 23.45 and
    // the text after it the unit "C".
    const std::size_t firstBlank = field.find(' ');
    if (firstBlank == std::string_view::npos) {
        reading.value = FieldToDouble(field);
    } else {
        reading.unit = Trim(std::string(field.substr(field.rfind(' ') + 1)));
        reading.value = FieldToDouble(field.substr(0, firstBlank));
    }

    if (format_.timeStampOn) {
        if (format_.absoluteTime) {
            std::string_view parts[6];
            for (std::string_view& part : parts)
                if (!fields.Take(part))
                    return false;
            std::int64_t stamp = 0;
            if (LocalTime(InstrumentCalendar(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]), stamp))
                reading.timeStamp = stamp;
            else
                ++unheldDates_; // the PC's clock stays
        } else {
            if (!fields.Take(field))
                return false;
            reading.time = FieldToDouble(StripLeadingZeros(field));
        }
    }
    if (format_.channelTagOn) {
        if (!fields.Take(field))
            return false;
        reading.channel = FieldToInt(field);
    }
    return true;
}

bool DaqReadingParser::LocalTime(const CalendarTime& local, std::int64_t& time)
{
    bool held = false;
    // Seconds outside 0 to 59 are left to the full conversion, which carries them into the minute,
    // and the cache stays untouched.
    if (local.second < 0 || local.second > 59) {
        time = LocalCalendarToTime(local, &held);
        return held;
    }
    const bool sameMinute = cached_ && local.year == cachedMinute_.year && local.month == cachedMinute_.month &&
                            local.day == cachedMinute_.day && local.hour == cachedMinute_.hour &&
                            local.minute == cachedMinute_.minute;
    if (!sameMinute) {
        // The minute is cached with its seconds at 0: after 10:15:42 the base is 10:15:00, and
        // 10:15:43 just adds 43 to it.
        cachedMinute_ = local;
        cachedMinute_.second = 0;
        cachedTime_ = LocalCalendarToTime(cachedMinute_, &cachedHeld_);
        cached_ = true;
    }
    // A minute that failed is no base to add to.
    if (!cachedHeld_) {
        time = LocalCalendarToTime(local, &held);
        return held;
    }
    time = cachedTime_ + local.second;
    return true;
}

void DaqReadingParser::TraceUnheldDates(std::size_t count) const
{
    Trace(true, 5).Write("34970 read-out: " + std::to_string(count) +
                         " reading(s) with a date the time type cannot hold, stamped with the PC clock");
}

} // namespace Tolvex
