/*
 * Requires that GetQuarnel hands out the same non-null object on each call, with a stamp that
 * stays the same and reads as a date and time.
 */
#include "foundation/diagnostics/BuildStamp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

TEST(BuildStampTest, OneInstanceWithAFixedStamp)
{
    Tolvex::IQuarnel* first = Tolvex::GetQuarnel();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Tolvex::GetQuarnel());
    EXPECT_EQ(first->BuildStamp(), Tolvex::GetQuarnel()->BuildStamp());
}

TEST(BuildStampTest, StampIsDateBlankTime)
{
    // The compiler pads a one-digit day with a blank: "Apr  4 2023".
    const std::string stamp = Tolvex::GetQuarnel()->BuildStamp();
    // MatchesRegex has to match the whole string, so extra text around the stamp fails too.
    EXPECT_THAT(stamp, ::testing::MatchesRegex(
        R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9])"));
}
