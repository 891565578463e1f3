#include "drivers/measurement/daq/DaqText.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>

namespace Tolvex {

namespace {

std::size_t SkipDigits(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsAsciiDigit(text[i]))
        ++i;
    return i;
}

// The number forms the unit sends: optional sign, digits with an optional
// point, an optional exponent with digits, nothing after. For these, strtod
// (which stream extraction runs on what it gathered) and from_chars read the
// same correctly rounded value; any other text takes the stream's own path.
bool IsPlainDecimal(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integerStart = i;
    i = SkipDigits(text, i);
    std::size_t digits = i - integerStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        i = SkipDigits(text, i);
        digits += i - fractionStart;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        i = SkipDigits(text, i);
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

} // namespace

std::string ChannelListText(int channel)
{
    return "(@" + std::to_string(channel) + ")";
}

std::string_view StripLeadingZeros(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == '0' || text[i] == '+'))
        ++i;
    return text.substr(i);
}

std::string StripLeadingZeros(const std::string& text)
{
    return std::string(StripLeadingZeros(std::string_view(text)));
}

std::string CommandNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(6);
    out << value;
    return out.str();
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

std::string ScanListCommand(const std::vector<int>& ascendingChannels)
{
    std::string items;
    auto emit = [&items](const std::string& item) {
        if (!items.empty())
            items += ',';
        items += item;
    };
    auto follows = [](int next, int last) { return static_cast<long long>(next) == static_cast<long long>(last) + 1; };

    int first = 0;
    int latest = 0;
    int pending = 0; // numbers in the pending run: 0, 1 or 2
    for (int channel : ascendingChannels) {
        if (pending == 0) {
            first = channel;
            pending = 1;
        } else if (pending == 1) {
            if (follows(channel, first)) {
                latest = channel;
                pending = 2;
            } else {
                emit(std::to_string(first));
                first = channel;
            }
        } else if (follows(channel, latest)) {
            latest = channel;
        } else {
            emit(std::to_string(first) + ":" + std::to_string(latest));
            first = channel;
            pending = 1;
        }
    }
    if (pending == 2 && static_cast<long long>(latest) - first != 1) {
        emit(std::to_string(first) + ":" + std::to_string(latest));
    } else {
        if (pending >= 1)
            emit(std::to_string(first));
        if (pending == 2)
            emit(std::to_string(latest));
    }
    return "ROUTe:SCAN (@" + items + ")";
}

std::int64_t LocalCalendarToTime(const CalendarTime& local, bool* held)
{
    if (held != nullptr)
        *held = false;
    // The month is brought into 0..11 and its whole years carried, in 64
    // bits, as mktime would carry them: "year - 1900" and "month - 1" in int
    // overflow for the years and months a garbled field gives.
    const std::int64_t months = static_cast<std::int64_t>(local.month) - 1;
    std::int64_t carried = months / 12;
    std::int64_t month = months % 12;
    if (month < 0) {
        month += 12;
        --carried;
    }
    const std::int64_t year = static_cast<std::int64_t>(local.year) - 1900 + carried;
    if (year < std::numeric_limits<int>::min() || year > std::numeric_limits<int>::max())
        return 0;

    std::tm broken{};
    broken.tm_year = static_cast<int>(year);
    broken.tm_mon = static_cast<int>(month);
    broken.tm_mday = local.day;
    broken.tm_hour = local.hour;
    broken.tm_min = local.minute;
    broken.tm_sec = local.second;
    broken.tm_isdst = -1;
    // mktime answers -1 both when it fails and for the last second of 1969;
    // only a success fills in the day of the year.
    broken.tm_yday = -1;
    const std::time_t time = std::mktime(&broken);
    if (time == static_cast<std::time_t>(-1) && broken.tm_yday == -1)
        return 0;
    if (held != nullptr)
        *held = true;
    return static_cast<std::int64_t>(time);
}

CalendarTime TimeToLocalCalendar(std::int64_t time, bool* held)
{
    if (held != nullptr)
        *held = false;
    // Only a 32-bit time_t can miss a time: where time_t has 64 bits, as on
    // every 64-bit Linux, this test never holds.
    if (time < std::numeric_limits<std::time_t>::min() || time > std::numeric_limits<std::time_t>::max())
        return CalendarTime();
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm broken{};
    if (localtime_r(&seconds, &broken) == nullptr)
        return CalendarTime();
    // The year counted from 1900 fits an int; the year itself may not.
    const std::int64_t year = static_cast<std::int64_t>(broken.tm_year) + 1900;
    if (year > std::numeric_limits<int>::max())
        return CalendarTime();
    CalendarTime local;
    local.year = static_cast<int>(year);
    local.month = broken.tm_mon + 1;
    local.day = broken.tm_mday;
    local.hour = broken.tm_hour;
    local.minute = broken.tm_min;
    local.second = broken.tm_sec;
    if (held != nullptr)
        *held = true;
    return local;
}

CalendarTime InstrumentCalendar(std::string_view year, std::string_view month, std::string_view day,
                                std::string_view hour, std::string_view minute, std::string_view seconds)
{
    CalendarTime local;
    local.year = FieldToInt(year);
    local.month = FieldToInt(StripLeadingZeros(month));
    local.day = FieldToInt(StripLeadingZeros(day));
    local.hour = FieldToInt(StripLeadingZeros(hour));
    local.minute = FieldToInt(StripLeadingZeros(minute));
    // Truncated, as the fraction is dropped; a value beyond an int (a
    // garbled field) is held at the int's range instead of overflowing.
    const double whole = std::trunc(FieldToDouble(StripLeadingZeros(seconds)));
    local.second = std::isnan(whole) ? 0
                   : whole >= static_cast<double>(INT_MAX) ? INT_MAX
                   : whole <= static_cast<double>(INT_MIN) ? INT_MIN
                                                            : static_cast<int>(whole);
    return local;
}

std::int64_t ParseInstrumentTime(StringList& fields, bool* complete, bool* held)
{
    if (held != nullptr)
        *held = false;
    if (fields.Count() < 6) {
        if (complete != nullptr)
            *complete = false;
        return 0;
    }
    const std::string year = fields.PopFront();
    const std::string month = fields.PopFront();
    const std::string day = fields.PopFront();
    const std::string hour = fields.PopFront();
    const std::string minute = fields.PopFront();
    const std::string seconds = fields.PopFront();
    if (complete != nullptr)
        *complete = true;
    return LocalCalendarToTime(InstrumentCalendar(year, month, day, hour, minute, seconds), held);
}

double FieldToDouble(std::string_view field)
{
    if (field.empty())
        return 0.0;
    if (IsPlainDecimal(field)) {
        const char* begin = field.data() + (field.front() == '+' ? 1 : 0);
        const char* end = field.data() + field.size();
        double value = 0.0;
        const auto result = std::from_chars(begin, end, value);
        // Out of range (overflow, underflow) is left to the stream, whose
        // rules decide it.
        if (result.ec == std::errc() && result.ptr == end)
            return value;
    }
    return StringToDouble(std::string(field), 0.0);
}

int FieldToInt(std::string_view field)
{
    if (field.empty())
        return 0;
    std::size_t i = field.front() == '+' || field.front() == '-' ? 1 : 0;
    // A leading '0' selects octal or hexadecimal: the stream's path.
    const bool plain = field.front() != '0' && i < field.size() && SkipDigits(field, i) == field.size();
    if (plain) {
        const char* begin = field.data() + (field.front() == '+' ? 1 : 0);
        const char* end = field.data() + field.size();
        int value = 0;
        const auto result = std::from_chars(begin, end, value);
        if (result.ec == std::errc() && result.ptr == end)
            return value;
    }
    return StringToInt(std::string(field), 0);
}

float EstimateScanTime(const std::vector<float>& delays, int count, int timer)
{
    float seconds = 0.0f;
    for (float delay : delays)
        seconds += delay;
    // 64-bit: a long series with a long timer must not overflow an int.
    if (count > 0)
        seconds += static_cast<float>((static_cast<std::int64_t>(count) - 1) * static_cast<std::int64_t>(timer));
    return seconds;
}

} // namespace Tolvex
