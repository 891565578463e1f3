// Text matching.
#include "foundation/text/TextMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tolvex;
using std::string;

// Rows fill these fields by position, so a new field belongs at the end. Neither text counts as
// the original, because the test measures both directions.
struct DistanceCase {
    string first;
    string second;
    int distance;
};

// The empty fixture ties the test body to its table: TEST_P and INSTANTIATE_TEST_SUITE_P both
// refer to it by name, so a rename has to reach all three places. The prefix TextMatcher may
// repeat further down because the suite names differ.
class TextMatcherDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(TextMatcherDistanceTest, BothOrders)
{
    const DistanceCase& c = GetParam();
    // The first call goes through an object and the second through the class name, which compiles
    // only while Distance is static and TextMatcher can be default-constructed.
    TextMatcher matcher;
    // The texts are streamed because the case struct has no printer of its own, and GoogleTest
    // would show a failing parameter as raw bytes.
    EXPECT_EQ(matcher.Distance(c.first, c.second), c.distance) << c.first << " / " << c.second;
    EXPECT_EQ(TextMatcher::Distance(c.second, c.first), c.distance) << c.second << " / " << c.first;
}

// An insertion, deletion or substitution costs 1 and letter case counts, so "abc" and "ABC" are 3
// apart. Swapped neighbours cost 1 when other text precedes them: "xab" to "xba" is 1, where two
// substitutions would make 2. For "ca" and "abc" the expected 3 rules out a swap to "ac" plus an
// inserted "b", which would cost 2.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherDistanceTest,
                         ::testing::Values(DistanceCase{"saturday", "sunday", 3},
                                           DistanceCase{"xab", "xba", 1},
                                           DistanceCase{"ab", "ba", 2},  // bound 2: no exchange at the start
                                           DistanceCase{"", "hello", 5},
                                           DistanceCase{"", "", 0},
                                           DistanceCase{"same", "same", 0},
                                           DistanceCase{"kitten", "sitting", 3},
                                           DistanceCase{"abc", "ABC", 3},
                                           DistanceCase{"xyab", "xyba", 1},
                                           DistanceCase{"ca", "abc", 3}));

// A similarity is 1 minus the distance divided by the length of the longer text, with equal texts
// at 1. equalsNoCase is a float as well, though the rows hold just 0 and 1 for it.
struct SimilarityCase {
    string first;
    string second;
    float similarity;
    float similarityNoCase;
    float equalsNoCase;
};

class TextMatcherSimilarityTest : public ::testing::TestWithParam<SimilarityCase> {};

TEST_P(TextMatcherSimilarityTest, Scores)
{
    const SimilarityCase& c = GetParam();
    // Fractions such as 1/6 have no exact binary form, so the scores are compared with a tolerance
    // of a few units in the last place.
    EXPECT_FLOAT_EQ(TextMatcher::Similarity(c.first, c.second), c.similarity) << c.first << " / " << c.second;
    EXPECT_FLOAT_EQ(TextMatcher::SimilarityNoCase(c.first, c.second), c.similarityNoCase);
    // This answer is a plain 0.0f or 1.0f, not a computed fraction, so it is compared exactly.
    EXPECT_EQ(TextMatcher::EqualsNoCase(c.first, c.second), c.equalsNoCase);
}

// "saturday" and "sunday" are 3 edits apart and the longer has 8 letters, giving 1 - 3/8 = 0.625.
// Two empty texts score 1, a case that has no length to divide by. "Model1" and "model2" differ in
// two of six places, but in one once case is ignored, hence 2/6 against 1/6.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherSimilarityTest,
                         ::testing::Values(SimilarityCase{"saturday", "sunday", 1.0f - 3.0f / 8.0f,
                                                          1.0f - 3.0f / 8.0f, 0.0f},
                                           SimilarityCase{"", "", 1.0f, 1.0f, 1.0f},
                                           SimilarityCase{"", "abc", 0.0f, 0.0f, 0.0f},
                                           SimilarityCase{"ABC", "abc", 0.0f, 1.0f, 1.0f},
                                           SimilarityCase{"Model1", "model2", 1.0f - 2.0f / 6.0f,
                                                          1.0f - 1.0f / 6.0f, 0.0f}));

// The smallest value stands in the middle, first and last place in turn, and once all three are
// equal, so no argument can be left out of the comparison unnoticed.
TEST(TextMatcherMin3, Smallest)
{
    EXPECT_EQ(TextMatcher::Min3(3, 1, 2), 1);
    EXPECT_EQ(TextMatcher::Min3(-1, 0, 5), -1);
    EXPECT_EQ(TextMatcher::Min3(4, 4, 4), 4);
    EXPECT_EQ(TextMatcher::Min3(9, 8, 7), 7);
}

// The two flags sit side by side with the same type, so swapping them in a row still compiles. In
// the table exactly one of them is true per row.
struct DigitCase {
    string text;
    float fraction;
    bool mostlyText;
    bool mostlyDigits;
};

class TextMatcherDigitFractionTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(TextMatcherDigitFractionTest, Classifies)
{
    const DigitCase& c = GetParam();
    EXPECT_FLOAT_EQ(DigitFraction(c.text), c.fraction) << c.text;
    EXPECT_EQ(IsMostlyText(c.text), c.mostlyText) << c.text;
    EXPECT_EQ(IsMostlyDigits(c.text), c.mostlyDigits) << c.text;
}

// A half counts as text: "a1b2" has 2 digits in 4 characters, 0.5, and is not mostly digits, while
// "12a" with 2/3 is. Empty text gives 0 and so lands on the text side. "(123)" is expected to give
// 0 rather than 3/5.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherDigitFractionTest,
                         ::testing::Values(DigitCase{"a1b2", 0.5f, true, false},
                                           DigitCase{"(123)", 0.0f, true, false},
                                           DigitCase{"12345", 1.0f, false, true},
                                           DigitCase{"", 0.0f, true, false},
                                           DigitCase{"12a", 2.0f / 3.0f, false, true},
                                           DigitCase{"MY4711", 4.0f / 6.0f, false, true}));

struct BoolPairCase {
    string first;
    string second;
    bool expected;
};

class TextMatcherSameStemTest : public ::testing::TestWithParam<BoolPairCase> {};

TEST_P(TextMatcherSameStemTest, Compares)
{
    const BoolPairCase& c = GetParam();
    EXPECT_EQ(SameStemWithDash(c.first, c.second), c.expected) << c.first << " / " << c.second;
}

// The order of the arguments does not matter, as the first two rows show. The dash need not follow
// the shared part directly: the empty text matches "A-B", where an "A" comes first. A dash in both
// texts does not help when they differ before it, as in "AB-1" and "AC-1".
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherSameStemTest,
                         ::testing::Values(BoolPairCase{"QX1104Z", "QX1104Z-S", true},
                                           BoolPairCase{"QX1104Z-S", "QX1104Z", true},
                                           BoolPairCase{"QX1104Z", "QX1104", false},  // no dash
                                           BoolPairCase{"", "A-B", true},
                                           BoolPairCase{"qx1104z", "QX1104Z-S", false},  // exact bytes
                                           BoolPairCase{"AB-1", "AC-1", false}));

struct TextBoolCase {
    string text;
    bool expected;
};

class TextMatcherLevelSuffixTest : public ::testing::TestWithParam<TextBoolCase> {};

TEST_P(TextMatcherLevelSuffixTest, Detects)
{
    EXPECT_EQ(HasLevelSuffix(GetParam().text), GetParam().expected) << GetParam().text;
}

// The suffix is a dash, an L in either case and a digit; "L2" fails for want of the dash and
// "QX-L" for want of the digit. It may stand inside the text, as in "QX-L4-B". The digits 2 and 4
// are accepted and 5 is not.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherLevelSuffixTest,
                         ::testing::Values(TextBoolCase{"qx5204-l2", true},
                                           TextBoolCase{"L2", false},
                                           TextBoolCase{"QX-L4-B", true},
                                           TextBoolCase{"QX-L5", false},
                                           TextBoolCase{"QX-L", false},
                                           TextBoolCase{"", false}));

// Both results come from the same leading number, cut down to a multiple of 1000 and of 10000.
struct FloorCase {
    string text;
    int floor1000;
    int floor10000;
};

class TextMatcherFloorTest : public ::testing::TestWithParam<FloorCase> {};

TEST_P(TextMatcherFloorTest, Truncates)
{
    const FloorCase& c = GetParam();
    EXPECT_EQ(LeadingNumberFloor1000(c.text), c.floor1000) << c.text;
    EXPECT_EQ(LeadingNumberFloor10000(c.text), c.floor10000) << c.text;
}

// 45522 is cut, not rounded: rounding would give 46000 and 50000. Leading blanks and a plus sign
// are skipped, so "  +12345X" reads as 12345. A result of 0 is ambiguous, since it stands for no
// leading number ("QX1104") as well as for one below the step ("999").
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherFloorTest,
                         ::testing::Values(FloorCase{"45522-B", 45000, 40000},
                                           FloorCase{"QX1104", 0, 0},
                                           FloorCase{"-1500", 0, 0},  // the text before the dash is empty
                                           FloorCase{"  +12345X", 12000, 10000},
                                           FloorCase{"999", 0, 0},
                                           FloorCase{"", 0, 0}));

struct TextCase {
    string text;
    string expected;
};

class TextMatcherShortCodeTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextMatcherShortCodeTest, Cuts)
{
    EXPECT_EQ(ShortCode(GetParam().text), GetParam().expected) << GetParam().text;
}

// One trailing letter goes at most, so "KT-2024AB" keeps its "A", and a code ending in a digit
// stays whole. Without a dash the first character decides: "7720A" is cut, "R7720A" is not.
// "KT-12.5" loses both ".5", and "A-B-C-D" loses "B" as well as "D" while its three dashes remain.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherShortCodeTest,
                         ::testing::Values(TextCase{"KT-2024A", "KT-2024"},
                                           TextCase{"KT-2024AB", "KT-2024A"},
                                           TextCase{"KT-X", "KT-"},
                                           TextCase{"AB-12-XYZ", "AB-12-XY"},
                                           TextCase{"7720A", "7720"},
                                           TextCase{"R7720A", "R7720A"},
                                           TextCase{"", ""},
                                           TextCase{"1234", "1234"},
                                           TextCase{"KT-", "KT-"},
                                           TextCase{"KT-2024", "KT-2024"},
                                           TextCase{"KT-12.5", "KT-12"},
                                           TextCase{"A-B-C-D", "A--C-"}));

// Shared by the two marker suites below; an empty expected text means that nothing was found.
struct MarkerCase {
    string text;
    string marker;
    string expected;
};

class TextMatcherCodeBeforeMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(TextMatcherCodeBeforeMarkerTest, Extracts)
{
    const MarkerCase& c = GetParam();
    EXPECT_EQ(CodeBeforeMarker(c.text, c.marker), c.expected) << c.text << " / " << c.marker;
}

// The result is the digits before the marker, one character ahead of them if there is one, and the
// marker's first character. So "AB12-C" gives "B12-" without the "A", and "AB12OPT" gives "B12O".
// A marker with no digit right before it, as in "A-12", or an empty marker gives an empty text.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherCodeBeforeMarkerTest,
                         ::testing::Values(MarkerCase{"12-A3", "-", "12-"},
                                           MarkerCase{"X12-A3", "-", "X12-"},
                                           MarkerCase{"AB12-C", "-", "B12-"},
                                           MarkerCase{"5-ABC", "-", "5-"},
                                           MarkerCase{"A-12", "-", ""},
                                           MarkerCase{"12A3", "-", ""},
                                           MarkerCase{"A-B3-C", "-", "B3-"},  // the first occurrence after a digit
                                           MarkerCase{"-5", "-", ""},         // the search starts at the second character
                                           MarkerCase{"AB12OPT", "OPT", "B12O"},
                                           MarkerCase{"AB12", "", ""}));

class TextMatcherDigitsAfterMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(TextMatcherDigitsAfterMarkerTest, Extracts)
{
    const MarkerCase& c = GetParam();
    EXPECT_EQ(DigitsAfterMarker(c.text, c.marker), c.expected) << c.text << " / " << c.marker;
}

// The digits must follow at once, so "CHAN3" gives nothing, and they end at the first other
// character. "C1H22x" does not contain "CH" as a whole, yet "22" is expected: the digits after the
// "H", not the 1 after the "C". An empty marker finds nothing.
INSTANTIATE_TEST_SUITE_P(TextMatcher, TextMatcherDigitsAfterMarkerTest,
                         ::testing::Values(MarkerCase{"CH12", "CH", "12"},
                                           MarkerCase{"CH", "CH", ""},
                                           MarkerCase{"CHAN3", "CH", ""},
                                           MarkerCase{"", "CH", ""},
                                           MarkerCase{"X12", "CH", ""},
                                           MarkerCase{"C1H22x", "CH", "22"},
                                           MarkerCase{"CH12", "", ""}));

} // namespace
