// The multiplexer interface's power-of-two test over 32-bit patterns.
#include "drivers/measurement/mux/VisaMuxBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Checks that IsPowerOfTwo looks at the bit pattern and not the sign: exactly one set bit gives
// true, so 6 (binary 110) and 0 fail, while the lowest int32 passes although it is negative.
struct PowerOfTwoCase {
    std::int32_t value;
    bool expected;
};

TEST(VisaMuxBaseTest, IsPowerOfTwoCountsSetBits)
{
    const std::vector<PowerOfTwoCase> cases = {
        {0, false},
        {1, true},
        {2, true},
        {3, false},
        {6, false},
        {64, true},
        {1 << 30, true},
        {std::numeric_limits<std::int32_t>::max(), false},
        {std::numeric_limits<std::int32_t>::min(), true}, // the sign bit alone
        {-1, false},
        {-2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.expected, Tolvex::VisaMuxBase::IsPowerOfTwo(c.value));
    }
}

} // namespace
