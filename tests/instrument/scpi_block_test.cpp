// Block headers in front of binary query answers.
#include "instrument/ScpiBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using std::string;

struct BlockCase {
    string name;
    string answer;
    // Tells that the answer starts with '#', not that a header was stripped. That shows in kind:
    // "#Zdata" is valid but NoHeader, and stays whole in data.
    bool valid;
    // Taken from the header alone and not checked against what arrived: "#9123" promises nine
    // digits, has three, and gives 123 with empty data.
    std::int64_t length;
    std::uint8_t kind;
    string data;
};

class ScpiBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ScpiBlockTest, StripsTheHeader)
{
    const BlockCase& c = GetParam();
    // Each answer goes through both constructors, so a row fails if either one differs.
    for (const ScpiBlock& block : {ScpiBlock(c.answer), ScpiBlock(c.answer.data(), c.answer.size())}) {
        EXPECT_EQ(block.valid, c.valid);
        EXPECT_EQ(block.length, c.length);
        EXPECT_EQ(block.kind, c.kind);
        EXPECT_EQ(block.data, c.data);
    }
}

const string tenBytes("0123456789");
const string sixteenBytes("ABCDEFGHIJKLMNOP");

// The digit after '#' says how many digits of count follow: "#210" has two, 10, and "#3000" has
// three that count nothing. After "#A" or "#T" the count is two bytes, low byte first, so 0x01
// 0x80 is 0x8001 = 32769.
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

TEST(ScpiBlock, KeepsEveryByteOfBinaryData)
{
    // The size of 7 covers "#14" and four data bytes. Two of those are zero, and without it the
    // literal would be cut at the first.
    string image("#14\x00\xFF\n\x00", 7);
    ScpiBlock block(image);
    EXPECT_EQ(block.length, 4);
    EXPECT_EQ(block.data, string("\x00\xFF\n\x00", 4));

    // No bytes at all is treated like an empty answer.
    ScpiBlock none(nullptr, 0);
    EXPECT_FALSE(none.valid);
    EXPECT_TRUE(none.data.empty());
}

} // namespace
