// The find-expression matcher on its own, including random input.
#include "platform/visa/sim/FindExpression.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Visa::FindExpression;

// Exercises the parser and matcher directly, with no bench or session. An expression is parsed
// once and then asked whether it matches a descriptor. The outcomes are a usable pattern, a
// malformed one that carries an error text, and a well-formed one with an attribute part, which is
// refused as unsupported. The later tests bound the cost of nested repetitions and compare answers
// on generated input.
TEST(FindExpression, MatchesTheWholeDescriptorIgnoringCase)
{
    // A ? stands for one character, and * or + repeats the item before it. With
    // GPIB[0-9]::[^0]+::INSTR, the 22 in GPIB1::22 fits the set, but in GPIB1::20 the set stops at
    // the 0 where :: has to follow. An alternative may be empty, which is why a|b| matches the
    // empty text.
    struct Case {
        const char* expr;
        const char* descriptor;
        bool match;
    } cases[] = {
        {"?*INSTR", "GPIB0::5::INSTR", true},
        {"?*INSTR", "GPIB0::5::INSTR2", false},
        {"GPIB?*INSTR", "GPIB-VXI0::1::INSTR", true},
        {"GPIB?*", "USB0::1::INSTR", false},
        {"?*", "", true},
        {"?+", "", false},
        {"()?*INSTR", "ASRL1::INSTR", true},
        {"()", "", true},
        {"(USB|TCPIP)?*INSTR", "tcpip0::h::inst0::instr", true},
        {"(USB|TCPIP)?*INSTR", "GPIB0::1::INSTR", false},
        {"GPIB[0-9]::[^0]+::INSTR", "GPIB1::22::INSTR", true},
        {"GPIB[0-9]::[^0]+::INSTR", "GPIB1::20::INSTR", false},
        {"[a-c]+", "AbCcb", true},
        {"[a-c]+", "", false},
        {"a*", "", true},
        {"(ab)+", "ababab", true},
        {"(ab)+", "aba", false},
        {"x\\*y", "x*y", true},
        {"x\\*y", "xxy", false},
        {"a|b|", "", true},
        {"((a|b)c)*d", "acbcd", true},
        {"[\\]]", "]", true},
    };
    for (const auto& c : cases) {
        const FindExpression e = FindExpression::Parse(c.expr);
        ASSERT_TRUE(e.IsValid()) << c.expr << ": " << e.Error();
        EXPECT_EQ(c.match, e.Matches(c.descriptor)) << c.expr << " ~ " << c.descriptor;
    }
}

TEST(FindExpression, RemotePrefixSelectsTheHost)
{
    const FindExpression e = FindExpression::Parse("VISA://labpc/(TCPIP)?*INSTR");
    ASSERT_TRUE(e.IsValid());
    EXPECT_EQ("labpc", e.Host());
    EXPECT_EQ("VISA://labpc/", e.Prefix());
    // The descriptor is given without the host part: the prefix only selects where to look and
    // takes no part in matching.
    EXPECT_TRUE(e.Matches("TCPIP0::1.2.3.4::inst0::INSTR"));
    EXPECT_TRUE(FindExpression::Parse("?*").Host().empty());
}

TEST(FindExpression, RejectsMalformedExpressionsWithThePlace)
{
    for (const char* bad : {"(", "a)", "*a", "+", "[", "[]", "[z-a]", "a\\", "[a\\", "(|*)", "visa:///x"}) {
        const FindExpression e = FindExpression::Parse(bad);
        EXPECT_FALSE(e.IsValid()) << bad;
        EXPECT_FALSE(e.Error().empty()) << bad;
        EXPECT_FALSE(e.Matches("a")) << bad;
    }
    // Offsets count from 0: a is at 0, b at 1 and the stray parenthesis at 2.
    EXPECT_NE(std::string::npos, FindExpression::Parse("ab)").Error().find("offset 2"));
    // Any limit on depth must still leave room for the 61 nested groups that a later test expects
    // to parse.
    EXPECT_FALSE(FindExpression::Parse(std::string(200, '(')).IsValid()); // too deep, no stack overflow
}

TEST(FindExpression, AnAttributePartIsRecognisedAndRefusedAsUnsupported)
{
    for (const char* expr : {"?*INSTR{VI_ATTR_MANF_ID==0x1AB1}", "visa://labpc/?*{VI_ATTR_SLOT>2}",
                             "(USB|GPIB)?*{VI_ATTR_MANF_ID==1 || VI_ATTR_MODEL_CODE!=2}", "a|b{}"}) {
        const FindExpression e = FindExpression::Parse(expr);
        EXPECT_FALSE(e.IsValid()) << expr;
        EXPECT_TRUE(e.IsUnsupported()) << expr;
        EXPECT_NE(std::string::npos, e.Error().find("not supported")) << expr << ": " << e.Error();
        // The descriptor repeats the attribute text literally, so a match here would mean the
        // braces had been taken as plain characters.
        EXPECT_FALSE(e.Matches("GPIB0::1::INSTR{VI_ATTR_MANF_ID==0x1AB1}")) << expr;
    }
    // A malformed pattern or attribute part is an error of its own.
    for (const char* expr : {"?*INSTR{VI_ATTR_SLOT==1", "(?*{VI_ATTR_SLOT==1})", "(USB{x}", "[a{x}"}) {
        // The pattern must be complete before its attribute part begins: the group in (USB{x} and
        // the set in [a{x} are still open, so these count as malformed and not as unsupported.
        const FindExpression e = FindExpression::Parse(expr);
        EXPECT_FALSE(e.IsValid()) << expr;
        EXPECT_FALSE(e.IsUnsupported()) << expr;
        EXPECT_FALSE(e.Error().empty()) << expr;
    }
    // An escaped brace is a character like any other.
    const FindExpression literal = FindExpression::Parse("?*\\{x}");
    ASSERT_TRUE(literal.IsValid()) << literal.Error();
    EXPECT_TRUE(literal.Matches("a{x}"));
}

TEST(FindExpression, RepetitionsOfPartsThatMatchNothingStayCheap)
{
    // Each repetition of a part that can match the empty text must not
    // multiply the work: these finish in a blink, whether they match or not.
    const std::string descriptor = "USB0::0x0957::0x1A07::MY53000001::INSTR";
    // The innermost (a|?)* can match nothing, and 60 further groups each repeat it with +, so
    // trying every way to split the text would explode.
    std::string nested = std::string(60, '(') + "(a|?)*";
    for (int i = 0; i < 60; ++i)
        nested += ")+";
    // The variants ending in x cannot match, because the descriptor ends in R, and a failure is
    // what makes a matcher try all its alternatives. In the last row one pass of the group needs
    // 200 characters and the descriptor has 39, while zero passes match only the empty text.
    struct Case {
        std::string expr;
        bool match;
    } cases[] = {
        {"?*" + std::string(40, '+'), true},
        {"?*" + std::string(40, '+') + "x", false},
        {"USB(?*+)+(::)*+INSTR", true},
        {nested, true},
        {nested + "x", false},
        {"(" + std::string(200, '?') + ")*+", false},
    };
    for (const auto& c : cases) {
        const FindExpression e = FindExpression::Parse(c.expr);
        ASSERT_TRUE(e.IsValid()) << c.expr << ": " << e.Error();
        EXPECT_EQ(c.match, e.Matches(descriptor)) << c.expr;
    }
    // A chain of repetitions a million long parses without deep recursion.
    EXPECT_TRUE(FindExpression::Parse("?*" + std::string(1000000, '+')).Matches(descriptor));
}

TEST(FindExpression, RandomInputNeverCrashesAndStaysConsistent)
{
    // The fixed seed gives the same expressions on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    // There are no braces here, so an invalid expression in this loop is a malformed one, not one
    // with an attribute part.
    const std::string alphabet = "()[]^|*+?\\-aAbB09:";
    for (int i = 0; i < 5000; ++i) {
        std::string expr, text;
        const int n = static_cast<int>(rng() % 24), m = static_cast<int>(rng() % 16);
        for (int k = 0; k < n; ++k)
            expr += alphabet[rng() % alphabet.size()];
        for (int k = 0; k < m; ++k)
            text += "aAbB09:"[rng() % 7];
        const FindExpression e = FindExpression::Parse(expr);
        if (!e.IsValid()) {
            EXPECT_FALSE(e.Error().empty());
            continue;
        }
        const bool once = e.Matches(text);
        // A second call must agree with the first, so matching may not leave state behind that
        // changes the answer.
        EXPECT_EQ(once, e.Matches(text));
        // Wrapping in a group never changes the meaning.
        const FindExpression grouped = FindExpression::Parse("(" + expr + ")");
        ASSERT_TRUE(grouped.IsValid()) << expr;
        EXPECT_EQ(once, grouped.Matches(text)) << expr << " ~ " << text;
    }
}

} // namespace
