/*
 * Trims, maps, compares, encodes and splits byte strings with free functions that share no mutable
 * state. Most of them build and return a new string, while the hex pair writes into a buffer the
 * caller provides. Both comparison families run through ScanNoCase and differ only in what they do
 * with a tie. NormalizeSeparators builds on SplitTokens and so inherits its stop at the first NUL.
 */
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <cstring>

namespace Tolvex {

namespace {

// Wider than IsWhiteSpace: it takes in NUL and the other control characters, so the trim functions
// remove those as well.
bool IsBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C locale's toupper/tolower, independent of the process locale.
unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Zero is a valid digit value, so failure needs a negative result.
    return -1;
}

// Scans as both comparison families do. Returns -1 or 1 at the first
// difference, else 0; the upper-cased bytes compare as signed 8-bit values.
int ScanNoCase(const char* first, const char* second, std::size_t count)
{
    // The count is tested first, so no byte at or after that position is read.
    for (std::size_t i = 0; i < count && first[i] != '\0' && second[i] != '\0'; ++i) {
        // As a signed value 0xE9 is -23 and orders before 'A', which is 65. An unsigned comparison
        // would reverse that order.
        const auto a = static_cast<signed char>(UpperAscii(static_cast<unsigned char>(first[i])));
        const auto b = static_cast<signed char>(UpperAscii(static_cast<unsigned char>(second[i])));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

} // namespace

std::string TrimLeft(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    // For a text of blanks alone begin equals the size, for which substr gives an empty string.
    return text.substr(begin);
}

std::string TrimRight(const std::string& text)
{
    std::size_t end = text.size();
    // The test for zero comes first, as end - 1 would wrap around on an empty or wholly blank
    // text.
    while (end > 0 && IsBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(0, end);
}

std::string Trim(const std::string& text)
{
    return TrimLeft(TrimRight(text));
}

std::string StripTrailingNuls(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\0')
        --end;
    return text.substr(0, end);
}

std::string ToUpper(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
    return result;
}

std::string ToLower(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return result;
}

int ComparePrefixNoCase(const char* first, const char* second, std::size_t count)
{
    return ScanNoCase(first, second, count);
}

int ComparePrefixNoCase(const std::string& first, const std::string& second)
{
    return ComparePrefixNoCase(first.c_str(), second.c_str(), std::min(first.size(), second.size()));
}

// Both texts must end in a NUL even though count limits the scan, because a tie is settled by
// strlen over the whole of each text.
int CompareNoCase(const char* first, const char* second, std::size_t count)
{
    if (const int difference = ScanNoCase(first, second, count))
        return difference;
    const std::size_t firstLength = std::strlen(first);
    const std::size_t secondLength = std::strlen(second);
    if (firstLength == secondLength)
        return 0;
    // Deliberately inverted: within a common part the longer text sorts first.
    return secondLength < firstLength ? -1 : 1;
}

int CompareNoCase(const std::string& first, const std::string& second)
{
    // The lengths that settle a tie are measured again up to the first NUL, so two texts that
    // differ only after a NUL compare equal.
    return CompareNoCase(first.c_str(), second.c_str(), std::min(first.size(), second.size()));
}

void HexEncode(const void* source, char* destination, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        // The high half goes first: 0x3F becomes '3' and then 'F'.
        destination[2 * i] = digits[bytes[i] >> 4];
        destination[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
}

bool HexDecode(const char* source, void* destination, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        const int high = HexValue(source[2 * i]);
        // Leaving before the second digit is read matters for a short source: its terminating NUL
        // is no hex digit, so reading stops there.
        if (high < 0)
            return false;
        const int low = HexValue(source[2 * i + 1]);
        if (low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

std::string QuoteString(const std::string& text, char quote)
{
    std::string result;
    // Room for the two enclosing quotes only; each doubled quote inside may make the string grow
    // further.
    result.reserve(text.size() + 2);
    result += quote;
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

std::string UnquoteString(const std::string& text, char quote)
{
    std::string inner(text);
    if (!inner.empty() && inner.front() == quote)
        inner.erase(0, 1);
    // Tested again for emptiness, since a text of one quote has already lost it above.
    if (!inner.empty() && inner.back() == quote)
        inner.pop_back();
    std::string result;
    result.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        result += inner[i];
        // Skips the second quote of a pair, so three quotes in a row inside leave two: one for the
        // pair and one for the single quote. A single inner quote is kept.
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote)
            ++i;
    }
    return result;
}

std::vector<std::string> SplitTokens(const std::string& text, const char* delimiters)
{
    // Callers hand over texts that may come from C APIs: what follows a NUL
    // is not part of the text.
    const std::size_t length = std::min(text.size(), text.find('\0'));
    const std::string set = delimiters != nullptr ? delimiters : "";
    std::vector<std::string> tokens;
    // When nothing is found begin is npos, which is never below length, so the loop ends. An empty
    // set makes the whole text up to the NUL one token.
    std::size_t begin = text.find_first_not_of(set);
    while (begin < length) {
        // The last token may have no delimiter after it, or one beyond the NUL; the minimum cuts
        // it at length in both cases.
        const std::size_t end = std::min(length, text.find_first_of(set, begin));
        tokens.push_back(text.substr(begin, end - begin));
        begin = text.find_first_not_of(set, end);
    }
    return tokens;
}

std::string NormalizeSeparators(const std::string& text, char separator)
{
    // Runs of delimiters shrink to one separator and those at the ends vanish: " a: b,,c" with '-'
    // gives "a-b-c".
    const std::vector<std::string> pieces = SplitTokens(text, "\n\r\t: ,");
    if (pieces.empty())
        return text;
    std::string result = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        result += separator;
        result += pieces[i];
    }
    return result;
}

std::string SpacesToPlus(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        if (IsWhiteSpace(static_cast<unsigned char>(c)))
            c = '+';
    return result;
}

std::string StripSuffix(const std::string& text, const std::string& marker)
{
    if (text.empty() || marker.empty())
        return text;
    // The marker need not stand at the end: whatever follows its last occurrence is dropped too,
    // so "10HZx" with "HZ" gives "10".
    const std::size_t position = text.rfind(marker);
    return position == std::string::npos ? text : text.substr(0, position);
}

std::string TextBeforeDash(const std::string& text)
{
    // Without a dash find returns npos, which substr takes as the whole text.
    return text.substr(0, text.find('-'));
}

std::string EnsureTrailingSlash(const std::string& text)
{
    // The test for emptiness protects back() and keeps an empty text from turning into "/".
    if (text.empty() || text.back() == '/')
        return text;
    return text + '/';
}

} // namespace Tolvex
