// The session's resource list: records in listing order, one per display text.
#include "instrument/discovery/ResourceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tolvex::ResourceList;

// The interface name is fixed, so the display text varies with model and serial alone: "DMM" and
// "1" give "DMM #1 USB". The resource name stays out of that text and serves as a tag that shows
// which record the list kept.
ResourceRecord Record(const std::string& model, const std::string& serial, const std::string& resourceName)
{
    ResourceRecord r;
    r.model = model;
    r.serialNumber = serial;
    r.interfaceName = "USB";
    r.resourceName = resourceName;
    return r;
}

std::vector<std::string> Names(const ResourceList& list)
{
    std::vector<std::string> names;
    for (const ResourceRecord& r : list)
        names.push_back(r.resourceName);
    return names;
}

TEST(ResourceList, AddsARecordOnlyWhenNoListedRecordHasItsDisplayText)
{
    ResourceList list;
    EXPECT_TRUE(list.AddUnique(Record("DMM", "1", "a")));
    EXPECT_TRUE(list.AddUnique(Record("DMM", "2", "b")));
    EXPECT_FALSE(list.AddUnique(Record("DMM", "1", "c"))) << "same display text, other resource";
    EXPECT_TRUE(list.AddUnique(Record("DMM 1", "", "d"))) << "\"DMM 1 # USB\" differs from \"DMM #1 USB\"";
    // A missing serial number does not exempt a record from the check, because two empty serials
    // give the same text.
    EXPECT_FALSE(list.AddUnique(Record("DMM 1", "", "e")));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_TRUE(list.Contains(Record("DMM", "2", "any")));
    // The resource name "b" is listed, but the text "DMM #3 USB" is not, so the lookup goes by
    // text alone.
    EXPECT_FALSE(list.Contains(Record("DMM", "3", "b")));
}

// Every way of replacing the records replaces the texts the check looks at.
TEST(ResourceList, ReplacedRecordsDecideWhatIsListed)
{
    ResourceList list;
    list.AddUnique(Record("DMM", "1", "a"));

    std::vector<ResourceRecord> other{Record("Scope", "9", "s")};
    // The old records move out to the vector, and the check must follow the new ones: "Scope" is
    // now refused and "DMM", refused before the swap, is accepted.
    list.swap(other);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"s"}));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].resourceName, "a");
    EXPECT_FALSE(list.AddUnique(Record("Scope", "9", "t")));
    EXPECT_TRUE(list.AddUnique(Record("DMM", "1", "a2")));

    list = std::vector<ResourceRecord>{Record("Psu", "", "p")};
    EXPECT_EQ(Names(list), (std::vector<std::string>{"p"}));
    EXPECT_TRUE(list.AddUnique(Record("DMM", "1", "a3")));
    EXPECT_FALSE(list.AddUnique(Record("Psu", "", "p2")));

    // Assigning the list's own records keeps them.
    list = list.Records();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"p", "a3"}));
    // The refusal shows that the self-assignment kept the texts as well as the records, since "a3"
    // already holds "DMM #1 USB".
    EXPECT_FALSE(list.AddUnique(Record("DMM", "1", "a4")));

    list.clear();
    EXPECT_TRUE(list.empty());
    // The same text was refused before the clear, so acceptance here proves that no text outlives
    // its record.
    EXPECT_TRUE(list.AddUnique(Record("Psu", "", "p3")));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].resourceName, "p3");
}

} // namespace
