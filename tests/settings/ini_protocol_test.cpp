/*
 * Checks the contract between the reader and writer of an in-memory INI store: how text is parsed,
 * how stored values are laid out as text, and what typed reads return for it. The common path is
 * to fill a store through its constructor or its write calls, compare ToText with an exact string,
 * then build a second store from that text and query it. This way a change on one side that the
 * other does not follow shows up as a failed round trip. Every test creates its own stores, so the
 * tests can run in any order, while within a test the calls often build on one another.
 */
#include "settings/IniMemory.h"
#include "tests/support/TraceLines.h"
#include "tests/support/ListItems.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

using Tolvex::IniMemory;
using Tolvex::StringList;

namespace {

using TestSupport::Items;
using TestSupport::ListOf;

// Each row's written text must also be a fixed point: reading it and writing it again gives the
// same text. The writer puts an empty line before every section header, even at the very start,
// and the reader skips empty lines, so that separator does not turn into a key in the second
// round. Unnamed keys have no header, so they must come first; in the "[]" row, k=v is read last
// yet written ahead of [S].
TEST(IniText, ParsedTextIsWrittenInTheStoreFormat)
{
    struct Case {
        const char* what;
        // A std::string with an explicit length is needed for the NUL row: built from a plain
        // pointer, the text would end at the NUL and the reader would never meet the characters
        // after it.
        std::string input;
        std::string written;
    } cases[] = {
        {"unnamed keys first, empty value as key alone", "Mask=5\nHost\n", "Host\nMask=5\n"},
        {"sections merge case-insensitively, first spelling kept", "[Main]\na=1\n[MAIN]\nb=2\n",
         "\n[Main]\na=1\nb=2\n"},
        {"keys merge case-insensitively, last spelling and value win", "Mask=5\nmask=7\n", "mask=7\n"},
        {"a key's spelling follows its last write in a section", "[Main]\nKey=1\nother=2\n[MAIN]\nKEY=3\n",
         "\n[Main]\nKEY=3\nother=2\n"},
        {"key order: case-insensitive, longer first within a common part", "Key=1\nkey2=2\nalpha=3\n",
         "alpha=3\nkey2=2\nKey=1\n"},
        {"lines without '=' are keys, comments included", "; note\n#x\n", "#x\n; note\n"},
        {"value keeps further '='", "k=a=b\n", "k=a=b\n"},
        {"nothing is trimmed", " k = v \n\n\n", " k = v \n"},
        {"an empty key only creates the section", "=lost\n[S]\n=x\n", "\n[S]\n"},
        {"section name runs to the last ']'", "[A]b]tail\nk=v\n", "\n[A]b]\nk=v\n"},
        {"'[' without ']' is a key", "[open\n", "[open\n"},
        {"[] returns outside every section", "[S]\nx=1\n[]\nk=v\n", "k=v\n\n[S]\nx=1\n"},
        {"Windows line ends", "a=1\r\n[S]\r\nb=2\r\n", "a=1\n\n[S]\nb=2\n"},
        {"text after a CR inside a line is dropped", "k=a\rb=c\n", "k=a\n"},
        {"a NUL ends the line's text", std::string("k=a\0b\n", 6), "k=a\n"},
        {"blanks in a section name belong to it", "[ S ]\nk\n", "\n[ S ]\nk\n"},
        {"last line without line end", "a=1\nb=2", "a=1\nb=2\n"},
        {"sections sorted, keys of sections sorted", "[b]\nz=1\ny=2\n[A]\nk=3\n", "\n[A]\nk=3\n\n[b]\ny=2\nz=1\n"},
    };
    for (const auto& c : cases) {
        IniMemory ini(c.input, 100000);
        EXPECT_EQ(c.written, ini.ToText()) << c.what;
        IniMemory again(ini.ToText(), 100000);
        EXPECT_EQ(c.written, again.ToText()) << c.what << " (second round)";
    }
}

// The line limit counts one more than the characters kept, so a limit of 10 keeps 9. An over-long
// line is still stored in its shortened form, under the section that is open at that point, but
// nothing after it is read: in the last row the cut key lands in [S] and "after" is lost.
TEST(IniText, OverLongLinesEndTheReading)
{
    struct Case {
        std::int32_t limit;
        std::string input;
        std::string written;
    } cases[] = {
        {10, "123456789012\nk=v\n", "123456789\n"}, // 9 characters kept, the rest of the input ignored
        {10, "123456789\nk=v\n", "123456789\nk=v\n"}, // exactly limit - 1 fits
        {10, "k=v\n[S]\n1234567890123\nafter\n", "k=v\n\n[S]\n123456789\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, IniMemory(c.input, c.limit).ToText()) << c.input;

    // The same rule at a limit of 100000: of 150000 characters 99999 remain as a key, and b=2,
    // which follows, must not appear.
    const std::string longLine(150000, 'x');
    IniMemory ini("a=1\n" + longLine + "\nb=2\n", 100000);
    EXPECT_EQ("a=1\n" + longLine.substr(0, 99999) + "\n", ini.ToText());
}

// Section names, keys and values are each cut at their first CR or LF when the text is made.
// Without the cut, "a\r\nInjected=1" would read back as a second key, and "S\n[T]" as another
// section.
TEST(IniText, WriterNeverWritesLineEndsInsideNamesOrValues)
{
    IniMemory ini;
    ini.SetValue("", "k", "a\r\nInjected=1");
    ini.SetValue("", "two\nlines", "v");
    ini.SetValue("S\n[T]", "x", "1\r[U]");
    const std::string text = ini.ToText();
    EXPECT_EQ("k=a\ntwo=v\n\n[S]\nx=1\n", text);
    EXPECT_EQ(text, IniMemory(text, 100000).ToText()); // what is written is what is read back
}

// SetValue has to refuse a line the reader would cut, because the reader also drops everything
// after such a line. The length is measured on the finished line: "k=1234567" has 9 characters and
// passes, "k=12345678" has 10 and is refused. A header counts its brackets, so a section name may
// have at most 7 characters here.
TEST(IniText, WriterRefusesLinesLongerThanTheReaderTakes)
{
    // With a line limit of 10 the reader keeps 9 characters of a line.
    struct Case {
        const char* what;
        std::string section;
        std::string key;
        std::string value;
        bool stored;
    } cases[] = {
        {"key=value of 9 characters", "", "k", "1234567", true},
        {"key=value of 10 characters", "", "k", "12345678", false},
        {"key alone of 9 characters", "", "123456789", "", true},
        {"key alone of 10 characters", "", "1234567890", "", false},
        {"a line break cuts the value before it is measured", "", "k", "1234567\n89", true},
        {"section header of 9 characters", "1234567", "k", "v", true},
        {"a refused value leaves the previous one", "1234567", "k", "12345678", false},
        {"section header of 10 characters", "12345678", "k", "v", false},
        {"section header alone of 10 characters", "12345678", "", "", false},
    };
    for (const auto& c : cases) {
        IniMemory ini("[1234567]\nk=old\nz=1\n", 10);
        // The state is taken before the write so that a refusal can be shown to change nothing:
        // the old value stays, and a section that did not exist is not created. "<absent>" tells a
        // missing key from one stored with an empty value.
        const std::string before = ini.GetValue(c.section, c.key, "<absent>");
        const bool hadSection = ini.HasSection(c.section);
        TestSupport::TraceLines trace;
        // The result, the stored value and the trace must agree: a refusal returns false and
        // leaves exactly one trace line, a success none. For the row with a line break, GetValue
        // still returns the whole value with the break in it; only the text from ToText is cut.
        EXPECT_EQ(c.stored, ini.SetValue(c.section, c.key, c.value)) << c.what;
        // A refused value leaves what was there before, or nothing.
        EXPECT_EQ(c.stored ? c.value : before, ini.GetValue(c.section, c.key, "<absent>")) << c.what;
        EXPECT_EQ(hadSection || c.stored, ini.HasSection(c.section)) << c.what;
        EXPECT_EQ(c.stored ? 0u : 1u, trace.Lines().size()) << c.what;
        // Whatever was stored reads back whole, and so does every line after it.
        IniMemory back(ini.ToText(), 10);
        EXPECT_EQ(ini.ToText(), back.ToText()) << c.what;
        // z is written after k in the same section, so it is the first thing lost if an over-long
        // k line gets into the text.
        EXPECT_EQ("1", back.GetValue("1234567", "z", "")) << c.what;
    }

    // The default limit: 99999 characters a line, so "Mask=" leaves 99994 for the value.
    IniMemory ini;
    TestSupport::TraceLines trace;
    ini.WriteString("After", "1");
    ini.WriteString("Mask", std::string(99994, 'x'));
    // "Long=" also takes 5 characters, so this line would have 100000, one more than fits. The
    // write stores nothing, and its single trace line names the key in quotes.
    ini.WriteString("Long", std::string(99995, 'y'));
    EXPECT_FALSE(ini.HasKey("", "Long"));
    ASSERT_EQ(1u, trace.Lines().size());
    EXPECT_NE(std::string::npos, trace.Lines()[0].find("\"Long\"")) << trace.Lines()[0];
    IniMemory back(ini.ToText(), IniMemory::DefaultMaxLineLength);
    EXPECT_EQ(std::string(99994, 'x'), back.ReadString("Mask", ""));
    EXPECT_EQ("1", back.ReadString("After", ""));
}

// A number out of range is held at the limit of the type being read, which differs from text that
// is no number. 1e39 fits a double but exceeds FLT_MAX, about 3.4e38, so ReadFloat gives FLT_MAX;
// "abc" gives 0 even though the default is 9.0.
TEST(IniValues, NumbersBeyondTheRangeReadAsTheLargestOfTheirSign)
{
    IniMemory ini;
    ini.WriteDouble("Max", DBL_MAX);
    ini.WriteDouble("Lowest", -DBL_MAX);
    ini.WriteString("Huge", "1e999");
    ini.WriteString("HugeFloat", "1e39");
    ini.WriteString("LowestFloat", "-1e39");
    ini.WriteString("Letters", "abc");
    IniMemory back(ini.ToText(), IniMemory::DefaultMaxLineLength);
    EXPECT_EQ(DBL_MAX, back.ReadDouble("Max", 0));
    EXPECT_EQ(-DBL_MAX, back.ReadReal("Lowest", 0));
    EXPECT_EQ(DBL_MAX, back.ReadDouble("Huge", 0));
    EXPECT_EQ(FLT_MAX, back.ReadFloat("HugeFloat", 0));
    EXPECT_EQ(-FLT_MAX, back.ReadFloat("LowestFloat", 0));
    EXPECT_EQ(0.0, back.ReadDouble("Letters", 9.0)); // still no number at all
}

TEST(IniValues, TypedValuesHaveTheirTextFormsAndReadBack)
{
    IniMemory ini;
    ini.WriteBool("BoolTrue", true);
    ini.WriteBool("BoolFalse", false);
    ini.WriteInt("Int", -5);
    ini.WriteUInt("UInt", 4294967295u);
    // A 64-bit value takes two keys, each a signed 32-bit decimal: the plain name holds the low
    // half and the name with "_" the high half. Here the high half 0x12345678 is written as
    // 305419896, and the low half 0x9ABCDEF0 as -1698898192.
    ini.WriteUInt64("U64", 0x123456789ABCDEF0ull);
    ini.WriteInt64("I64", -2);
    ini.WriteFloat("FloatBig", 1234567.0f);
    ini.WriteFloat("FloatHalf", 0.5f);
    ini.WriteDouble("Tenth", 0.1);
    ini.WriteReal("Third", 1.0 / 3.0);
    // Arrays are written as the hex digits of their bytes, lowest byte first: 1 becomes 01000000
    // and 1.0f becomes 0000803F. A flag takes one byte, and an empty array leaves the key alone
    // without '='.
    ini.WriteIntArray("Ints", {1, -1});
    ini.WriteFloatArray("Floats", {1.0f});
    ini.WriteBoolArray("Flags", {1, 0, 1});
    ini.WriteIntArray("NoInts", {});
    ini.WriteString("Text", " keep  blanks ");

    // Within a common part the longer name sorts first: I64_ before I64.
    EXPECT_EQ("BoolFalse=0\nBoolTrue=1\nFlags=010001\nFloatBig=1.23457e+06\nFloatHalf=0.5\nFloats=0000803F\n"
              "I64_=-1\nI64=-2\nInts=01000000FFFFFFFF\nInt=-5\nNoInts\nTenth=0.1\nText= keep  blanks \n"
              "Third=0.3333333333333333\nU64_=305419896\nU64=-1698898192\nUInt=-1\n",
              ini.ToText());

    IniMemory back(ini.ToText(), 100000);
    EXPECT_TRUE(back.ReadBool("BoolTrue", false));
    EXPECT_FALSE(back.ReadBool("BoolFalse", true));
    EXPECT_EQ(-5, back.ReadInt("Int", 0));
    EXPECT_EQ(4294967295u, back.ReadUInt("UInt", 0));
    EXPECT_EQ(0x123456789ABCDEF0ull, back.ReadUInt64("U64", 0));
    EXPECT_EQ(-2, back.ReadInt64("I64", 0));
    // Float text carries six significant digits, so 1234567 is written as 1.23457e+06 and comes
    // back as 1234570. Such a value does not survive the round trip exactly.
    EXPECT_FLOAT_EQ(1234570.0f, back.ReadFloat("FloatBig", 0));
    EXPECT_EQ(0.1, back.ReadDouble("Tenth", 0));
    EXPECT_DOUBLE_EQ(1.0 / 3.0, back.ReadReal("Third", 0));
    std::vector<std::int32_t> ints;
    EXPECT_EQ(2u, back.ReadIntArray("Ints", ints));
    EXPECT_EQ((std::vector<std::int32_t>{1, -1}), ints);
    std::vector<float> floats;
    EXPECT_EQ(1u, back.ReadFloatArray("Floats", floats));
    EXPECT_EQ(std::vector<float>{1.0f}, floats);
    std::vector<std::uint8_t> flags;
    EXPECT_EQ(3u, back.ReadBoolArray("Flags", flags));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 1}), flags);
    EXPECT_EQ(" keep  blanks ", back.ReadString("Text", ""));
}

// Numeric reads take the number at the start of the text and ignore what follows, so "1x" is true
// and "1.5e3x" is 1500. A 0x prefix means hex and a leading 0 octal, which is why "09" stops
// before the 9 and yields 0. The default applies only to missing or empty values.
TEST(IniValues, StoredTextsConvertWithTheDocumentedFallbacks)
{
    IniMemory ini("hex=0x3F\noct=010\nbadOct=09\nneg=-1\nblank= 12\nletters=abc\nempty=\n"
                  "b0=0\nb7= 7\nbx=x\nb1x=1x\nf=1.5e3x\nfbad=abc\nlow=7\n",
                  100000);
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {
        {"hex", 63}, {"oct", 8}, {"badOct", 0}, {"neg", -1}, {"blank", 12},
        {"letters", 0}, // does not convert: 0, not the default
        {"empty", 42},  // empty: the default
        {"missing", 42},
    };
    for (const auto& c : ints)
        EXPECT_EQ(c.expected, ini.ReadInt(c.key, 42)) << c.key;

    struct BoolCase {
        const char* key;
        bool defaultValue;
        bool expected;
    } bools[] = {
        {"b0", true, false}, {"b7", false, true}, {"bx", true, false}, {"b1x", false, true},
        {"empty", true, true}, {"missing", true, true},
    };
    for (const auto& c : bools)
        EXPECT_EQ(c.expected, ini.ReadBool(c.key, c.defaultValue)) << c.key;

    EXPECT_FLOAT_EQ(1500.0f, ini.ReadFloat("f", 9.0f));
    EXPECT_EQ(0.0, ini.ReadDouble("fbad", 9.0));
    EXPECT_EQ(9.0, ini.ReadDouble("empty", 9.0));
    EXPECT_EQ(9.0f, ini.ReadFloat("missing", 9.0f));
    // Only the low half is stored: the high half comes from the default.
    EXPECT_EQ(0xAAAAAAAA00000007ull, ini.ReadUInt64("low", 0xAAAAAAAA55555555ull));
    EXPECT_EQ("", ini.ReadString("empty", "default")); // present but empty is not missing
    EXPECT_EQ("default", ini.ReadString("missing", "default"));

    ini.SetCurrentSection("Other"); // typed reads work on the current section
    EXPECT_EQ(42, ini.ReadInt("hex", 42));
}

// What the lists look like in the text (their round trip is in
// string_list_settings_test.cpp).
TEST(IniValues, StringListsInTheText)
{
    IniMemory ini;
    // The plain form ends every item with the character 3, the last one included. The expected
    // literal is split after \x03 because a hex escape takes in all hex digits that follow, and
    // 'b' is one.
    ini.WriteStringList("L", ListOf({"a", "b"}), false);
    EXPECT_EQ("L=a\x03" "b\x03\n", ini.ToText());

    // A shorter indexed list removes the keys of the higher indexes.
    ini.WriteStringList("I", ListOf({"1", "2", "3", "4", "5"}), true);
    // Indexed items live under I0, I1 and so on with no stored count. If I2 to I4 stayed behind, a
    // read that runs until the first gap would return five items instead of two.
    ini.WriteStringList("I", ListOf({"x", "y"}), true);
    EXPECT_FALSE(ini.HasKey("", "I2"));
    EXPECT_FALSE(ini.HasKey("", "I4"));
    StringList read;
    EXPECT_EQ(2u, ini.ReadStringList("I", read, true));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Items(read));

    // Indexed reading stops at the first gap; a missing plain list is empty.
    IniMemory gap("G0=a\nG2=c\n", 100000);
    EXPECT_EQ(1u, gap.ReadStringList("G", read, true));
    EXPECT_EQ(0u, gap.ReadStringList("Missing", read, false));
    EXPECT_EQ(0u, read.Count());
}

// The hex digits are decoded over the bytes already in the vector, which grows to the number of
// whole elements but never shrinks. The result is the vector's size afterwards, not the number of
// elements decoded, except that empty text gives 0. In the row with {7, 0x100}, the fifth byte 02
// replaces only the lowest byte of the second element, making 0x102.
TEST(IniValues, ArrayReadsStayInsideTheVector)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::int32_t> before;
        std::vector<std::int32_t> after;
        std::size_t result;
    } cases[] = {
        {"grows to the stored count", "0100000002000000", {}, {1, 2}, 2},
        {"never shortens", "01000000", {7, 8, 9}, {1, 8, 9}, 3},
        {"a partial element is not added", "0100000002", {}, {1}, 1},
        {"a partial element lands inside a longer vector", "0100000002", {7, 0x100}, {1, 0x102}, 2},
        {"decoding stops at a bad pair", "01000000ZZ000000", {5, 5}, {1, 5}, 2},
        {"fewer digits than one element", "0102", {}, {}, 0},
        {"empty text leaves the vector", "", {3, 4}, {3, 4}, 0},
    };
    for (const auto& c : cases) {
        IniMemory ini;
        ini.SetValue("", "A", c.text);
        std::vector<std::int32_t> values = c.before;
        EXPECT_EQ(c.result, ini.ReadIntArray("A", values)) << c.what;
        EXPECT_EQ(c.after, values) << c.what;
    }
    IniMemory ini("F=01Z\nOdd=010\n", 100000);
    std::vector<std::uint8_t> flags{9, 9};
    EXPECT_EQ(2u, ini.ReadBoolArray("Odd", flags)); // three digits: one whole flag
    EXPECT_EQ((std::vector<std::uint8_t>{1, 9}), flags);
    std::vector<float> floats;
    // "01Z" yields one good byte at most, less than the four a float needs, so no element is
    // added.
    EXPECT_EQ(0u, ini.ReadFloatArray("F", floats));
    EXPECT_TRUE(floats.empty());
}

TEST(IniStore, AWriteUnderOtherLetterCaseReplacesTheKeyAndKeepsItsSpelling)
{
    IniMemory ini;
    ini.SetCurrentSection("Main");
    ini.WriteUInt("Mask", 5);
    ini.WriteString("other", "x");
    ini.SetCurrentSection("MAIN"); // the section keeps the spelling it was created with
    ini.WriteUInt("MASK", 6);
    StringList keys;
    // Two keys, not three, show that MASK replaced Mask. Spelling follows opposite rules: the key
    // takes that of the latest write, the section keeps its first.
    ini.GetKeys("main", keys);
    EXPECT_EQ((std::vector<std::string>{"MASK", "other"}), Items(keys));
    EXPECT_EQ(6u, ini.ReadUInt("mask", 0));
    EXPECT_EQ("\n[Main]\nMASK=6\nother=x\n", ini.ToText());
}

TEST(IniStore, SectionAndKeyOperations)
{
    IniMemory ini("top=1\n[S]\nb=2\na\n[Empty]\n", 100000);
    EXPECT_TRUE(ini.HasSection("s"));
    EXPECT_TRUE(ini.HasSection("Empty"));
    EXPECT_FALSE(ini.HasSection("None"));
    EXPECT_TRUE(ini.HasKey("S", "B"));
    EXPECT_FALSE(ini.HasKey("S", "top"));
    ini.SetCurrentSection("S");
    EXPECT_TRUE(ini.HasKey("a"));

    StringList lines;
    lines.Add("kept");
    EXPECT_TRUE(ini.GetSectionLines(lines));
    // Lines are appended in key order after what the list already holds. An empty value is given
    // as "a=" here, unlike in ToText, where the key stands alone.
    EXPECT_EQ((std::vector<std::string>{"kept", "a=", "b=2"}), Items(lines));
    EXPECT_FALSE(ini.GetSectionLines("None", lines));
    StringList keys;
    ini.GetKeys("", keys);
    ini.GetKeys("None", keys);
    EXPECT_EQ(std::vector<std::string>{"top"}, Items(keys));

    // The result tells whether the section exists, not whether a key was removed.
    EXPECT_TRUE(ini.RemoveKey("S", "missing")); // the section exists
    EXPECT_FALSE(ini.RemoveKey("None", "a"));
    EXPECT_TRUE(ini.RemoveKey("b"));
    EXPECT_FALSE(ini.HasKey("S", "b"));
    EXPECT_TRUE(ini.RemoveSection("empty"));
    EXPECT_FALSE(ini.RemoveSection("empty"));
    EXPECT_TRUE(ini.RemoveSection()); // the current section, S
    EXPECT_EQ("top=1\n", ini.ToText());

    // Clear empties the store and returns to the unnamed section, but the line limit given to the
    // constructor stays in force.
    IniMemory limited("k=v\n", 10);
    limited.SetCurrentSection("X");
    limited.Clear();
    EXPECT_EQ("", limited.ToText());
    EXPECT_EQ("", limited.CurrentSection());
    EXPECT_EQ(10, limited.MaxLineLength());
}

} // namespace
