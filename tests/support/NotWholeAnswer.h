// Getter rows for a read that is not whole: an answer cut off by the
// time-out, or a read that fails. The getter gives what it gives for no
// answer, never the front of the cut one, and one trace line names the query.
//
//   RunGetters({
//       NotWholeRow<Dat64>("\"1\" of \"12.5\"", "POW:ATT?", Visa::Answer::Text("12.5").CutAfter(1),
//                          [](Dat64& d) { return d.Attenuation(); }, 0.0f),
//   });
#pragma once

#include "tests/support/DriverFixture.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

template <class Driver, class Operation>
GetterRow<Driver> NotWholeRow(std::string name, const std::string& query, Visa::Answer answer, Operation operation,
                              Reading fallback)
{
    auto traced = [operation, query](Driver& driver) {
        TraceLines trace;
        const auto result = operation(driver);
        EXPECT_EQ(1, trace.Count("no whole answer to \"" + query + "\"")) << ::testing::PrintToString(trace.Lines());
        return result;
    };
    return {std::move(name), {{query, std::move(answer)}}, traced, {query}, std::move(fallback)};
}

} // namespace TestSupport
