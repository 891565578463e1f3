/*
 * Table-driven tests pin down how StringList and StringVector split, join, search, load and save
 * text. ListOf builds a list through Add, and Items flattens either container into a plain vector
 * of strings, so a whole content is compared in one step. EventRecorder hooks itself to a
 * container's two handlers before a load or save, and the test then compares what arrived. The
 * loading tests are written once and run for both container types.
 */
#include "foundation/files/FileUtils.h"
#include "foundation/text/StringList.h"
#include "foundation/text/StringVector.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Tolvex::ProcessCompletionEvent;
using Tolvex::ProcessProgressEvent;
using Tolvex::StringList;
using Tolvex::StringVector;
using TestSupport::TempFolder;

namespace {

using Texts = std::vector<std::string>;

Texts Items(const StringList& list)
{
    return Texts(list.begin(), list.end());
}

Texts Items(const StringVector& vector)
{
    Texts items;
    for (std::size_t i = 0; i < vector.Count(); ++i)
        items.push_back(vector.Line(i));
    return items;
}

StringList ListOf(const Texts& items)
{
    StringList list;
    for (const std::string& item : items)
        list.Add(item);
    return list;
}

const std::string Etx(1, '\x03');

// Keeps events in order of arrival, so comparing a vector checks number, order and values at once.
// Bind hands over the recorder's address, so the recorder must stay in place while the container
// can still raise events.
class EventRecorder {
public:
    template <class Container>
    void Bind(Container& container)
    {
        container.ProgressHandler.Connect(this, &EventRecorder::OnProgress);
        container.CompletionHandler.Connect(this, &EventRecorder::OnCompletion);
    }
    void OnProgress(ProcessProgressEvent& event) { progress.push_back(event.percent); }
    void OnCompletion(ProcessCompletionEvent& event) { completions.push_back(event.value); }

    std::vector<int> progress;
    std::vector<int> completions;
};

} // namespace

// The separator also follows the last item: two items give two separators, while an empty list
// gives an empty text.
TEST(StringListTest, JoinAppendsSeparatorAfterEveryItem)
{
    struct Case {
        Texts items;
        std::string separator;
        std::string expected;
    };
    const Case cases[] = {
        {{"a", "b"}, Etx, "a" + Etx + "b" + Etx},
        {{}, Etx, ""},
        {{"a", "b"}, "", "ab"},
        {{"", ""}, ", ", ", , "},
    };
    for (const Case& c : cases) {
        const StringList list = ListOf(c.items);
        EXPECT_EQ(c.expected, list.Join(c.separator));
        // ToString must equal Join with Etx, so only the rows with that separator can check it.
        if (c.separator == Etx) {
            EXPECT_EQ(c.expected, list.ToString());
        }
    }
}

// An empty text still yields one empty item, and so does a separator at the very end. Splitting
// the joined form of "a" and "b" therefore gives three items, not two. An empty separator leaves
// the text whole.
TEST(StringListTest, SplitGivesOneMoreItemThanSeparators)
{
    struct Case {
        std::string text;
        std::string separator;
        Texts expected;
    };
    const Case cases[] = {
        {"a" + Etx + "b" + Etx, Etx, {"a", "b", ""}},
        {"", Etx, {""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"x, y", ", ", {"x", "y"}},
        {",", ",", {"", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringList list = ListOf({"old"}); // splitting replaces the content
        list.Split(c.text, c.separator);
        EXPECT_EQ(c.expected, Items(list));
        if (c.separator == Etx) {
            list.FromString(c.text);
            EXPECT_EQ(c.expected, Items(list));
        }
    }
}

// The delimiters are a set of single characters, and a run of them makes one cut, so no empty
// token appears. With a null or empty set the whole text is one token.
TEST(StringListTest, TokenizeAppendsNonEmptyTokens)
{
    struct Case {
        std::string text;
        const char* delimiters;
        Texts expected;
    };
    const Case cases[] = {
        {"  a, b,,c ", " ,", {"kept", "a", "b", "c"}},
        {std::string("a b\0c d", 7), " ", {"kept", "a", "b"}}, // stops at the NUL
        {" ,, ", " ,", {"kept"}},
        {"", " ", {"kept"}},
        {"a b", "", {"kept", "a b"}},
        {"a b", nullptr, {"kept", "a b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringList list = ListOf({"kept"});
        // The return value is the size of the whole list, not the number of tokens added: the
        // first row adds three to "kept" and expects 4.
        EXPECT_EQ(c.expected.size(), list.Tokenize(c.text, c.delimiters));
        EXPECT_EQ(c.expected, Items(list));
    }
}

// The first item that agrees over the shorter of the two lengths wins, even when an exact match
// follows: "IDN" finds "idn?" at 1, not "IDN" at 2. An empty text thus matches the first item, and
// an empty item matches any text. Only -1 means not found, as 0 is a valid index.
TEST(StringListTest, FindNoCaseComparesOverTheShorterLength)
{
    struct Case {
        Texts items;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {{"*RST", "idn?", "IDN"}, "IDN", 1},
        {{"*RST", "idn?"}, "Idn?Extra", 1},
        {{"*RST", "idn?"}, "", 0},
        {{"abc", ""}, "zzz", 1},
        {{"abc", "abd"}, "ABD", 1},
        {{"abc"}, "xyz", -1},
        {{}, "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ListOf(c.items).FindNoCase(c.text)) << c.text;
}

TEST(StringListTest, IndexedAccessOutsideTheListIsHarmless)
{
    StringList list = ListOf({"a", "b", "c"});
    EXPECT_EQ("", list.At(3));
    // The largest 64-bit index catches a range check that adds 1 to the index, since the sum would
    // wrap to 0.
    EXPECT_EQ("", list.At(UINT64_MAX));
    list.RemoveAt(3);
    EXPECT_EQ((Texts{"a", "b", "c"}), Items(list));
    list.RemoveAt(1);
    EXPECT_EQ((Texts{"a", "c"}), Items(list));
    EXPECT_EQ("a", list.PopFront());
    EXPECT_EQ("c", list.PopFront());
    EXPECT_EQ(0u, list.Count());
    EXPECT_EQ("", list.PopFront());
    list.Add("x");
    list.Clear();
    EXPECT_EQ(0u, list.Count());
}

// A final number is raised by one, then the letter before it is raised, alone and with 1: "12A3"
// gives "12A4", "12B", "12B1". A code without a final number after its letter gets 1 instead, and
// one still lacking a letter gets A. The letter step is plain character arithmetic, so Z moves on
// to '['. A number too large to read counts as 0, and codes of another shape add nothing.
TEST(StringListTest, AddSuccessorCodes)
{
    const std::pair<std::string, Texts> cases[] = {
        {"12", {"12A", "12A1"}},
        {"12A", {"12A1", "12B", "12B1"}},
        {"12A3", {"12A4", "12B", "12B1"}},
        {"7L2C", {"7L2C1", "7L2D", "7L2D1"}},
        {"7L", {"7LA", "7LA1"}},
        {"7LA", {"7LAA", "7LAA1"}},
        {"A", {"A1", "B", "B1"}},
        {"3-12B", {"3-12B1", "3-12C", "3-12C1"}},
        {"12Z", {"12Z1", "12[", "12[1"}},
        {"12A99999999999", {"12A1", "12B", "12B1"}}, // number too large for 32 bits
        {"12.5", {}},
        {"12L55A", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        StringList list = ListOf({"kept"});
        list.AddSuccessorCodes(c.first);
        Texts expected{"kept"};
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(expected, Items(list));
    }
}

// Both containers load through the same rules.
template <class Container>
class TextFileLoadTest : public testing::Test {};
using Containers = testing::Types<StringList, StringVector>;
TYPED_TEST_SUITE(TextFileLoadTest, Containers);

TYPED_TEST(TextFileLoadTest, LinesProgressAndCompletion)
{
    struct Case {
        std::string content;
        Texts lines;
        std::vector<int> progress;
    };
    // Each percentage is the line text read so far, without line ends, over the file size, rounded
    // down. For "a\r\nb\r\n" that is 1 of 6 bytes, 16, then 2 of 6, 33. A closing 100 follows, so
    // "abc" reports 100 twice. An empty file reports no progress but still completes.
    const Case cases[] = {
        {"a\nb\n", {"a", "b", ""}, {25, 50, 100}},
        {"a\nb", {"a", "b"}, {33, 66, 100}},
        {"", {""}, {}},
        {"abc", {"abc"}, {100, 100}},
        {"a\r\nb\r\n", {"a", "b", ""}, {16, 33, 100}}, // written on Windows
        {"a\r\r\n", {"a\r", ""}, {50, 100}},          // only one carriage return is a line end
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        const std::string file = dir.Write("lines.txt", c.content);
        TypeParam container;
        // The old item must be gone after loading, which shows that a load replaces the content.
        container.Add("old");
        EventRecorder events;
        events.Bind(container);
        EXPECT_TRUE(container.CanOpen(file));
        ASSERT_TRUE(container.LoadFromFile(file));
        EXPECT_EQ(c.lines, Items(container));
        EXPECT_EQ(c.progress, events.progress);
        EXPECT_EQ(std::vector<int>{0}, events.completions);
    }
}

// A folder path must fail in the same way as a missing file.
TYPED_TEST(TextFileLoadTest, UnreadableFileLeavesContentAndRaisesNothing)
{
    TempFolder dir;
    for (const std::string& file : {dir.File("missing.txt"), dir.Path()}) {
        SCOPED_TRACE(file);
        TypeParam container;
        container.Add("old");
        EventRecorder events;
        events.Bind(container);
        EXPECT_FALSE(container.CanOpen(file));
        EXPECT_FALSE(container.LoadFromFile(file));
        EXPECT_EQ(Texts{"old"}, Items(container));
        EXPECT_TRUE(events.progress.empty());
        EXPECT_TRUE(events.completions.empty());
    }
}

// Items are written without any separator, so their borders are lost in the file. The longer text
// already there must vanish completely.
TEST(StringListTest, SaveToFileWritesItemsBackToBack)
{
    TempFolder dir;
    StringList list = ListOf({"a", "b"});
    EventRecorder events;
    events.Bind(list);
    const std::string file = dir.Write("out.txt", "previous longer content");
    ASSERT_TRUE(list.SaveToFile(file));
    EXPECT_EQ("ab", TestSupport::ReadFile(file));
    EXPECT_EQ(std::vector<int>{0}, events.completions);
    EXPECT_TRUE(events.progress.empty());
    EXPECT_EQ((Texts{"a", "b"}), Items(list));

    // A file that can't be written: false, no event, nothing created.
    for (const std::string& bad : {dir.File("missing/out.txt"), dir.Path()}) {
        EXPECT_FALSE(list.SaveToFile(bad)) << bad;
        EXPECT_FALSE(list.SaveLines(bad)) << bad;
    }
    // Still only the event of the successful save above.
    EXPECT_EQ(std::vector<int>{0}, events.completions);
    EXPECT_FALSE(Tolvex::FileExists(dir.File("missing")));
}

// Each item gets a line feed, also the last one, so loading the file back adds an empty item at
// the end. Unlike SaveToFile, SaveLines raises no completion event.
TEST(StringListTest, SaveLinesRoundTripsThroughLoad)
{
    TempFolder dir;
    StringList list = ListOf({"a", "", "c d"});
    EventRecorder events;
    events.Bind(list);
    const std::string file = dir.File("lines.txt");
    ASSERT_TRUE(list.SaveLines(file));
    EXPECT_EQ("a\n\nc d\n", TestSupport::ReadFile(file));
    EXPECT_TRUE(events.completions.empty());

    StringList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ((Texts{"a", "", "c d", ""}), Items(loaded));

    // An empty list still succeeds and empties the existing file.
    ASSERT_TRUE(StringList().SaveLines(file));
    EXPECT_EQ("", TestSupport::ReadFile(file));
}

// The search needs the whole text in the same case and returns the first of equal items. Line
// throws outside the range, where StringList::At gives an empty text.
TEST(StringVectorTest, IndexingAndExactSearch)
{
    StringVector vector;
    vector.Add("USB");
    vector.Add("GPIB");
    vector.Add("USB");
    EXPECT_EQ(0, vector.IndexOf("USB"));
    EXPECT_EQ(1, vector.IndexOf("GPIB"));
    EXPECT_EQ(-1, vector.IndexOf("usb"));
    EXPECT_EQ(-1, vector.IndexOf("US"));
    EXPECT_EQ("GPIB", vector.Line(1));
    EXPECT_THROW(vector.Line(3), std::out_of_range);

    const StringVector copy(vector); // the discovery options copy their interface list
    vector.Clear();
    EXPECT_EQ(0u, vector.Count());
    EXPECT_EQ((Texts{"USB", "GPIB", "USB"}), Items(copy));
    EXPECT_FALSE(copy.ProgressHandler.IsConnected());
}
