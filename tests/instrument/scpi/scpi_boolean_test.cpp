// The one reading of an on/off answer.
#include "instrument/scpi/ScpiBoolean.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScpiBoolean, OnlyOneSignedOneOrOnReadsOn)
{
    struct Case {
        std::string answer;
        bool on;
    };
    const Case cases[] = {
        {"1", true}, {"+1", true}, {"ON", true}, {"on", true}, {"oN", true}, {" +1\r\n", true}, {"\tON ", true},
        {"0", false}, {"+0", false}, {"-0", false}, {"OFF", false}, {"off", false}, {"", false},
        // Numbers that are not the SCPI boolean, and words that hold "ON".
        {"-1", false}, {"10", false}, {"+10", false}, {"1.0", false}, {"+ 1", false}, {"9.91E37", false},
        {"-2147483648", false}, {"NONE", false}, {"ONE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on, Tolvex::IsOnAnswer(c.answer)) << '"' << c.answer << '"';
}

} // namespace
