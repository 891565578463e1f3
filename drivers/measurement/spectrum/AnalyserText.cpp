#include "drivers/measurement/spectrum/AnalyserText.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <system_error>

namespace Tolvex {
namespace AnalyserText {

namespace {

// The delimiters of a trace answer, as a table: the parse looks at every byte.
struct Delimiters {
    bool at[256] = {};
    constexpr Delimiters()
    {
        for (char c : {'\n', '\r', '\t', ':', ' ', ','})
            at[static_cast<unsigned char>(c)] = true;
    }
};
constexpr Delimiters kDelimiters;

double PieceValue(const char* begin, const char* end)
{
    // The fast road: a piece that std::from_chars reads whole and that
    // begins (after its sign) with a digit or a point is a plain decimal
    // number, which the stream extraction of StringToDouble reads to the
    // same correctly rounded value. from_chars takes no '+'; what it reads
    // beyond that grammar ("inf", "nan") begins with a letter.
    const char* first = begin;
    if (*first == '+')
        ++first;
    const char* digits = first != end && *first == '-' && first == begin ? first + 1 : first;
    if (digits != end && (IsAsciiDigit(*digits) || *digits == '.')) {
        double value = 0.0;
        const auto result = std::from_chars(first, end, value);
        if (result.ec == std::errc() && result.ptr == end)
            return value;
    }
    // Anything else (a number with text behind it, out of range, no number)
    // the rare way, by the rule itself.
    return StringToDouble(std::string(begin, end), 0.0);
}

} // namespace

std::string Number(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(6);
    text << value;
    return text.str();
}

std::string UnitName(std::int32_t code)
{
    const auto index = static_cast<std::uint32_t>(code);
    return index < kUnitNames.size() ? kUnitNames[index] : std::string();
}

std::int32_t UnitCode(const std::string& answer)
{
    const std::string unit = ToUpper(Trim(answer));
    for (std::size_t i = 0; i < kUnitNames.size(); ++i)
        if (unit == kUnitNames[i])
            return static_cast<std::int32_t>(i);
    return -1;
}

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

std::vector<double> ParseTrace(const std::string& answer)
{
    std::vector<double> values;
    // A trace answer is mostly numbers of about a dozen characters each.
    values.reserve(answer.size() / 12 + 1);
    const char* p = answer.data();
    const char* const end = p + answer.size();
    while (p != end) {
        while (p != end && kDelimiters.at[static_cast<unsigned char>(*p)])
            ++p;
        const char* const begin = p;
        while (p != end && !kDelimiters.at[static_cast<unsigned char>(*p)])
            ++p;
        if (p != begin)
            values.push_back(PieceValue(begin, p));
    }
    return values;
}

} // namespace AnalyserText
} // namespace Tolvex
