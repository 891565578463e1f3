// Text matching: edit distance and similarity of identification
// texts (model names, option codes, serial numbers), and small extractors of
// digit runs and code stems. Bytes compare exactly unless a name says NoCase;
// letters and digits are those of the C locale.
#pragma once

#include <string>

namespace Tolvex {

// Stateless: every operation depends on its arguments only, so they are
// static and may be called on an object or on the class.
class TextMatcher {
public:
    // Optimal string alignment distance (insert, delete, substitute, and
    // exchange of two adjacent characters, considered only from the third
    // character of both texts on: ab/ba gives 2, xab/xba gives 1).
    static int Distance(const std::string& first, const std::string& second);
    // 1 - Distance / the larger length; two empty texts give 1.
    static float Similarity(const std::string& first, const std::string& second);
    static float SimilarityNoCase(const std::string& first, const std::string& second);
    // 1.0 when the lower-case forms are equal, else 0.0.
    static float EqualsNoCase(const std::string& first, const std::string& second);
    static int Min3(int a, int b, int c);
};

// Share of the digits in the text; 0 for an empty text or one beginning with '('.
float DigitFraction(const std::string& text);
bool IsMostlyText(const std::string& text);    // DigitFraction <= 0.5
bool IsMostlyDigits(const std::string& text);  // DigitFraction > 0.5

// True when either text contains '-' and both agree over the shorter length.
bool SameStemWithDash(const std::string& first, const std::string& second);
// True when the upper-case text contains "-L1", "-L2", "-L3" or "-L4".
bool HasLevelSuffix(const std::string& text);
// The number before the first '-' (read as atoi does), truncated towards zero
// to a multiple of 1000 or 10000: 45522-B gives 45000 or 40000.
int LeadingNumberFloor1000(const std::string& text);
int LeadingNumberFloor10000(const std::string& text);

// Model stem: KT-2024A -> KT-2024, AB-12-XYZ -> AB-12-XY, 7720A -> 7720,
// R7720A -> R7720A.
std::string ShortCode(const std::string& text);
// The first occurrence of the marker (from the second character on) that
// follows a digit: the digit run, one character before it and the marker's
// first character ("AB12-C", "-" -> "B12-"); empty when there is none or the
// marker is empty.
std::string CodeBeforeMarker(const std::string& text, const std::string& marker);
// The digits right after the last character of the text that belongs to the
// set ("CH12", "CH" -> "12"); empty when none of the set occurs.
std::string DigitsAfterMarker(const std::string& text, const std::string& set);

} // namespace Tolvex
