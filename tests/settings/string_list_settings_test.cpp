// String lists in both settings protocols, the ini text and the JSON
// document: one table of cases runs over each.
#include "settings/IniMemory.h"
#include "settings/JsonProtocol.h"
#include "tests/support/ListItems.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tolvex::IniProtocol;
using Tolvex::StringList;
using TestSupport::Items;
using TestSupport::ListOf;

struct Protocol {
    const char* name;
    std::function<std::unique_ptr<IniProtocol>()> make;
};

const Protocol kProtocols[] = {
    {"ini", [] { return std::make_unique<Tolvex::IniMemory>(); }},
    {"json", [] { return std::make_unique<Tolvex::JsonProtocol>(); }},
};

// Through the saved file and back, joined or indexed; what the list read
// into held before is gone.
TEST(SettingsStringLists, ReadBackAsWrittenThroughTheFile)
{
    const std::vector<std::vector<std::string>> lists = {
        {}, {""}, {"a"}, {"a", "b"}, {"", "x", ""}, {"with=equals", "[brackets]"},
    };
    for (const Protocol& protocol : kProtocols) {
        for (bool indexed : {false, true}) {
            for (const auto& texts : lists) {
                SCOPED_TRACE(std::string(protocol.name) + (indexed ? ", indexed, " : ", joined, ") +
                             std::to_string(texts.size()) + " items");
                const auto written = protocol.make();
                written->SetCurrentSection("Lists");
                written->WriteStringList("L", ListOf(texts), indexed);
                std::stringstream file;
                written->SaveTo(file);
                const auto back = protocol.make();
                back->LoadFrom(file);
                back->SetCurrentSection("Lists");
                StringList read = ListOf({"stale"});
                EXPECT_EQ(texts.size(), back->ReadStringList("L", read, indexed));
                EXPECT_EQ(texts, Items(read));
            }
        }
    }
}

// A list of any length is written and read in one pass over its items:
// four times the items may take at most four times the indexed steps (a walk
// from the head per item would take sixteen times as many).
TEST(SettingsStringLists, LongListsTakeOnePass)
{
    for (const Protocol& protocol : kProtocols) {
        for (bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(protocol.name) + (indexed ? ", indexed" : ", joined"));
            auto stepsFor = [&](int items) {
                StringList list;
                for (int i = 0; i < items; ++i)
                    list.Add("item" + std::to_string(i));
                const auto settings = protocol.make();
                const std::uint64_t before = StringList::IndexedStepsForTest();
                settings->WriteStringList("L", list, indexed);
                StringList read;
                const std::uint64_t count = settings->ReadStringList("L", read, indexed);
                const std::uint64_t steps = StringList::IndexedStepsForTest() - before;
                EXPECT_EQ(static_cast<std::uint64_t>(items), count);
                EXPECT_EQ(Items(list), Items(read));
                return steps;
            };
            const std::uint64_t small = stepsFor(2000);
            const std::uint64_t large = stepsFor(8000);
            EXPECT_LE(large, 4 * small + 8000) << "2000 items: " << small << " steps";
        }
    }
}

} // namespace
