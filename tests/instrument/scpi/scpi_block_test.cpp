// Block headers in front of binary query answers.
#include "instrument/scpi/ScpiBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using std::string;

struct BlockCase {
    string name;
    string answer;
    // True in each row whose answer starts with '#', even "#Zdata" and a lone "#", which keep kind
    // NoHeader and their whole text as data.
    bool valid;
    // The count the header states, not the size of data: "#3512xyz" gives 512 with three bytes
    // behind it. Indefinite and image forms state none and give 0.
    std::int64_t length;
    std::uint8_t kind;
    string data;
};

class ScpiBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ScpiBlockTest, StripsTheHeader)
{
    const BlockCase& c = GetParam();
    // The string constructor and the pointer-with-size constructor have to agree on each row.
    for (const ScpiBlock& block : {ScpiBlock(c.answer), ScpiBlock(c.answer.data(), c.answer.size())}) {
        EXPECT_EQ(block.valid, c.valid);
        EXPECT_EQ(block.length, c.length);
        EXPECT_EQ(block.kind, c.kind);
        EXPECT_EQ(block.data, c.data);
    }
}

// Ten characters, to match the counts in "#210" (two digits, 10) and "#800000010" (eight digits,
// 00000010).
const string tenBytes("0123456789");
const string sixteenBytes("ABCDEFGHIJKLMNOP");

// Binary length bytes come low byte first: 0x10 0x00 is 16, and 0x01 0x80 is 0x8001, which must
// not turn negative. The "#A" literal with a zero byte needs its explicit size of 4, or the string
// would end before that byte. Row names become part of the test names, so they must be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Forms, ScpiBlockTest,
    ::testing::Values(
        BlockCase{"PlainText", "+113,\"Undefined header\"\n", false, 0, ScpiBlock::NoHeader,
                  "+113,\"Undefined header\"\n"},
        BlockCase{"Empty", "", false, 0, ScpiBlock::NoHeader, ""},
        BlockCase{"Definite", "#210" + tenBytes + "\n", true, 10, ScpiBlock::DecimalLength, tenBytes + "\n"},
        BlockCase{"LeadingZeros", "#800000010" + tenBytes, true, 10, ScpiBlock::DecimalLength, tenBytes},
        BlockCase{"ThreeDigits", "#3512xyz", true, 512, ScpiBlock::DecimalLength, "xyz"},
        BlockCase{"AllZeroDigits", "#3000abc", true, 0, ScpiBlock::DecimalLength, "abc"},
        BlockCase{"Indefinite", "#0" + tenBytes, true, 0, ScpiBlock::DecimalLength, tenBytes},
        BlockCase{"NineDigitsCutShort", "#9123", true, 123, ScpiBlock::DecimalLength, ""},
        BlockCase{"DigitCountOnly", "#9", true, 0, ScpiBlock::DecimalLength, ""},
        BlockCase{"SignInDigitsIsNoLength", "#3-12abc", true, 0, ScpiBlock::DecimalLength, "abc"},
        BlockCase{"BinaryA", string("#A\x10\x00", 4) + sixteenBytes, true, 16, ScpiBlock::BinaryLength,
                  sixteenBytes},
        BlockCase{"BinaryTHighByte", string("#T\x01\x80", 4) + "x", true, 0x8001, ScpiBlock::BinaryLength, "x"},
        BlockCase{"BinaryCutShort", "#A\x05", true, 0, ScpiBlock::BinaryLength, ""},
        BlockCase{"BinaryHeaderOnly", "#T", true, 0, ScpiBlock::BinaryLength, ""},
        BlockCase{"Image", "#IPNGDATA", true, 0, ScpiBlock::ImageData, "PNGDATA"},
        BlockCase{"UnknownForm", "#Zdata", true, 0, ScpiBlock::NoHeader, "#Zdata"},
        BlockCase{"HashAlone", "#", true, 0, ScpiBlock::NoHeader, "#"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// The header alone, as a read in progress sees it after each piece: whether
// it is a known form, whether all of it is in, and the length it counts.
struct ExtentCase {
    string name;
    string start; // of an answer
    bool known;
    // False while header bytes are still due: "#35" announces three digits and has one.
    bool headerComplete;
    bool counted;
    // Stays 0 until the header is complete, so the 5 of "#35" is not taken for a length.
    std::uint64_t length;
    // The size of the full header, including bytes not yet in: "#9" gives 2 + 9 = 11. It is 0 for
    // an unknown form.
    std::size_t headerSize;
};

TEST(ScpiBlock, ExtentFromTheHeaderAlone)
{
    // A line feed rules out a decimal header, whose count is all digits, but is a possible length
    // byte after "#T". A sign makes "#3-12abc" unknown here, where the constructor reports it
    // valid with length 0.
    const std::vector<ExtentCase> cases = {
        {"empty", "", false, false, false, 0, 0},
        {"text", "+1.5E+00\n", false, false, false, 0, 0},
        {"hash alone", "#", false, false, false, 0, 0},
        {"unknown form", "#Zdata", false, false, false, 0, 0},
        {"hex number", "#H1F\n", false, false, false, 0, 0},
        {"decimal", "#3512xyz", true, true, true, 512, 5},
        {"decimal, leading zeros", "#800000010abc", true, true, true, 10, 10},
        {"decimal, digits still due", "#35", true, false, true, 0, 5},
        {"decimal, digit count only", "#9", true, false, true, 0, 11},
        {"decimal, a line feed among the digits", "#3\n", false, false, false, 0, 0},
        {"decimal, a sign among the digits", "#3-12abc", false, false, false, 0, 0},
        {"indefinite", "#0ab\ncd", true, true, false, 0, 2},
        {"binary A", string("#A\x10\x00", 4) + "data", true, true, true, 16, 4},
        {"binary T, high byte", string("#T\x01\x80", 4), true, true, true, 0x8001, 4},
        {"binary, length byte is a line feed", "#T\n", true, false, true, 0, 4},
        {"image", "#I\x89PNG", true, true, false, 0, 2},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScpiBlock::Extent e = ScpiBlock::ReadExtent(c.start.data(), c.start.size());
        EXPECT_EQ(c.known, e.known);
        EXPECT_EQ(c.headerComplete, e.headerComplete);
        EXPECT_EQ(c.counted, e.counted);
        EXPECT_EQ(c.length, e.length);
        EXPECT_EQ(c.headerSize, e.headerSize);
        // A whole counted header reads the length the parser finds.
        if (e.headerComplete && e.counted) {
            EXPECT_EQ(static_cast<std::int64_t>(e.length), ScpiBlock(c.start).length);
        }
    }
    EXPECT_FALSE(ScpiBlock::ReadExtent(nullptr, 4).known);
}

TEST(ScpiBlock, KeepsEveryByteOfBinaryData)
{
    // Three header bytes and four data bytes make 7; without the size the string would end at the
    // first zero byte.
    string image("#14\x00\xFF\n\x00", 7);
    ScpiBlock block(image);
    EXPECT_EQ(block.length, 4);
    EXPECT_EQ(block.data, string("\x00\xFF\n\x00", 4));

    // Null with size 0 gives the same result as an empty answer.
    ScpiBlock none(nullptr, 0);
    EXPECT_FALSE(none.valid);
    EXPECT_TRUE(none.data.empty());
}

} // namespace
