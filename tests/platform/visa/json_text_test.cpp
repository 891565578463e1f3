// Whole-file reads of the layer's JSON files: what each kind of path gives,
// the size limit, bytes kept as they are; and the placing of syntax faults.
#include "platform/visa/JsonText.h"

#include <Poco/FileStream.h>
#include <Poco/JSON/Object.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Visa::FileRead;

TEST(ReadWholeFile, EachKindOfPathGivesItsOutcome)
{
    Poco::TemporaryFile dir;
    dir.createDirectories();
    const std::string bytes("{\"a\":1}\r\n\0\xff", 11);
    const std::string file = Poco::Path(dir.path(), "ten.json").toString();
    {
        Poco::FileOutputStream out(file);
        out << bytes;
    }
    const std::string empty = Poco::Path(dir.path(), "empty.json").toString();
    Poco::FileOutputStream(empty).close();

    struct Case {
        const char* name;
        std::string path;
        std::uint64_t limit;
        FileRead outcome;
        std::string bytes;
    };
    const Case cases[] = {
        {"whole file, no limit", file, 0, FileRead::Read, bytes},
        {"exactly at the limit", file, bytes.size(), FileRead::Read, bytes},
        {"one byte over the limit", file, bytes.size() - 1, FileRead::TooLarge, ""},
        {"empty file", empty, 1, FileRead::Read, ""},
        {"nothing there", Poco::Path(dir.path(), "none.json").toString(), 0, FileRead::Missing, ""},
        {"below a file", file + "/x.json", 0, FileRead::Missing, ""},
        {"a folder", dir.path(), 0, FileRead::NotAFile, ""},
        // A regular file whose read fails (offset 0 of the process' memory is unmapped).
        {"read fails", "/proc/self/mem", 0, FileRead::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string read = "left over";
        std::string reason;
        EXPECT_EQ(c.outcome, Visa::ReadWholeFile(c.path, read, reason, c.limit));
        EXPECT_EQ(c.bytes, read);
        EXPECT_EQ(c.outcome == FileRead::Failed, !reason.empty()) << reason;
    }
}

TEST(LocateJsonSyntaxError, PlacesTheFirstFaultOrTheEndOfText)
{
    struct Case {
        std::string text;
        std::string place;
    };
    const Case cases[] = {
        {"{\"backend\": }", "line 1, column 13"},
        {"{\n  \"a\": 1,\n  \"b\": ?\n}", "line 3, column 8"},
        {"{\"a\": [1, 2", "end of text"},
        {"{\"a\": \"open", "end of text"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Visa::ParseJson(c.text), Poco::Exception) << c.text;
        EXPECT_EQ(c.place, Visa::LocateJsonSyntaxError(c.text)) << c.text;
    }
}

TEST(ParseJson, KeepsTheMembersInTheirOrder)
{
    const auto root = Visa::ParseJson("{\"zeta\": 1, \"alpha\": 2, \"mid\": 3}");
    ASSERT_EQ(typeid(Poco::JSON::Object::Ptr), root.type());
    const std::vector<std::string> names = root.extract<Poco::JSON::Object::Ptr>()->getNames();
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "mid"}), names);
}

} // namespace
