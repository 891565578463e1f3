#include "drivers/measurement/daq/DaqReadingParser.h"

#include "foundation/text/StringUtils.h"

#include <ctime>

namespace Tolvex {

std::vector<DaqReading> DaqReadingParser::Parse(std::string_view answer)
{
    std::vector<DaqReading> readings;
    Parse(answer, [&readings](std::size_t, DaqReading&& reading) { readings.push_back(std::move(reading)); });
    return readings;
}

int DaqReadingParser::FieldsPerReading() const
{
    return 1 + (format_.timeStampOn ? (format_.absoluteTime ? 6 : 1) : 0) + (format_.channelTagOn ? 1 : 0);
}

bool DaqReadingParser::Next(Fields& fields, DaqReading& reading)
{
    std::string_view field;
    if (!fields.Take(field))
        return false;
    reading = DaqReading();
    reading.timeStamp = static_cast<std::int64_t>(std::time(nullptr));

    // A blank inside the value field marks a unit, whatever the unit flag says.
    field = StripLeadingZeros(field);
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
            reading.timeStamp =
                LocalTime(InstrumentCalendar(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]));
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

std::int64_t DaqReadingParser::LocalTime(const CalendarTime& local)
{
    if (local.second < 0 || local.second > 59)
        return LocalCalendarToTime(local);
    const bool sameMinute = cached_ && local.year == cachedMinute_.year && local.month == cachedMinute_.month &&
                            local.day == cachedMinute_.day && local.hour == cachedMinute_.hour &&
                            local.minute == cachedMinute_.minute;
    if (!sameMinute) {
        cachedMinute_ = local;
        cachedMinute_.second = 0;
        cachedTime_ = LocalCalendarToTime(cachedMinute_);
        cached_ = true;
    }
    // mktime's failure value is no base to add to.
    return cachedTime_ == -1 ? LocalCalendarToTime(local) : cachedTime_ + local.second;
}

} // namespace Tolvex
