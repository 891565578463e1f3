// Parses the unit's read-out ("FETCh?") into readings. The answer is one list
// of fields separated by commas (empty fields are skipped, a NUL ends the
// text); each reading takes, in order:
//   - its value, with the unit after a blank when the unit tags it
//     ("+2.34500000E+01 C");
//   - with time stamps on, six fields of absolute local time (year, month,
//     day, hour, minute, seconds) or one field of relative seconds; a date
//     the time type cannot hold (a garbled year or month) leaves the
//     reading stamped with the PC's clock, and the read-out writes one
//     trace line for all such readings;
//   - with channel tags on, its channel number.
// The readings come scan by scan, each scan in the order of the scan list, so
// reading k belongs to the k-th channel modulo the channel count.
//
// Before each field is taken its presence is checked: a reading whose fields
// stop part-way ends the parse and is not kept; the readings before it are.
#pragma once

#include "drivers/measurement/daq/DaqSettings.h"
#include "drivers/measurement/daq/DaqText.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Tolvex {

struct DaqReadingFormat {
    bool timeStampOn = false;
    bool absoluteTime = false; // with timeStampOn: six calendar fields, else one of seconds
    bool channelTagOn = false;
};

class DaqReadingParser {
public:
    explicit DaqReadingParser(DaqReadingFormat format) : format_(format) {}

    // Calls sink(index, reading) for each complete reading in answer order,
    // index counting from 0; returns the number of readings.
    template <class Sink>
    std::size_t Parse(std::string_view answer, Sink&& sink);

    std::vector<DaqReading> Parse(std::string_view answer);

    // Fields each reading takes in this format.
    int FieldsPerReading() const;

private:
    class Fields;
    bool Next(Fields& fields, DaqReading& reading);
    // False when the time type cannot hold the date.
    bool LocalTime(const CalendarTime& local, std::int64_t& time);
    void TraceUnheldDates(std::size_t count) const;

    DaqReadingFormat format_;
    // Readings of one scan share the minute: mktime runs once per minute
    // and the seconds are added to its result. Valid for local times whose
    // zone changes offset on whole minutes, which every zone in use does.
    bool cached_ = false;
    CalendarTime cachedMinute_;
    std::int64_t cachedTime_ = 0;
    bool cachedHeld_ = false;
    // Readings of the answer being parsed whose date no time holds.
    std::size_t unheldDates_ = 0;
};

// The comma-separated fields of an answer, taken one at a time.
class DaqReadingParser::Fields {
public:
    explicit Fields(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    // False when no field is left.
    bool Take(std::string_view& field)
    {
        while (pos_ < text_.size() && text_[pos_] == ',')
            ++pos_;
        if (pos_ >= text_.size())
            return false;
        const std::size_t end = text_.find(',', pos_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        field = text_.substr(pos_, stop - pos_);
        pos_ = stop;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

template <class Sink>
std::size_t DaqReadingParser::Parse(std::string_view answer, Sink&& sink)
{
    Fields fields(answer);
    std::size_t count = 0;
    unheldDates_ = 0;
    DaqReading reading;
    while (Next(fields, reading))
        sink(count++, std::move(reading));
    if (unheldDates_ > 0)
        TraceUnheldDates(unheldDates_);
    return count;
}

} // namespace Tolvex
