/*
 * Scores how alike two texts are and takes codes made of digits, letters and dashes to pieces. The
 * similarity functions rest on Distance, an edit distance, which is scaled by the longer length to
 * a value from 0 to 1. The other functions judge a text by its share of digits or cut out parts
 * around a dash, letter or marker. They work on their arguments alone, so they can be called in
 * any order.
 */
#include "foundation/text/TextMatcher.h"

#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Tolvex {

namespace {

// atoi under the C locale; the long result is narrowed to int as glibc's atoi does.
int ReadLeadingInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    // Negating LONG_MIN as a signed value would overflow, so its magnitude is formed in unsigned
    // arithmetic.
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(LONG_MIN) : LONG_MAX;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        const auto digit = static_cast<unsigned long long>(text[i] - '0');
        // The comparison is made before multiplying, so the product can't overflow; once the limit
        // is reached, further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;  // strtol saturates
    }
    const long value = negative ? static_cast<long>(0ULL - magnitude) : static_cast<long>(magnitude);
    return static_cast<int>(value);
}

} // namespace

int TextMatcher::Distance(const std::string& first, const std::string& second)
{
    const int n = static_cast<int>(first.size());
    const int m = static_cast<int>(second.size());
    if (n == 0)
        return m;
    if (m == 0)
        return n;
    const int columns = m + 1;
    // Cell (i, j) holds the cost of turning the first i characters of first into the first j of
    // second. Row 0 and column 0 stand for an empty text, hence the extra one in each direction.
    std::vector<int> d(static_cast<std::size_t>(n + 1) * columns);
    const auto at = [&](int i, int j) -> int& { return d[static_cast<std::size_t>(i) * columns + j]; };
    for (int i = 0; i <= n; ++i)
        at(i, 0) = i;
    for (int j = 0; j <= m; ++j)
        at(0, j) = j;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            const int cost = first[i - 1] == second[j - 1] ? 0 : 1;
            at(i, j) = Min3(at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost);
            // The bound is 2, not 1: an exchange of the first two characters
            // counts as two substitutions.
            if (i > 2 && j > 2) {
                // For "abcd" and "abdc" cell (4, 4) is cell (2, 2) plus 1, so the distance is 1
                // instead of 2. A pair that doesn't match crosswise costs at least 2 here, no less
                // than two substitutions.
                const int exchange = at(i - 2, j - 2) + 1 + (first[i - 2] != second[j - 1] ? 1 : 0) +
                                     (first[i - 1] != second[j - 2] ? 1 : 0);
                if (exchange < at(i, j))
                    at(i, j) = exchange;
            }
        }
    }
    return at(n, m);
}

float TextMatcher::Similarity(const std::string& first, const std::string& second)
{
    const int longer = static_cast<int>(std::max(first.size(), second.size()));
    // Two empty texts count as equal; the division below would have a zero divisor.
    if (longer == 0)
        return 1.0f;
    // The distance is at most the longer length, so the result stays within 0 and 1. One exchange
    // in four characters gives 0.75.
    return 1.0f - static_cast<float>(Distance(first, second)) / static_cast<float>(longer);
}

float TextMatcher::SimilarityNoCase(const std::string& first, const std::string& second)
{
    return Similarity(ToLower(first), ToLower(second));
}

float TextMatcher::EqualsNoCase(const std::string& first, const std::string& second)
{
    return ToLower(first) == ToLower(second) ? 1.0f : 0.0f;
}

int TextMatcher::Min3(int a, int b, int c)
{
    return std::min(a, std::min(b, c));
}

float DigitFraction(const std::string& text)
{
    // An empty text or one that starts with '(' therefore counts as mostly text, whatever digits
    // follow.
    if (text.empty() || text[0] == '(')
        return 0.0f;
    const auto digits = std::count_if(text.begin(), text.end(), IsAsciiDigit);
    return static_cast<float>(digits) / static_cast<float>(text.size());
}

// The exact opposite of IsMostlyDigits; a share of one half, as in "A1", falls on this side.
bool IsMostlyText(const std::string& text) { return DigitFraction(text) <= 0.5f; }

bool IsMostlyDigits(const std::string& text) { return DigitFraction(text) > 0.5f; }

bool SameStemWithDash(const std::string& first, const std::string& second)
{
    if (first.find('-') == std::string::npos && second.find('-') == std::string::npos)
        return false;
    const std::size_t n = std::min(first.size(), second.size());
    // Compares over the shorter length, case included: "12-3" agrees with "12" but not with
    // "12-4".
    return first.compare(0, n, second, 0, n) == 0;
}

bool HasLevelSuffix(const std::string& text)
{
    const std::string upper = ToUpper(text);
    for (const char* level : {"-L1", "-L2", "-L3", "-L4"})
        if (upper.find(level) != std::string::npos)
            return true;
    return false;
}

int LeadingNumberFloor1000(const std::string& text)
{
    // Integer division drops the remainder, so "12345-6" gives 12000. A text that starts with a
    // dash is cut to nothing and gives 0.
    return ReadLeadingInt(TextBeforeDash(text)) / 1000 * 1000;
}

int LeadingNumberFloor10000(const std::string& text)
{
    return ReadLeadingInt(TextBeforeDash(text)) / 10000 * 10000;
}

std::string ShortCode(const std::string& text)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (text.empty())
            return text;
        const auto letter = std::find_if(text.begin(), text.end(), IsAsciiLetter);
        // A text that starts with a letter or has none stays whole; "12A3" becomes "12".
        if (letter == text.begin() || letter == text.end())
            return text;
        return std::string(text.begin(), letter);
    }

    // In "12-34AB-5CD" the scan passes 34 and stops at B, which leaves "12-34A"; the next dash and
    // the two characters after it make it "12-34A-5C".
    std::size_t stop = dash + 1;
    while (stop < text.size() && IsAsciiDigit(text[stop]))
        ++stop;
    if (stop < text.size() && IsAsciiLetter(text[stop])) {
        // Follow the letter run to its last letter, which is left out.
        while (stop + 1 < text.size() && IsAsciiLetter(text[stop + 1]))
            ++stop;
    }
    std::string result = text.substr(0, stop);
    const std::size_t nextDash = text.find('-', stop);
    if (nextDash != std::string::npos)
        result += text.substr(nextDash, 3);
    return result;
}

std::string CodeBeforeMarker(const std::string& text, const std::string& marker)
{
    if (marker.empty())
        return std::string();
    // Starts at 1 so that a character before the marker exists for the digit test.
    std::size_t position = text.find(marker, 1);
    while (position != std::string::npos && !IsAsciiDigit(text[position - 1]))
        position = text.find(marker, position + 1);
    if (position == std::string::npos)
        return std::string();
    std::size_t runStart = position - 1;
    while (runStart > 0 && IsAsciiDigit(text[runStart - 1]))
        --runStart;
    // Takes one character before the digits along if there is one. The length below also covers
    // the marker's first character: "AB12-3" with "-" gives "B12-".
    const std::size_t begin = runStart > 0 ? runStart - 1 : 0;
    return text.substr(begin, position - begin + 1);
}

std::string DigitsAfterMarker(const std::string& text, const std::string& set)
{
    if (text.empty())
        return text;
    // Matches any single character of the set, not the set as a word. "AB12C34x" with "BC" stops
    // at C and gives "34"; if no digit follows that last match, the result is empty.
    const std::size_t last = text.find_last_of(set);
    if (last == std::string::npos)
        return std::string();
    std::size_t end = last + 1;
    while (end < text.size() && IsAsciiDigit(text[end]))
        ++end;
    return text.substr(last + 1, end - last - 1);
}

} // namespace Tolvex
