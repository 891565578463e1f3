// String utilities.
#include "foundation/text/StringList.h"
#include "foundation/text/StringUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;
using std::string;

// The operation is stored as a function object, so one table can drive functions that share this
// signature. The name goes into the failure message, because the generated test names carry only
// the row index.
struct UnaryCase {
    const char* name;
    std::function<string(const string&)> operation;
    string input;
    string expected;
};

class StringUtilsUnaryTest : public ::testing::TestWithParam<UnaryCase> {};

TEST_P(StringUtilsUnaryTest, GivesExpectedText)
{
    const UnaryCase& c = GetParam();
    // The operation gets a copy, so the table's own text remains as the reference for the check
    // that the input is unchanged.
    const string input = c.input;
    EXPECT_EQ(c.operation(input), c.expected) << c.name;
    EXPECT_EQ(input, c.input) << "input changed";
}

// Bytes above 0x7F are negative where char is signed, which makes them a good probe for character
// tests that forget to convert to unsigned char.
const string kHighByte("\xA0", 1);
// The explicit length is needed: built from the literal alone, the string would end at the NUL and
// be empty.
const string kNul("\0", 1);

// Trimming removes blanks, control characters and NULs but keeps bytes above 0x7F. TextBeforeDash
// cuts at the first dash, so "-1500" gives an empty text. An empty path gets no slash, as that
// would turn it into the root folder. The literal "\x01" "abc" is split because the hex escape
// would otherwise take in a, b and c as further digits. The rows are named by index since test
// names may not contain blanks.
INSTANTIATE_TEST_SUITE_P(
    StringUtils, StringUtilsUnaryTest,
    ::testing::Values(
        UnaryCase{"Trim blanks", Trim, "  \tabc \r\n", "abc"},
        UnaryCase{"Trim control", Trim, "\x01" "abc\x7F", "abc"},
        UnaryCase{"Trim only spaces", Trim, "   ", ""},
        UnaryCase{"Trim empty", Trim, "", ""},
        UnaryCase{"Trim NUL both ends", Trim, kNul + "a" + kNul, "a"},
        UnaryCase{"Trim keeps high bytes", Trim, kHighByte + "a" + kHighByte, kHighByte + "a" + kHighByte},
        UnaryCase{"TrimRight one space", TrimRight, " ", ""},
        UnaryCase{"TrimRight keeps leading", TrimRight, "  a ", "  a"},
        UnaryCase{"TrimRight keeps high byte", TrimRight, "a" + kHighByte, "a" + kHighByte},
        UnaryCase{"TrimLeft keeps trailing", TrimLeft, " a ", "a "},
        UnaryCase{"TrimLeft keeps high byte", TrimLeft, kHighByte + "a", kHighByte + "a"},
        UnaryCase{"TrimLeft all blanks", TrimLeft, " \t\v\f", ""},
        UnaryCase{"StripTrailingNuls two", StripTrailingNuls, "abc" + kNul + kNul, "abc"},
        UnaryCase{"StripTrailingNuls only NUL", StripTrailingNuls, kNul, ""},
        UnaryCase{"StripTrailingNuls inner NUL", StripTrailingNuls, "a" + kNul + "b" + kNul, "a" + kNul + "b"},
        UnaryCase{"StripTrailingNuls keeps spaces", StripTrailingNuls, "a " + kNul, "a "},
        UnaryCase{"ToUpper", ToUpper, "abc-XyZ 1\xE9", "ABC-XYZ 1\xE9"},
        UnaryCase{"ToUpper high byte", ToUpper, kHighByte, kHighByte},
        UnaryCase{"ToLower", ToLower, "ABC-xYz 1\xC9", "abc-xyz 1\xC9"},
        UnaryCase{"ToLower high byte", ToLower, kHighByte, kHighByte},
        UnaryCase{"SpacesToPlus", SpacesToPlus, "a b\tc\nd\re\vf\fg", "a+b+c+d+e+f+g"},
        UnaryCase{"SpacesToPlus other bytes", SpacesToPlus, "a,b" + kNul, "a,b" + kNul},
        UnaryCase{"TextBeforeDash", TextBeforeDash, "AB-12-C", "AB"},
        UnaryCase{"TextBeforeDash none", TextBeforeDash, "AB12", "AB12"},
        UnaryCase{"TextBeforeDash leading", TextBeforeDash, "-1500", ""},
        UnaryCase{"EnsureTrailingSlash adds", EnsureTrailingSlash, "C:/data", "C:/data/"},
        UnaryCase{"EnsureTrailingSlash keeps", EnsureTrailingSlash, "C:/data/", "C:/data/"},
        UnaryCase{"EnsureTrailingSlash empty", EnsureTrailingSlash, "", ""}),
    [](const ::testing::TestParamInfo<UnaryCase>& info) { return "Case" + std::to_string(info.index); });

// The same pair is run through both comparisons, which differ once one text is a prefix of the
// other.
struct CompareCase {
    string first;
    string second;
    int prefixResult;
    int compareResult;
};

class StringUtilsCompareTest : public ::testing::TestWithParam<CompareCase> {};

// ComparePrefixNoCase looks only at the shorter length, so "Keith" and "KEI" are equal to it.
// CompareNoCase then lets the lengths decide and puts the longer text first: -1 for this pair, and
// 1 for an empty text against "anything". This is the reverse of the usual dictionary order.
TEST_P(StringUtilsCompareTest, StringForms)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(ComparePrefixNoCase(c.first, c.second), c.prefixResult) << c.first << " / " << c.second;
    EXPECT_EQ(CompareNoCase(c.first, c.second), c.compareResult) << c.first << " / " << c.second;
}

// Letters are compared in upper case: 'a' counts as 0x41 and comes before '[', while in lower
// case, 0x61, it would come after. Bytes above 0x7F order as negative values, so 0xE9 comes before
// 'a'.
INSTANTIATE_TEST_SUITE_P(
    StringUtils, StringUtilsCompareTest,
    ::testing::Values(CompareCase{"Keith", "KEI", 0, -1},
                      CompareCase{"", "anything", 0, 1},
                      CompareCase{"", "", 0, 0},
                      CompareCase{"abc", "ABC", 0, 0},
                      CompareCase{"abc", "abd", -1, -1},
                      CompareCase{"abd", "abc", 1, 1},
                      CompareCase{"Key2", "key", 0, -1},
                      CompareCase{"key", "Key2", 0, 1},
                      CompareCase{"\xE9" "a", "a", -1, -1},
                      CompareCase{"a", "\xE9", 1, 1},
                      // '[' (0x5B) lies between the upper and the lower case letters.
                      CompareCase{"a", "[", -1, -1}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return "Case" + std::to_string(info.index); });

// The count caps the lengths too. With 3, "abcX" and "ABCy" are both three long and equal; with 4,
// X against Y decides. A count beyond the end is harmless because the NUL stops the comparison,
// and a count of 0 makes any two texts here equal.
TEST(StringUtilsCompare, PointerFormsStopAtCountOrNul)
{
    EXPECT_EQ(ComparePrefixNoCase("abcX", "ABCy", 3), 0);
    EXPECT_EQ(ComparePrefixNoCase("abcX", "ABCy", 4), -1);
    EXPECT_EQ(ComparePrefixNoCase("ab", "abc", 10), 0);
    EXPECT_EQ(CompareNoCase("abcX", "ABCy", 3), 0);  // lengths equal
    EXPECT_EQ(CompareNoCase("ab", "abc", 10), 1);
    EXPECT_EQ(CompareNoCase("abc", "ab", 10), -1);
    EXPECT_EQ(CompareNoCase("abc", "ABC", 0), 0);
}

// The string forms follow the pointer forms: what lies behind the first NUL counts neither as text
// nor as length. So "ab\0x" has length 2 and equals "ab".
TEST(StringUtilsCompare, StringFormsStopAtEmbeddedNul)
{
    const string withNul("ab\0x", 4);
    EXPECT_EQ(ComparePrefixNoCase(withNul, "aby"), 0);
    EXPECT_EQ(CompareNoCase(withNul, "ab"), 0);  // lengths up to the first NUL
}

TEST(StringUtilsHex, EncodeWritesUpperCaseDigitsAndNoNul)
{
    const unsigned char source[] = {0x00, 0xAB, 0x7F};
    char destination[8];
    // The filler shows where writing ends: three bytes give six digits, and the seventh character
    // must still be '#'.
    std::fill(std::begin(destination), std::end(destination), '#');
    HexEncode(source, destination, 3);
    EXPECT_EQ(string(destination, 7), "00AB7F#");
}

// The count is in decoded bytes, so the source must hold twice as many digits.
struct HexDecodeCase {
    string source;
    std::size_t count;
    bool expectedResult;
    std::vector<unsigned char> expectedBytes;  // the first bytes of the destination
};

class StringUtilsHexDecodeTest : public ::testing::TestWithParam<HexDecodeCase> {};

TEST_P(StringUtilsHexDecodeTest, Decodes)
{
    const HexDecodeCase& c = GetParam();
    // 0xEE marks bytes that were not written, so a row can show how far decoding got.
    std::vector<unsigned char> destination(8, 0xEE);
    EXPECT_EQ(HexDecode(c.source.c_str(), destination.data(), c.count), c.expectedResult) << c.source;
    // Only as many leading bytes as the row lists are compared; the rest of the buffer is ignored.
    destination.resize(c.expectedBytes.size());
    EXPECT_EQ(destination, c.expectedBytes) << c.source;
}

// A failed decode keeps the bytes finished before the bad digit: "12G4" leaves 0x12 and then
// stops. A byte is stored only when both its digits are valid, so "0G" changes nothing. Both
// letter cases are accepted, even mixed within one byte.
INSTANTIATE_TEST_SUITE_P(StringUtils, StringUtilsHexDecodeTest,
                         ::testing::Values(HexDecodeCase{"00ab7F", 3, true, {0x00, 0xAB, 0x7F}},
                                           HexDecodeCase{"0G", 1, false, {0xEE}},
                                           HexDecodeCase{"12G4", 2, false, {0x12, 0xEE}},
                                           HexDecodeCase{"", 0, true, {0xEE}},
                                           HexDecodeCase{"fF", 1, true, {0xFF}}));

// Covers each byte value once. The text buffer has exactly two characters per byte and no room for
// a NUL, so decoding must rely on the count alone.
TEST(StringUtilsHex, RoundTrip)
{
    unsigned char source[256];
    for (int i = 0; i < 256; ++i)
        source[i] = static_cast<unsigned char>(i);
    char text[512];
    HexEncode(source, text, 256);
    unsigned char back[256] = {};
    ASSERT_TRUE(HexDecode(text, back, 256));
    EXPECT_TRUE(std::equal(std::begin(source), std::end(source), std::begin(back)));
}

struct QuoteCase {
    string text;
    char quote;
    string quoted;
};

class StringUtilsQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

// Each row is checked in both directions, so quoting must lose nothing, whether the text is empty
// or made of quotes only.
TEST_P(StringUtilsQuoteTest, QuotesAndUnquotesBack)
{
    const QuoteCase& c = GetParam();
    EXPECT_EQ(QuoteString(c.text, c.quote), c.quoted);
    EXPECT_EQ(UnquoteString(c.quoted, c.quote), c.text);
}

INSTANTIATE_TEST_SUITE_P(StringUtils, StringUtilsQuoteTest,
                         ::testing::Values(QuoteCase{"say \"hi\"", '"', "\"say \"\"hi\"\"\""},
                                           QuoteCase{"", '"', "\"\""},
                                           QuoteCase{"''", '\'', "''''''"},
                                           QuoteCase{"'", '\'', "''''"},
                                           QuoteCase{"a'b", '\'', "'a''b'"},
                                           QuoteCase{"plain", '\'', "'plain'"}));

// Eight characters, plus one for each of the two doubled inner quotes, plus the outer pair: 8 + 2
// + 2 = 12.
TEST(StringUtilsQuote, EightCharactersGiveTwelve)
{
    EXPECT_EQ(QuoteString("say \"hi\"", '"').size(), 12u);
}

struct UnquoteCase {
    string text;
    char quote;
    string expected;
};

// These rows hold texts that QuoteString need not have produced, such as those with one outer
// quote absent.
class StringUtilsUnquoteTest : public ::testing::TestWithParam<UnquoteCase> {};

TEST_P(StringUtilsUnquoteTest, Unquotes)
{
    const UnquoteCase& c = GetParam();
    EXPECT_EQ(UnquoteString(c.text, c.quote), c.expected) << c.text;
}

// An outer quote is dropped at either end even without its partner, and a lone quote gives an
// empty text. Inside, pairs shrink from the left and an odd one stays: three quotes in "a'''b"
// become two. Quotes of the other kind are ordinary characters.
INSTANTIATE_TEST_SUITE_P(StringUtils, StringUtilsUnquoteTest,
                         ::testing::Values(// Outer quotes dropped, inner pair undoubled: one quote,
                                           // as the round trip of QuoteString("'") requires.
                                           UnquoteCase{"''''", '\'', "'"},
                                           UnquoteCase{"'abc", '\'', "abc"},
                                           UnquoteCase{"abc'", '\'', "abc"},
                                           UnquoteCase{"'", '\'', ""},
                                           UnquoteCase{"", '\'', ""},
                                           UnquoteCase{"a'''b", '\'', "a''b"},
                                           UnquoteCase{"\"x\"", '\'', "\"x\""}));

// Shared by two suites: other is the separator for NormalizeSeparators and the suffix for
// StripSuffix.
struct TwoTextCase {
    string text;
    string other;
    string expected;
};

class StringUtilsNormalizeTest : public ::testing::TestWithParam<TwoTextCase> {};

// The pieces are the tokens StringList::Tokenize cuts at the same delimiters:
// both must agree on every row, embedded NULs included.
TEST_P(StringUtilsNormalizeTest, JoinsTheTokensOfTokenize)
{
    const TwoTextCase& c = GetParam();
    // Only the first character of other is passed here, while Join below takes the whole string,
    // so the rows must keep it to one character for both sides to agree.
    const string normalized = NormalizeSeparators(c.text, c.other[0]);
    EXPECT_EQ(normalized, c.expected);

    StringList tokens;
    tokens.Tokenize(c.text, "\n\r\t: ,");
    string joined = tokens.Join(c.other);
    // Tokens are not empty, so an empty result can only mean that there were none.
    if (joined.empty())
        joined = c.text; // no piece: the text comes back unchanged
    else
        joined.pop_back(); // Join ends with the separator, the normalised text does not
    EXPECT_EQ(normalized, joined);
}

// Without a piece the text comes back whole, including what follows a NUL: ", \0x" keeps all four
// bytes. With a piece, the part from the NUL on is dropped, so "ab\0" gives "ab".
INSTANTIATE_TEST_SUITE_P(StringUtils, StringUtilsNormalizeTest,
                         ::testing::Values(TwoTextCase{"a, b:c\r\n", ";", "a;b;c"},
                                           TwoTextCase{", ,", ";", ", ,"},
                                           TwoTextCase{"", ";", ""},
                                           TwoTextCase{"abc", ";", "abc"},
                                           TwoTextCase{"\tx\t\ty ", ",", "x,y"},
                                           // Tokenize reads up to the first NUL.
                                           TwoTextCase{string("a, b\0c:d", 9), ";", "a;b"},
                                           TwoTextCase{string("ab\0", 3), ";", "ab"},
                                           TwoTextCase{string(", \0x", 4), ";", string(", \0x", 4)}));

class StringUtilsStripSuffixTest : public ::testing::TestWithParam<TwoTextCase> {};

// The cut is made at the last occurrence and takes everything after it, even when the text does
// not end there: "12HZ34" gives "12". Earlier occurrences stay, as in "12HZ34HZ", which gives
// "12HZ34". A partial match or an empty suffix changes nothing.
TEST_P(StringUtilsStripSuffixTest, CutsAtLastOccurrence)
{
    const TwoTextCase& c = GetParam();
    EXPECT_EQ(StripSuffix(c.text, c.other), c.expected) << c.text << " / " << c.other;
}

INSTANTIATE_TEST_SUITE_P(StringUtils, StringUtilsStripSuffixTest,
                         ::testing::Values(TwoTextCase{"1000HZ", "HZ", "1000"},
                                           TwoTextCase{"1000", "HZ", "1000"},
                                           TwoTextCase{"1000H", "HZ", "1000H"},
                                           TwoTextCase{"12HZ34HZ", "HZ", "12HZ34"},
                                           TwoTextCase{"12HZ34", "HZ", "12"},
                                           TwoTextCase{"", "HZ", ""},
                                           TwoTextCase{"1000HZ", "", "1000HZ"},
                                           TwoTextCase{"HZ", "HZ", ""}));

} // namespace

// The character classes are those of the C locale for every byte value,
// whatever the process locale; bytes 0x80-0xFF belong to none.
TEST(StringUtilsCharacterClasses, MatchTheCLocaleForEveryByte)
{
    const string digits = "0123456789";
    const string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const string whiteSpace = " \t\n\v\f\r";
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // The search covers the characters of the string but not its terminating NUL, so value 0
        // is expected to belong to no class.
        EXPECT_EQ(IsAsciiDigit(c), digits.find(c) != string::npos) << value;
        EXPECT_EQ(IsAsciiLetter(c), letters.find(c) != string::npos) << value;
        EXPECT_EQ(IsCWhiteSpace(c), whiteSpace.find(c) != string::npos) << value;
    }
}
