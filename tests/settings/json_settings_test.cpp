/*
 * Checks how settings are kept as JSON, from single values in memory up to files on disk and
 * requests by path. The JsonProtocol tests write typed values and read them back from the same
 * document or from its saved text, which pins down both the stored form and the conversion back.
 * The JsonFiles tests pass state through files in a temporary folder: what one object saves, or
 * the test writes by hand, a later one loads, so the order of the blocks matters. The
 * JsonNameValue tests start from a prepared document and read or change it through dotted and
 * indexed paths.
 */
#include "tests/support/TestFiles.h"
#include "tests/support/TraceLines.h"
#include "foundation/diagnostics/Trace.h"
#include "platform/os/Os.h"
#include "settings/IniSetting.h"
#include "foundation/files/FileUtils.h"
#include "settings/JsonSaver.h"
#include "tests/support/TempFolder.h"

#include <Poco/Exception.h>
#include <Poco/JSON/JSONException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Tolvex::JsonFile;
using Tolvex::JsonProtocol;
using Tolvex::JsonSaver;

using TestSupport::ReadFile;
using TestSupport::TraceLines;
using TestSupport::WriteFile;

namespace {

// Prints the document without indentation on one line. The members come out sorted by name, not in
// the order of writing, so expected texts must list them alphabetically: "Mask" is written first
// below but printed fifth.
std::string compact(JsonProtocol& json)
{
    std::ostringstream out;
    json.Document()->stringify(out);
    return out.str();
}

TEST(JsonProtocol, TypedValuesBecomeTheDocumentedJsonKinds)
{
    JsonProtocol json;
    // The unsigned 5 is stored as the text "5" while the signed 5 stays a number, and both 64-bit
    // kinds become texts too. 18000000000000000000 is above the signed 64-bit maximum of
    // 9223372036854775807, so a detour through a signed type would show.
    json.WriteUInt("Mask", 5);
    json.WriteInt("Count", 5);
    json.WriteBool("On", true);
    json.WriteDouble("Rate", 2.5);
    json.WriteInt64("Big", -9000000000LL);
    json.WriteUInt64("Huge", 18000000000000000000ULL);
    json.WriteString("Name", "x");
    json.WriteFloat("Level", 0.5f);
    EXPECT_EQ("{\"Big\":\"-9000000000\",\"Count\":5,\"Huge\":\"18000000000000000000\",\"Level\":0.5,"
              "\"Mask\":\"5\",\"Name\":\"x\",\"On\":true,\"Rate\":2.5}",
              compact(json));
    // Reading undoes the stored form: the text "5" comes back as the number 5. The defaults differ
    // from the stored values, so a reader that fell back to its default would fail here.
    EXPECT_EQ(5u, json.ReadUInt("Mask", 0));
    EXPECT_EQ(5, json.ReadInt("Count", 0));
    EXPECT_TRUE(json.ReadBool("On", false));
    EXPECT_EQ(2.5, json.ReadReal("Rate", 0));
    EXPECT_EQ(-9000000000LL, json.ReadInt64("Big", 0));
    EXPECT_EQ(18000000000000000000ULL, json.ReadUInt64("Huge", 0));
    EXPECT_EQ(0.5f, json.ReadFloat("Level", 0));
    EXPECT_EQ("dflt", json.ReadString("Missing", "dflt"));
    EXPECT_EQ(7, json.ReadInt("Missing", 7));
    EXPECT_THROW(json.ReadInt("Name", 0), Poco::Exception); // a value that does not convert

    // A setting's section is not part of the key.
    std::string host = "lab";
    Tolvex::IniSetting<std::string, const char*> setting("Net", "Host", &host, "");
    // Saving stores what the pointer refers to at that moment, "lab", and not the default given to
    // the setting.
    setting.Save(json);
    EXPECT_EQ("lab", json.ReadString("Host", ""));
}

TEST(JsonProtocol, ListsAndArrays)
{
    JsonProtocol json;
    Tolvex::StringList list;
    list.Add("a");
    list.Add("b");
    json.WriteStringList("K", list, true);
    // A list becomes an object with the items in "Data" and their number in "Size", so the two can
    // disagree. The reads below depend on how that is settled.
    EXPECT_EQ("{\"K\":{\"Data\":[\"a\",\"b\"],\"Size\":2}}", compact(json));
    Tolvex::StringList read;
    // The stale item must be gone afterwards: this read replaces the contents of the list, while
    // ReadStringArray further down appends.
    read.Add("stale");
    EXPECT_EQ(2u, json.ReadStringList("K", read, false));
    ASSERT_EQ(2u, read.Count());
    EXPECT_EQ("b", read.At(1));

    // A shorter list reads back as written; a "Size" beyond the data is not trusted.
    Tolvex::StringList one;
    one.Add("only");
    json.WriteStringList("K", one, false);
    EXPECT_EQ(1u, json.ReadStringList("K", read, false));
    // The dot leads into the object K, so this overwrites its "Size" member. The read then gives 2
    // and not 1: writing the one-item list left the second item in "Data", where the smaller size
    // had hidden it. The count is the smaller of "Size" and the items present, here
    // min(2000000000, 2).
    json.WriteInt("K.Size", 2000000000);
    EXPECT_EQ(2u, json.ReadStringList("K", read, false));

    json.WriteIntArray("I", {1, 2, 3, 4, 5});
    // The caller's vector sets how much is read, and it is not resized. With five numbers stored,
    // a vector of 3 gets 1, 2, 3; an empty one gets nothing; one of 7 gets all five and keeps -1
    // in its last two places. The return value is the length of the vector, 7 in the last case,
    // and not the number of stored items.
    std::vector<std::int32_t> three(3, 0);
    EXPECT_EQ(3u, json.ReadIntArray("I", three));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), three);
    std::vector<std::int32_t> none;
    EXPECT_EQ(0u, json.ReadIntArray("I", none));
    EXPECT_TRUE(none.empty());
    std::vector<std::int32_t> longer(7, -1);
    EXPECT_EQ(7u, json.ReadIntArray("I", longer));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4, 5, -1, -1}), longer);

    json.WriteBoolArray("B", {1, 0});
    // The 9s are neither 0 nor 1, so an element that was not overwritten would be noticed.
    std::vector<std::uint8_t> flags(2, 9);
    EXPECT_EQ(2u, json.ReadBoolArray("B", flags));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0}), flags);
    // These fractions are sums of powers of two and so exact in binary, which allows comparing
    // with EXPECT_EQ instead of a tolerance.
    json.WriteFloatArray("F", {0.25f});
    json.WriteDoubleArray("D", {0.125, 8.0});
    std::vector<float> floats(1);
    std::vector<double> doubles(2);
    json.ReadFloatArray("F", floats);
    json.ReadDoubleArray("D", doubles);
    EXPECT_EQ(0.25f, floats[0]);
    EXPECT_EQ((std::vector<double>{0.125, 8.0}), doubles);

    // The empty text in the middle must not be taken for the end of the array.
    json.WriteStringArray("S", {"x", "", "z"});
    std::vector<std::string> texts{"kept"};
    json.ReadStringArray("S", texts);
    EXPECT_EQ((std::vector<std::string>{"kept", "x", "", "z"}), texts);
}

TEST(JsonProtocol, ValuesOfTheWrongShapeReadAsEmptyLists)
{
    // Each shape is pasted unquoted into the document, as K itself and as the "Data" of L. For "5"
    // this gives {"K": 5, "L": {"Size": 1000, "Data": 5}, ...}. M has two proper items in all
    // rounds and shows that a bad neighbour does not disturb it.
    const char* const shapes[] = {"5", "\"abc\"", "{\"a\": 1}", "null", "true", "[]"};
    for (const char* shape : shapes) {
        JsonProtocol json;
        std::istringstream in(std::string("{\"K\": ") + shape + ", \"L\": {\"Size\": 1000, \"Data\": " + shape +
                              "}, \"M\": {\"Size\": 1000, \"Data\": [\"a\", \"b\"]}}");
        json.LoadFrom(in);

        // A size never exceeds the items present.
        Tolvex::StringList list;
        EXPECT_EQ(0u, json.ReadStringList("L", list, false)) << shape;
        EXPECT_EQ(0u, list.Count()) << shape;
        EXPECT_EQ(2u, json.ReadStringList("M", list, false)) << shape;

        // Array reads leave every element as it was.
        std::vector<std::int32_t> ints(3, -1);
        // The result is 3 although nothing was read, because it is the length of the vector. A
        // caller can't use it to tell whether the value was an array.
        EXPECT_EQ(3u, json.ReadIntArray("K", ints)) << shape;
        EXPECT_EQ((std::vector<std::int32_t>{-1, -1, -1}), ints) << shape;
        std::vector<std::uint8_t> flags(2, 9);
        json.ReadBoolArray("K", flags);
        EXPECT_EQ((std::vector<std::uint8_t>{9, 9}), flags) << shape;
        std::vector<double> doubles(2, 0.5);
        json.ReadDoubleArray("K", doubles);
        EXPECT_EQ((std::vector<double>{0.5, 0.5}), doubles) << shape;
        std::vector<float> floats(1, 0.5f);
        json.ReadFloatArray("K", floats);
        EXPECT_EQ(std::vector<float>{0.5f}, floats) << shape;

        // Reading a string array of a value that is not one would not end if
        // the shape were not checked: only try once the checks above hold.
        ASSERT_FALSE(HasFailure()) << shape;
        // The assertion above also sees failures from earlier shapes and leaves the whole test, so
        // after one failed check no further shape is tried.
        std::vector<std::string> texts{"kept"};
        json.ReadStringArray("K", texts);
        EXPECT_EQ(std::vector<std::string>{"kept"}, texts) << shape;
    }
}

TEST(JsonProtocol, EverythingWrittenReadsBackEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Texts that are not UTF-8, and UTF-8 that must stay as it is.
    const std::vector<std::string> texts = {
        "plain",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",        // valid UTF-8
        "\xFF\xFE",                                               // bytes that never start a sequence
        "a\x80" "b",                                               // a lone continuation byte
        "cut \xE2\x82",                                            // a sequence cut short
        "\xC0\x80 \xE0\x80\x80",                                  // overlong forms
        "\xED\xA0\x80",                                            // a surrogate
        "\xF4\x90\x80\x80",                                        // beyond U+10FFFF
        "\xF4\x8F\xBA\x80 \xF4\x8F\xBB\xBF",                      // the private-use characters the writer uses itself
        std::string("nul\0inside", 10),
        "\x01\x1F\"\\/",
        "nan",                                                     // a text that looks like a number's form stays a text
    };
    JsonProtocol json;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index is part of the key, so the texts are tied to their keys without the key itself
        // having to survive any escaping.
        json.WriteString("T" + std::to_string(i), texts[i]);
        // The stored index shows whether two names became the same member: the later one would
        // overwrite the earlier, which would then read back the wrong number.
        json.WriteInt("Name " + texts[i], static_cast<int>(i)); // member names too
    }
    json.WriteStringArray("A", texts);
    json.WriteDouble("NaN", nan);
    json.WriteDouble("Inf", inf);
    json.WriteReal("MinusInf", -inf);
    json.WriteFloat("FloatInf", std::numeric_limits<float>::infinity());
    json.WriteDoubleArray("D", {1.5, -inf, nan});
    json.WriteFloatArray("F", {-std::numeric_limits<float>::infinity()});
    json.WriteDouble("Max", std::numeric_limits<double>::max());

    // The values go through text and a second object, so nothing can be answered from what the
    // first one still holds in memory.
    std::ostringstream written;
    json.SaveTo(written);
    JsonProtocol back;
    std::istringstream in(written.str());
    ASSERT_NO_THROW(back.LoadFrom(in)) << written.str();

    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], back.ReadString("T" + std::to_string(i), "<missing>")) << i;
        // The default -1 is not a valid index. With 0 as the default, a lost first name would pass
        // unnoticed.
        EXPECT_EQ(static_cast<int>(i), back.ReadInt("Name " + texts[i], -1)) << i;
    }
    std::vector<std::string> array;
    back.ReadStringArray("A", array);
    EXPECT_EQ(texts, array);
    // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct result.
    EXPECT_TRUE(std::isnan(back.ReadDouble("NaN", 0)));
    EXPECT_EQ(inf, back.ReadDouble("Inf", 0));
    EXPECT_EQ(-inf, back.ReadReal("MinusInf", 0));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), back.ReadFloat("FloatInf", 0));
    // The array readers fill existing elements only, so the vector must have its three places
    // before the call.
    std::vector<double> doubles(3);
    back.ReadDoubleArray("D", doubles);
    EXPECT_EQ(1.5, doubles[0]);
    EXPECT_EQ(-inf, doubles[1]);
    EXPECT_TRUE(std::isnan(doubles[2]));
    std::vector<float> floats(1);
    back.ReadFloatArray("F", floats);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), floats[0]);
    EXPECT_EQ(std::numeric_limits<double>::max(), back.ReadDouble("Max", 0));
    EXPECT_EQ("nan", back.ReadString("T" + std::to_string(texts.size() - 1), ""));

    // What is read back is written the same way again.
    std::ostringstream again;
    // Loading must undo exactly what saving did. If a mark added for odd bytes or special
    // characters were itself marked again, the text would grow with each load and save, and the
    // two outputs would differ.
    back.SaveTo(again);
    EXPECT_EQ(written.str(), again.str());
}

// Gives the tests a folder for their files. GoogleTest builds a new fixture object for each test,
// so the folder object is not shared between tests, only between the blocks of one test.
class JsonFiles : public ::testing::Test {
protected:
    TestSupport::TempFolder folder_;
};

TEST_F(JsonFiles, UnreadableDocumentsAreTracedAndLeaveTheDocumentEmpty)
{
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{\"a\": 1,", "unexpected end of text"},
        {"[1, 2]", "Expected a JSON object"},
        {"\"text\"", ""}, // the parser itself refuses a bare text
        // Numbers the parser can't hold are refused with another exception.
        {"{\"Mask\": 99999999999999999999}", "99999999999999999999"},
        {"{\"Mask\": 1e999}", "1e999"},
        {"{\"a\": \"x\", \"Mask\": -1e999}", "-1e999"},
    };
    for (const auto& c : cases) {
        const std::string path = folder_.File("bad.json");
        WriteFile(path, c.text);
        // Created just before the file object, so the single line expected below must come from
        // loading in the constructor.
        TraceLines trace;
        JsonFile file(path, false, 100000, false);
        EXPECT_EQ("{}", compact(file)) << c.text;
        // This has to be an ASSERT: the next checks index the first line and would read past the
        // end if there were none.
        ASSERT_EQ(1u, trace.Lines().size()) << c.text;
        EXPECT_EQ(0u, trace.Lines()[0].find("JSON Syntax is invalid. -- ")) << trace.Lines()[0];
        EXPECT_NE(std::string::npos, trace.Lines()[0].find(c.reason)) << trace.Lines()[0];
    }
    // A file that does not exist gives the same empty document. Whether this is traced is not
    // checked here.
    JsonFile missing(folder_.File("missing.json"), false, 100000, false);
    EXPECT_EQ("{}", compact(missing));
}

TEST_F(JsonFiles, SaverWritesItsDocumentAndReadsItBack)
{
    const std::string path = folder_.File("settings.json");
    unsigned int mask = 0;
    {
        JsonSaver saver(path, false, true);
        // The setting keeps the address of mask: Load stores into the variable and Save reads from
        // it. With no file yet, Load puts in the default 5.
        saver.Add(Tolvex::IniSetting<unsigned int, int>("", "Mask", &mask, 5));
        saver.Load();
        EXPECT_EQ(5u, mask);
        mask = 63;
        saver.Save();
        EXPECT_EQ("{\n  \"Mask\": \"63\"\n}", ReadFile(path));
        // This value belongs to no setting and is added after the explicit save, so it can reach
        // the file only through the write in the destructor.
        saver.SetNameValue("{\"name\":\"Extra.Value\",\"value\":1}");
    } // save-on-destroy writes the document once more
    JsonSaver again(path, false, false);
    again.Add(Tolvex::IniSetting<unsigned int, int>("", "Mask", &mask, 5));
    // Cleared so that 63 can come only from the file; the variable would otherwise still hold it
    // from the first saver.
    mask = 0;
    again.Load();
    EXPECT_EQ(63u, mask);
    // The value was given as the number 1 and is returned as text.
    EXPECT_EQ("1", again.GetValue("Extra.Value"));
}

TEST_F(JsonFiles, AFileThatDoesNotParseIsKeptBesideBeforeTheNextSave)
{
    const std::string path = folder_.File("settings.json");
    // The text breaks off inside the second value. The first member is complete, yet nothing of it
    // is used: the mask below becomes the default 5 and not 7, since a failed parse leaves the
    // whole document empty.
    const std::string broken = "{\"Mask\": \"7\", \"Host\": \"lab";
    WriteFile(path, broken);
    unsigned int mask = 0;
    {
        JsonSaver saver(path, false, false);
        saver.Add(Tolvex::IniSetting<unsigned int, int>("", "Mask", &mask, 5));
        saver.Load();
        EXPECT_EQ(5u, mask);
        // Starts after the load, which traces a line of its own. The one line counted below
        // therefore belongs to the save and names the copy.
        TraceLines trace;
        saver.Save();
        EXPECT_EQ(broken, ReadFile(path + ".corrupt"));
        EXPECT_EQ("{\n  \"Mask\": \"5\"\n}", ReadFile(path));
        ASSERT_EQ(1u, trace.Lines().size());
        EXPECT_NE(std::string::npos, trace.Lines()[0].find(path + ".corrupt")) << trace.Lines()[0];

        // The file is the store's own now: later saves keep no further copies.
        saver.Save();
        EXPECT_FALSE(Tolvex::FileExists(path + ".corrupt-2"));
    }

    // An earlier copy is never replaced.
    WriteFile(path, "{,}");
    {
        // Loading fails on this text, so the save must first put it aside. The name ending in
        // ".corrupt" is taken by the earlier copy, and the next one tried ends in "-2".
        JsonFile file(path, false, 100000, false);
        EXPECT_TRUE(file.Save());
    }
    EXPECT_EQ(broken, ReadFile(path + ".corrupt"));
    EXPECT_EQ("{,}", ReadFile(path + ".corrupt-2"));

    // Without a copy the file is not written at all.
    for (int n = 3; n <= 100; ++n)
        WriteFile(path + ".corrupt-" + std::to_string(n), "");
    // The copies made above and the files just written occupy the plain name and the numbers 2 to
    // 100, so no name is left for another copy. The save must then give up and leave the file
    // untouched, or its unreadable contents would be lost.
    WriteFile(path, "{\"big\": 1e999}");
    JsonFile file(path, false, 100000, false);
    TraceLines trace;
    EXPECT_FALSE(file.Save());
    EXPECT_EQ("{\"big\": 1e999}", ReadFile(path));
    ASSERT_EQ(1u, trace.Lines().size());
    EXPECT_NE(std::string::npos, trace.Lines()[0].find(path)) << trace.Lines()[0];
}

// Prepares a document with a nested object, a number and an array of mixed elements, enough for a
// path to meet each kind of value on its way.
class JsonNameValue : public JsonFiles {
protected:
    void SetUp() override
    {
        WriteFile(folder_.File("doc.json"), "{\"a\": {\"b\": \"x\"}, \"n\": 3, \"list\": [1, {\"k\": \"v\"}]}");
        saver_.reset(new JsonSaver(folder_.File("doc.json"), false, false));
    }
    // As a member of the derived class it is destroyed before folder_ in the base, so the saver is
    // gone before its folder is.
    std::unique_ptr<JsonSaver> saver_;
};

TEST_F(JsonNameValue, GetValueReadsTextsAndCreatesMissingObjects)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a.b", "x"}, {"a", "{\n  \"b\": \"x\"\n}"}, {"a.c", ""}, {"n", "3"}, {"list[1].k", "v"}, {"missing", ""},
    };
    // A text is returned bare, while an object is returned as indented JSON. A missing last name
    // gives an empty text, so the caller can't tell it from a stored empty one.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, saver_->GetValue(c.path)) << c.path;

    // The path "." stands for the whole document. It is printed after the lookups of "a.c" and
    // "missing" and still has its old contents, so a missing last name is not created.
    EXPECT_EQ("{\n  \"a\": {\n    \"b\": \"x\"\n  },\n  \"list\": [\n    1,\n    {\n      \"k\": \"v\"\n"
              "    }\n  ],\n  \"n\": 3\n}",
              saver_->GetValue("."));

    // Here it is the parent that is missing: p is created as an empty object on the way to q,
    // although this is a read.
    EXPECT_EQ("", saver_->GetValue("p.q"));
    EXPECT_EQ("{\n}", saver_->GetValue("p")); // the walk left an empty object behind
}

TEST_F(JsonNameValue, PathsThroughOtherKindsAreSyntaxErrors)
{
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"a.b.c", "Expected a JSON object"},  // a.b is a string
        {"n.x", "Expected a JSON object"},    // n is a number
        {"a[0].x", "Expected a JSON array"},  // a is an object
        {"list[0].x", "Expected a JSON object"}, // element 0 is a number
        {"list[x].y", "Expected an array index"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message is checked as well as the type; the ADD_FAILURE
        // reports a path that was accepted.
        try {
            saver_->GetValue(c.path);
            ADD_FAILURE() << c.path << " did not throw";
        } catch (const Poco::SyntaxException& error) {
            EXPECT_NE(std::string::npos, error.message().find(c.message)) << c.path << ": " << error.message();
        }
        // Writing walks the path by the same rules as reading, so the same paths must be refused
        // and not have a value in the way replaced by an object.
        EXPECT_THROW(saver_->SetNameValue(std::string("{\"name\":\"") + c.path + "\",\"value\":\"v\"}"),
                     Poco::SyntaxException)
            << c.path;
    }
}

TEST_F(JsonNameValue, RequestsStoreTextsOrReplaceTheDocument)
{
    saver_->SetNameValue("{\"name\":\"a.b\",\"value\":5}");
    EXPECT_EQ("5", saver_->GetValue("a.b"));
    // The number 5 was stored as text, as SetNameValue does with plain values.
    EXPECT_TRUE(saver_->File().Document()->getObject("a")->get("b").isString());

    // Arrays on the path are created as the configuration would read them.
    saver_->SetNameValue("{\"name\":\"arr[2].x\",\"value\":\"v\"}");
    // Index 2 in a new array means that places 0 and 1 must exist as well. Reading through the
    // configuration shows that both sides count elements alike.
    EXPECT_EQ("v", saver_->File().Configuration().getString("arr[2].x"));

    // The last name is literal, brackets included.
    saver_->SetNameValue("{\"name\":\"list[0]\",\"value\":\"literal\"}");
    EXPECT_EQ("literal", saver_->File().Document()->getValue<std::string>("list[0]"));
    // The literal name made a new member beside the array and did not touch element 0. In
    // "list[1].k" the brackets do mean an index, because another name follows.
    EXPECT_TRUE(saver_->File().Document()->isArray("list"));

    const std::string before = saver_->GetValue(".");
    // These requests are ignored without an exception: an empty or absent value, an absent or
    // empty name, and a whole-document value that parses but is an array instead of an object.
    const char* const unchanged[] = {
        "{\"name\":\"a.b\",\"value\":\"\"}",
        "{\"name\":\"a.b\"}",
        "{\"value\":\"v\"}",
        "{\"name\":\".\",\"value\":\"[1,2]\"}",
        "{\"name\":\"\",\"value\":\"v\"}",
    };
    for (const char* request : unchanged) {
        saver_->SetNameValue(request);
        EXPECT_EQ(before, saver_->GetValue(".")) << request;
    }
    // In contrast, text that does not parse throws, both for the request itself and for the
    // document nested in its value. A request that is valid text but no object throws too.
    EXPECT_THROW(saver_->SetNameValue("{\"name\": "), Poco::JSON::JSONException);
    EXPECT_THROW(saver_->SetNameValue("{\"name\":\".\",\"value\":\"{broken\"}"), Poco::JSON::JSONException);
    EXPECT_THROW(saver_->SetNameValue("\"just text\""), Poco::Exception);
    // The failed replacement must not have cleared the old document first.
    EXPECT_EQ(before, saver_->GetValue("."));

    // The new document travels as a text inside the request, hence the double escaping. It
    // replaces the old root completely; nothing is merged.
    saver_->SetNameValue("{\"name\":\".\",\"value\":\"{\\\"fresh\\\": true}\"}");
    EXPECT_EQ("{\n  \"fresh\": true\n}", saver_->GetValue("."));
    // The configuration must follow the switch to the new root and not go on reading the old one.
    EXPECT_TRUE(saver_->File().Configuration().getBool("fresh"));
}

} // namespace
