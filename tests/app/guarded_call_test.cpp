// The edge of the main window's slots: what a body throws is reported once,
// the recovery runs after the report, and nothing leaves the call.
#include "app/GuardedCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kNoText = "<no text>";

std::string Shown(const char* what)
{
    return what != nullptr ? what : kNoText;
}

struct Case {
    const char* name;
    std::function<void()> body;
    std::vector<std::string> reported; // what report and recover are given, in the order they ran
};

TEST(GuardedCall, ReportsWhatTheBodyThrowsThenRecovers)
{
    const std::vector<Case> cases = {
        {"no exception", [] {}, {}},
        {"std::exception", [] { throw std::runtime_error("device gone"); },
         {"report: device gone", "recover: device gone"}},
        {"derived std::exception", [] { throw std::out_of_range("index 7"); },
         {"report: index 7", "recover: index 7"}},
        {"not a std::exception", [] { throw 42; },
         {std::string("report: ") + kNoText, std::string("recover: ") + kNoText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        int runs = 0;
        const auto body = [&] {
            ++runs;
            calls.push_back("body");
            c.body();
        };
        const auto report = [&](const char* what) { calls.push_back("report: " + Shown(what)); };
        const auto recover = [&](const char* what) { calls.push_back("recover: " + Shown(what)); };

        EXPECT_NO_THROW(RunGuarded(body, report, recover));
        EXPECT_EQ(1, runs);
        std::vector<std::string> expected = {"body"};
        expected.insert(expected.end(), c.reported.begin(), c.reported.end());
        EXPECT_EQ(expected, calls);

        // Without a recovery: the same report, and still nothing escapes.
        calls.clear();
        EXPECT_NO_THROW(RunGuarded(body, report));
        expected = {"body"};
        if (!c.reported.empty())
            expected.push_back(c.reported.front());
        EXPECT_EQ(expected, calls);
    }
}

} // namespace
