// The switch unit on a simulated instrument: channel lists, the relay
// sequences of selecting, resetting and opening paths, the position read
// back, and paths or positions outside the table refused.
#include "drivers/measurement/mux/Ex7204.h"

#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tolvex::Ex7000;
using Tolvex::Ex7204;
using Tolvex::SwitchChannel;
using TestSupport::Lines;

// Checks ChannelList and ParseStates on plain values, and everything else through DriverFixture,
// which runs table rows against a driver on a simulated instrument. A setter row holds a call and
// the exact lines it must send, in order; a getter row adds the scripted answer and the value the
// call must return. Module1 builds the channel lists for these rows and Joined flattens list
// results into text. The refusal and closed-unit tests turn this round: there a call must send
// nothing. Lines are compared whole, so a changed wait, order or range form shows up as a failure.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// The two int32 ends supply relay numbers that look adjacent only after wrapping. kMin also serves
// as a path number far below the table.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Puts every relay on module 1 in the order given, without sorting or dropping repeats, because
// the text that ChannelList makes depends on that order.
Ex7000::Channels Module1(const std::vector<std::int32_t>& relays)
{
    Ex7000::Channels channels;
    for (std::int32_t relay : relays)
        channels.push_back({1, relay});
    return channels;
}

// Lets a list result fit the single expected value of a getter row: {1, 0} becomes "1,0". An empty
// list becomes "", which is what the rows for a cut answer and a closed unit expect.
std::string Joined(const std::vector<std::int32_t>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return text;
}

struct ListCase {
    const char* name;
    Ex7000::Channels channels;
    // True writes the channels with K, false with R: relays 1 to 3 give (@K1_1:K1_3) or
    // (@R1_1:R1_3).
    bool relayPrefix;
    const char* expected;
};

// A run needs the same module and each relay one above the last. Three or more are joined even at
// the end of the list, but a pair is joined only when another channel follows: {1, 2, 4} gives
// K1_1:K1_2,K1_4, while {4, 1, 2} ends in K1_1,K1_2. The path tests below depend on this, since a
// two-relay path is a trailing pair and the six-relay path is a range.
TEST(Ex7000ChannelList, RunsBecomeRangesExceptATrailingPair)
{
    const std::vector<ListCase> cases = {
        {"empty", {}, true, "(@)"},
        {"one relay", Module1({8}), true, "(@K1_8)"},
        {"a run of six", Module1({7, 8, 9, 10, 11, 12}), true, "(@K1_7:K1_12)"},
        {"a trailing pair stays two relays", Module1({1, 2}), true, "(@K1_1,K1_2)"},
        {"a pair followed by more is a range", Module1({1, 2, 4}), true, "(@K1_1:K1_2,K1_4)"},
        {"a pair after a gap", Module1({4, 1, 2}), true, "(@K1_4,K1_1,K1_2)"},
        {"descending relays are not a run", Module1({3, 2}), true, "(@K1_3,K1_2)"},
        {"reset-line prefix", Module1({1, 2, 3}), false, "(@R1_1:R1_3)"},
        {"modules are never joined", {{1, 5}, {2, 6}}, true, "(@K1_5,K2_6)"},
        {"a repeated relay is written twice", {{1, 5}, {1, 5}}, true, "(@K1_5,K1_5)"},
        {"two runs", Module1({1, 2, 3, 7, 8, 9}), true, "(@K1_1:K1_3,K1_7:K1_9)"},
        {"a run then a single", Module1({1, 2, 3, 5}), true, "(@K1_1:K1_3,K1_5)"},
        {"negative relays", Module1({-2, -1, 0}), true, "(@K1_-2:K1_0)"},
        // 32-bit subtraction would wrap to 1 and join them (and overflow).
        {"the int32 ends are not adjacent", Module1({kMax, kMin, 5}), true, "(@K1_2147483647,K1_-2147483648,K1_5)"},
        {"nor the other way round", Module1({kMin, kMax, 5}), true, "(@K1_-2147483648,K1_2147483647,K1_5)"},
        {"nor across the wrap", Module1({kMax, kMin, kMin + 1}), true,
         "(@K1_2147483647,K1_-2147483648,K1_-2147483647)"},
        {"a run up to the largest relay", Module1({kMax - 2, kMax - 1, kMax}), true, "(@K1_2147483645:K1_2147483647)"},
    };
    for (const auto& c : cases) {
        // All rows share one EXPECT line, so only the name added here tells which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Ex7000::ChannelList(c.channels, c.relayPrefix));
    }
}

struct StatesCase {
    const char* answer;
    std::vector<std::int32_t> expected;
};

// A piece that is no number keeps its place as 0, while an empty piece takes no place: "2,x,3"
// gives {2, 0, 3}, but "1,,0" gives {1, 0}. After an empty piece the later values therefore move
// down one index, which matters wherever the index stands for a relay.
TEST(Ex7000ParseStates, SplitsAtCommasDroppingEmptyPieces)
{
    const std::vector<StatesCase> cases = {
        {"1,0", {1, 0}},   {"1,,0", {1, 0}}, {"x", {0}},  {"", {}},
        {",,", {}},        {"0,1,1", {0, 1, 1}}, {"1, 0", {1, 0}}, {"2,x,3", {2, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(c.expected, Ex7000::ParseStates(c.answer));
    }
}

// Gives these tests the fixture's driver and instrument under their own suite name. Googletest
// builds a new object for each test, so fixture members do not carry over from one test to the
// next.
class Ex7204Test : public TestSupport::DriverFixture<Ex7204> {};

// The relays of the path are all opened before the wanted one is closed, so two positions are not
// closed together, and a module wait follows each relay command. The relay is the path's first
// plus the position: path 2 begins at relay 7, so position 1 closes relay 8 and position 5 closes
// relay 12. The two-relay paths skip the pulse, which closes the reset line and opens it again.
TEST_F(Ex7204Test, SelectingAPositionPulsesResetOnlyOnLongPaths)
{
    RunSetters({
        {"six-relay path: reset pulse first",
         [](Ex7204& d) { d.SelectPosition(2, 1); },
         {"ROUTe:CLOSe(@R1_2)", "ROUTe:MODule:WAIT", "ROUTe:OPEN(@R1_2)", "ROUTe:MODule:WAIT",
          "ROUTe:OPEN(@K1_7:K1_12)", "ROUTe:MODule:WAIT", "ROUTe:CLOSe(@K1_8)", "ROUTe:MODule:WAIT"}},
        {"six-relay path, last position",
         [](Ex7204& d) { d.SelectPosition(2, 5); },
         {"ROUTe:CLOSe(@R1_2)", "ROUTe:MODule:WAIT", "ROUTe:OPEN(@R1_2)", "ROUTe:MODule:WAIT",
          "ROUTe:OPEN(@K1_7:K1_12)", "ROUTe:MODule:WAIT", "ROUTe:CLOSe(@K1_12)", "ROUTe:MODule:WAIT"}},
        {"two-relay path: no reset",
         [](Ex7204& d) { d.SelectPosition(0, 1); },
         {"ROUTe:OPEN(@K1_1,K1_2)", "ROUTe:MODule:WAIT", "ROUTe:CLOSe(@K1_2)", "ROUTe:MODule:WAIT"}},
        {"path 5 sits on relays 43 and 44",
         [](Ex7204& d) { d.SelectPosition(5, 0); },
         {"ROUTe:OPEN(@K1_43,K1_44)", "ROUTe:MODule:WAIT", "ROUTe:CLOSe(@K1_43)", "ROUTe:MODule:WAIT"}},
        {"reset of path 2", [](Ex7204& d) { d.ResetPath(2); },
         {"ROUTe:CLOSe(@R1_2)", "ROUTe:MODule:WAIT", "ROUTe:OPEN(@R1_2)", "ROUTe:MODule:WAIT"}},
        {"reset of the last path", [](Ex7204& d) { d.ResetPath(8); },
         {"ROUTe:CLOSe(@R1_9)", "ROUTe:MODule:WAIT", "ROUTe:OPEN(@R1_9)", "ROUTe:MODule:WAIT"}},
    });
}

TEST_F(Ex7204Test, OpenAllPathsPulsesEveryResetLineAndOpensEveryPath)
{
    // The unit's wiring: each path's reset line and relay list, in table order.
    const std::vector<std::pair<const char*, const char*>> paths = {
        {"(@R1_1)", "(@K1_1,K1_2)"},   {"(@R1_1)", "(@K1_4,K1_5)"},   {"(@R1_2)", "(@K1_7:K1_12)"},
        {"(@R1_3)", "(@K1_13,K1_14)"}, {"(@R1_3)", "(@K1_16,K1_17)"}, {"(@R1_8)", "(@K1_43,K1_44)"},
        {"(@R1_4)", "(@K1_19,K1_20)"}, {"(@R1_4)", "(@K1_22,K1_23)"}, {"(@R1_9)", "(@K1_49,K1_50)"},
    };
    Lines expected;
    for (const auto& p : paths) {
        // Six lines for each of nine paths make 54. Unlike SelectPosition, this pulses the reset
        // line for two-relay paths too, and it closes no path relay afterwards. The std::string
        // wrappers are needed because two character pointers cannot be added.
        for (const std::string& line : {std::string("ROUTe:CLOSe") + p.first, std::string("ROUTe:MODule:WAIT"),
                                        std::string("ROUTe:OPEN") + p.first, std::string("ROUTe:MODule:WAIT"),
                                        std::string("ROUTe:OPEN") + p.second, std::string("ROUTe:MODule:WAIT")})
            expected.push_back(line);
    }
    RunSetters({{"open all paths", [](Ex7204& d) { d.OpenAllPaths(); }, expected}});
}

// The on/off flag goes out as 1 or 0 ahead of the channel list. The row with {2, 9} shows that the
// module number comes from the channel and is not fixed at 1.
TEST_F(Ex7204Test, RelayCommandsEachEndWithTheModuleWait)
{
    RunSetters({
        {"open all", [](Ex7204& d) { d.OpenAll(); }, {"ROUTe:OPEN:ALL;", "ROUTe:MODule:WAIT"}},
        {"close channels", [](Ex7204& d) { d.CloseChannels(Module1({3, 4, 5})); },
         {"ROUTe:CLOSe(@K1_3:K1_5)", "ROUTe:MODule:WAIT"}},
        {"open channels", [](Ex7204& d) { d.OpenChannels({{2, 9}}); }, {"ROUTe:OPEN(@K2_9)", "ROUTe:MODule:WAIT"}},
        {"verify on", [](Ex7204& d) { d.SetChannelVerify(Module1({1, 2}), true); },
         {"ROUTe:CHANnel:VERify 1,(@K1_1,K1_2)", "ROUTe:MODule:WAIT"}},
        {"verify off", [](Ex7204& d) { d.SetChannelVerify(Module1({7}), false); },
         {"ROUTe:CHANnel:VERify 0,(@K1_7)", "ROUTe:MODule:WAIT"}},
        {"polarity on", [](Ex7204& d) { d.SetVerifyPolarity(Module1({1, 2}), true); },
         {"ROUTe:CHANnel:VERify:POLarity 1,(@K1_1,K1_2)", "ROUTe:MODule:WAIT"}},
        {"polarity off", [](Ex7204& d) { d.SetVerifyPolarity(Module1({1, 2}), false); },
         {"ROUTe:CHANnel:VERify:POLarity 0,(@K1_1,K1_2)", "ROUTe:MODule:WAIT"}},
        {"module wait alone", [](Ex7204& d) { d.WaitForModule(); }, {"ROUTe:MODule:WAIT"}},
    });
}

// The result is an index within the path, not a relay number, and a tie goes to the first relay:
// "1,1" gives 0. A 0 can mean that the first relay is closed, that none is, or that the answer
// held no number, so a caller cannot tell these apart by the value.
TEST_F(Ex7204Test, PositionIsTheFirstMostClosedRelayOfThePath)
{
    // The path is captured by value because the returned lambda runs after this call has ended.
    auto position = [](std::int32_t path) { return [path](Ex7204& d) { return d.Position(path); }; };
    // Serves each row twice, as the query the script answers and as the lines that must have been
    // sent, so the two cannot drift apart.
    const Lines path0 = {"ROUTe:CLOSe?(@K1_1,K1_2)"};
    const Lines path2 = {"ROUTe:CLOSe?(@K1_7:K1_12)"};
    RunGetters({
        {"second closed", {{path0[0], "0,1"}}, position(0), path0, 1},
        {"both closed: the first", {{path0[0], "1,1"}}, position(0), path0, 0},
        {"none closed", {{path0[0], "0,0"}}, position(0), path0, 0},
        {"no number", {{path0[0], "x"}}, position(0), path0, 0},
        {"empty answer", {{path0[0], ""}}, position(0), path0, 0},
        {"six relays", {{path2[0], "0,0,0,0,0,1"}}, position(2), path2, 5},
        {"short answer: only what it has", {{path2[0], "0,1"}}, position(2), path2, 1},
        // Values past the path's relays belong to no position of it.
        {"long answer: only the path's relays", {{path0[0], "0,0,1"}}, position(0), path0, 0},
        {"long answer, path's own relay closed", {{path0[0], "0,1,5"}}, position(0), path0, 1},
    });
}

// An answer that did not arrive whole is dropped, not read as far as it goes: "1,0" cut after two
// bytes leaves "1,", which would pass for one closed relay, yet the list must be empty. IsBusy
// likewise gives false for "10" cut to "1". False from IsBusy thus means idle or unreadable, and
// is no proof that the module has finished.
TEST_F(Ex7204Test, StateQueriesGiveTheAnswersValues)
{
    const auto relays = Module1({1, 2});
    RunGetters({
        {"closed states", {{"ROUTe:CLOSe?(@K1_1,K1_2)", "1,0"}},
         [relays](Ex7204& d) { return Joined(d.ClosedStates(relays)); }, {"ROUTe:CLOSe?(@K1_1,K1_2)"}, "1,0"},
        TestSupport::NotWholeRow<Ex7204>("closed states cut after the first", "ROUTe:CLOSe?(@K1_1,K1_2)",
                                         Visa::Answer::Text("1,0").CutAfter(2),
                                         [relays](Ex7204& d) { return Joined(d.ClosedStates(relays)); }, ""),
        {"channel verify", {{"ROUTe:CHANnel:VERify?(@K1_1,K1_2)", "0,1"}},
         [relays](Ex7204& d) { return Joined(d.ChannelVerify(relays)); }, {"ROUTe:CHANnel:VERify?(@K1_1,K1_2)"},
         "0,1"},
        {"verify polarity", {{"ROUTe:CHANnel:VERify:POLarity?(@K1_1,K1_2)", "1,,1"}},
         [relays](Ex7204& d) { return Joined(d.VerifyPolarity(relays)); },
         {"ROUTe:CHANnel:VERify:POLarity?(@K1_1,K1_2)"}, "1,1"},
        {"busy", {{"ROUT:MOD:BUSY?", "1"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, true},
        {"idle", {{"ROUT:MOD:BUSY?", "0"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, false},
        {"busy unreadable", {{"ROUT:MOD:BUSY?", "?"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"},
         false},
        {"busy +1", {{"ROUT:MOD:BUSY?", "+1"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, true},
        {"idle +0", {{"ROUT:MOD:BUSY?", "+0"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, false},
        // Busy is any integer other than 0, not only an on-state answer.
        {"busy 2", {{"ROUT:MOD:BUSY?", "2"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, true},
        {"busy -1", {{"ROUT:MOD:BUSY?", "-1"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"}, true},
        {"ON is no integer", {{"ROUT:MOD:BUSY?", "ON"}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"},
         false},
        {"busy empty answer", {{"ROUT:MOD:BUSY?", ""}}, [](Ex7204& d) { return d.IsBusy(); }, {"ROUT:MOD:BUSY?"},
         false},
        TestSupport::NotWholeRow<Ex7204>("busy cut after \"1\" of \"10\"", "ROUT:MOD:BUSY?",
                                         Visa::Answer::Text("10").CutAfter(1),
                                         [](Ex7204& d) { return d.IsBusy(); }, false),
        TestSupport::NotWholeRow<Ex7204>("busy read that fails", "ROUT:MOD:BUSY?", Visa::Answer::IoError(),
                                         [](Ex7204& d) { return d.IsBusy(); }, false),
    });
}

struct RefusedCase {
    const char* name;
    // The calls that return nothing are wrapped to return 0, so one check serves all rows. It
    // tests something only for Position.
    std::function<std::int32_t(Ex7204&)> run;
    const char* traced; // part of the trace line that says why
};

// Valid paths run from 0 to 8 and valid positions from 0 to one below the path's relay count, so
// 9, 6 and 2 are the first values outside. Position returns 0 for a refused path, the same as for
// a real first position, which leaves the trace line as the only sign of the refusal.
TEST_F(Ex7204Test, PathsAndPositionsOutsideTheTableAreRefusedWithATraceLine)
{
    const std::vector<RefusedCase> cases = {
        {"select on path 9", [](Ex7204& d) { d.SelectPosition(9, 0); return 0; }, "path 9 is not in the table of 9"},
        {"select on path -1", [](Ex7204& d) { d.SelectPosition(-1, 0); return 0; }, "path -1 is not in the table"},
        {"position 6 of a six-relay path", [](Ex7204& d) { d.SelectPosition(2, 6); return 0; },
         "position 6 is not one of the 6 positions of path 2"},
        {"position 2 of a two-relay path", [](Ex7204& d) { d.SelectPosition(0, 2); return 0; },
         "position 2 is not one of the 2 positions of path 0"},
        {"position -1", [](Ex7204& d) { d.SelectPosition(0, -1); return 0; }, "position -1 is not one of"},
        {"reset of path 9", [](Ex7204& d) { d.ResetPath(9); return 0; }, "ResetPath: path 9 is not in the table"},
        {"position of path 9", [](Ex7204& d) { return d.Position(9); }, "Position: path 9 is not in the table"},
        {"position of the lowest path", [](Ex7204& d) { return d.Position(kMin); }, "path -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(instrument());
        // A fatal assertion inside Start returns only from Start, so the test has to look here to
        // stop before using the driver.
        ASSERT_FALSE(HasFatalFailure());
        TestSupport::TraceLines trace;
        EXPECT_EQ(0, c.run(driver()));
        EXPECT_EQ(Lines{}, Sent());
        // The count must be exactly one, so a refusal traced twice fails as well.
        EXPECT_EQ(1, trace.Count(c.traced)) << ::testing::PrintToString(trace.Lines());
    }
}

// Rows with a third entry must return that value, and it equals what an unreadable answer gives:
// 0, an empty list or false. Rows without one call operations that return nothing.
TEST_F(Ex7204Test, ClosedUnitIsSentNothing)
{
    RunClosed({
        {"select", [](Ex7204& d) { d.SelectPosition(2, 1); }},
        {"position", [](Ex7204& d) { return d.Position(0); }, 0},
        {"reset", [](Ex7204& d) { d.ResetPath(2); }},
        {"open all paths", [](Ex7204& d) { d.OpenAllPaths(); }},
        {"closed states", [](Ex7204& d) { return Joined(d.ClosedStates(Module1({1, 2}))); }, ""},
        {"busy", [](Ex7204& d) { return d.IsBusy(); }, false},
    });
}

} // namespace
