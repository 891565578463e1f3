// The SCPI command layer over a simulated instrument: exact lines sent,
// answers and their conversions, the closed-connection results, the I/O
// events, locking across threads and refused re-entry during a read.
#include "tests/instrument/scpi/FakeScpiTransport.h"

#include "foundation/text/StringUtils.h"
#include "tests/support/IoEventRecorder.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/TraceLines.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::FakeScpiTransport;
using Outcome = FakeScpiTransport::Outcome;
using Lines = std::vector<std::string>;

// What the activity log makes of the connection's events, and whether every
// command was stored as the last one before its bytes were announced.
class LogRecorder {
public:
    // The callback keeps references to this recorder and to the connection, so the connection has
    // to be created first and outlive the recorder, as the tests' declaration order ensures.
    explicit LogRecorder(FakeScpiTransport& connection)
        : events_(connection, [this, &connection](const std::string& entry) {
              // Command entries look like "> *RST\n"; without the prefix and the line end the text
              // must equal LastCommand at the moment of delivery. For commands written on a worker
              // thread delivery comes later, when another command may already be stored, so the
              // tests with workers leave this flag unchecked.
              if (entry.compare(0, 2, "> ") == 0 && Tolvex::Trim(entry.substr(2)) != connection.LastCommand())
                  commandStoredFirst_ = false;
          })
    {
    }

    Lines Entries(const std::string& prefix = std::string()) const { return events_.Entries(prefix); }
    // Tells whether the entries were delivered on the given thread, which may differ from the one
    // that raised them.
    bool AllOnThread(std::thread::id thread) const { return events_.AllOn(thread); }
    bool CommandsStoredFirst() const { return commandStoredFirst_; }

private:
    std::atomic<bool> commandStoredFirst_{true};
    TestSupport::IoEventRecorder events_; // after the flag its callback sets
};

// ---- Commands without an answer -------------------------------------------

struct CommandCase {
    // Becomes part of the GoogleTest name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    std::string name;
    std::function<void(Tolvex::ScpiBase&)> operation;
    // The whole lines with the line end that the layer appends; an empty list means that nothing
    // may be sent even while open.
    Lines sent;
};

class ScpiCommandTest : public ::testing::TestWithParam<CommandCase> {};

// Runs the same operation on two connections. A new one starts closed, so the first needs no setup
// and must receive nothing; the second must receive the exact lines in order, with no extra ones.
TEST_P(ScpiCommandTest, SendsExactlyWhileOpenAndNothingWhileClosed)
{
    const CommandCase& c = GetParam();
    FakeScpiTransport closed;
    c.operation(closed);
    EXPECT_TRUE(closed.Received().empty());

    FakeScpiTransport open;
    open.SetOpen(true);
    c.operation(open);
    EXPECT_EQ(open.Received(), c.sent);
}

// Some cases fix edge behaviour that drivers may rely on. Quotes inside a display text are sent as
// they are, neither doubled nor escaped. An empty command still sends its line end. Trigger code 3
// has no command in this layer, so it sends nothing rather than a wrong source.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScpiCommandTest,
    ::testing::Values(
        CommandCase{"Preset", [](Tolvex::ScpiBase& s) { s.Preset(); }, {":STAT:PRES\n"}},
        CommandCase{"Reset", [](Tolvex::ScpiBase& s) { s.Reset(); }, {"*RST\n"}},
        CommandCase{"Clear", [](Tolvex::ScpiBase& s) { s.Clear(); }, {"*CLS\n"}},
        CommandCase{"Beep", [](Tolvex::ScpiBase& s) { s.Beep(); }, {"SYST:BEEP\n"}},
        CommandCase{"AssertTrigger", [](Tolvex::ScpiBase& s) { s.AssertTrigger(); }, {"*TRG\n"}},
        CommandCase{"Initiate", [](Tolvex::ScpiBase& s) { s.Initiate(); }, {"INIT\n"}},
        CommandCase{"RequestOperationComplete", [](Tolvex::ScpiBase& s) { s.RequestOperationComplete(); },
                    {"*OPC\n"}},
        CommandCase{"DisplayTextUnescaped", [](Tolvex::ScpiBase& s) { s.DisplayText("say \"hi\""); },
                    {"DISP:TEXT \"say \"hi\"\"\n"}},
        CommandCase{"Remote", [](Tolvex::ScpiBase& s) { s.SetRemote(true); }, {"SYST:REM\n"}},
        CommandCase{"Local", [](Tolvex::ScpiBase& s) { s.SetRemote(false); }, {"SYST:LOC\n"}},
        CommandCase{"TriggerImmediate", [](Tolvex::ScpiBase& s) { s.SetTriggerSource(0); }, {"TRIG:SOUR IMM\n"}},
        CommandCase{"TriggerExternal", [](Tolvex::ScpiBase& s) { s.SetTriggerSource(1); }, {"TRIG:SOUR EXT\n"}},
        CommandCase{"TriggerBus", [](Tolvex::ScpiBase& s) { s.SetTriggerSource(2); }, {"TRIG:SOUR BUS\n"}},
        CommandCase{"TriggerUnknown", [](Tolvex::ScpiBase& s) { s.SetTriggerSource(3); }, {}},
        CommandCase{"EmptyCommand", [](Tolvex::ScpiBase& s) { s.Write(""); }, {"\n"}},
        CommandCase{"InitializeAndConfigure",
                    [](Tolvex::ScpiBase& s) {
                        // The base versions of both calls send nothing, so a driver that does not
                        // override them leaves its instrument untouched.
                        s.Initialize();
                        s.Configure();
                    },
                    {}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// ---- Queries: line sent, answer, converted result --------------------------

struct QueryCase {
    std::string name;
    // Turning each result into text lets getters that return strings, bools, doubles and integers
    // share one table.
    std::function<std::string(Tolvex::ScpiBase&)> operation; // the result as text
    std::string query;
    std::string answer;
    std::string result;
    // What the getter gives when no query can be sent: an empty string, false or 0, depending on
    // its type.
    std::string closedResult;
};

class ScpiQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ScpiQueryTest, ConvertsTheAnswer)
{
    const QueryCase& c = GetParam();
    TestSupport::TraceLines trace; // a whole answer, or none while closed, is nothing to report
    FakeScpiTransport open;
    open.SetOpen(true);
    // The script is keyed by the line without its line end, because the fake cuts the received
    // bytes at the first newline before looking them up.
    open.Script(c.query, c.answer);
    EXPECT_EQ(c.operation(open), c.result);
    // One call sends one query, with no retry and no status check after it.
    EXPECT_EQ(open.Received(), Lines{c.query + "\n"});

    FakeScpiTransport closed;
    // The closed connection has the same answer ready, so a query that got through by mistake
    // would show up in the result as well as in the received lines.
    closed.Script(c.query, c.answer);
    EXPECT_EQ(c.operation(closed), c.closedResult);
    EXPECT_TRUE(closed.Received().empty());
    EXPECT_EQ(0, trace.Count("no whole answer")) << ::testing::PrintToString(trace.Lines());
}

std::string Text(bool b)
{
    return b ? "true" : "false";
}
std::string Text(double d)
{
    // A default stream prints up to six significant digits and drops trailing zeros, so
    // +1.500000E+01 shows as 15 and -2.5e-3 as -0.0025.
    std::ostringstream out;
    out << d;
    return out.str();
}

// The answers mark the limits of each conversion. The self-test passes on +1 but not on 11, so a
// search for the digit 1 would be wrong there, while *OPC? counts 10 as complete. Text without a
// number, such as OVLD or PASS, reads as 0 or false. The raw query's answer holds a zero byte and
// newlines, so its string is built with an explicit length: a plain literal would end at the zero,
// and trimming would damage the data.
INSTANTIATE_TEST_SUITE_P(
    Queries, ScpiQueryTest,
    ::testing::Values(
        QueryCase{"Identify", [](Tolvex::ScpiBase& s) { return s.Identify(); }, "*IDN?",
                  " Tolvex,DG1022,DG1234,00.03\r\n", "Tolvex,DG1022,DG1234,00.03", ""},
        QueryCase{"SystemError", [](Tolvex::ScpiBase& s) { return s.SystemError(); }, "SYST:ERR?",
                  "-113,\"Undefined header\"\n", "-113,\"Undefined header\"", ""},
        QueryCase{"SelfTestPassed", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "*TST?", "+1\n",
                  "true", "false"},
        QueryCase{"SelfTestFailed", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "*TST?", "0\n",
                  "false", "false"},
        QueryCase{"SelfTestOtherCode", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "*TST?", "11\n",
                  "false", "false"},
        QueryCase{"SelfTestNoNumber", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "*TST?", "PASS\n",
                  "false", "false"},
        QueryCase{"OperationCompletePlusOne", [](Tolvex::ScpiBase& s) { return Text(s.IsOperationComplete()); },
                  "*OPC?", "+1\n", "true", "false"},
        QueryCase{"OperationCompleteTen", [](Tolvex::ScpiBase& s) { return Text(s.IsOperationComplete()); },
                  "*OPC?", "10", "true", "false"},
        QueryCase{"OperationIncomplete", [](Tolvex::ScpiBase& s) { return Text(s.IsOperationComplete()); },
                  "*OPC?", "0\n", "false", "false"},
        QueryCase{"ReadValue", [](Tolvex::ScpiBase& s) { return Text(s.ReadValue()); }, "READ?",
                  "+1.500000E+01\n", "15", "0"},
        QueryCase{"ReadValueNoNumber", [](Tolvex::ScpiBase& s) { return Text(s.ReadValue()); }, "READ?",
                  "OVLD\n", "0", "0"},
        QueryCase{"FetchWithoutFunction", [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("")); }, "FETCH?",
                  "-2.5e-3\n", "-0.0025", "0"},
        QueryCase{"FetchWithFunction", [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("VOLT")); },
                  "FETCH:VOLT?", "1.25\n", "1.25", "0"},
        QueryCase{"StatusByte", [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadStatusByte()); }, "*STB?",
                  "+64\n", "64", "0"},
        QueryCase{"EventStatus", [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadEventStatus()); }, "*ESR?",
                  "32\n", "32", "0"},
        QueryCase{"QuestionableEvent",
                  [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadQuestionableEvent()); },
                  "STAT:QUES:EVENt?", "512\n", "512", "0"},
        QueryCase{"QueryTrimmed", [](Tolvex::ScpiBase& s) { return s.Query("MEAS:FREQ?"); }, "MEAS:FREQ?",
                  "\t1.0E+06 \n", "1.0E+06", ""},
        QueryCase{"QueryRaw", [](Tolvex::ScpiBase& s) { return s.Query("HCOP:DATA?", true); }, "HCOP:DATA?",
                  std::string("#14\x00\x01\n\x02\n", 9), std::string("#14\x00\x01\n\x02\n", 9), ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(ScpiBase, ReadKeepsOrTrimsTheAnswer)
{
    struct Case {
        std::string answer;
        bool raw;
        std::string result;
    };
    // Trimming takes spaces, tabs, carriage returns and newlines from both ends, so a bare line
    // end becomes an empty string; a raw read keeps each byte.
    for (const Case& c : {Case{" \t+1.0\r\n", true, " \t+1.0\r\n"}, Case{" \t+1.0\r\n", false, "+1.0"},
                          Case{"\n", false, ""}, Case{"\n", true, "\n"}}) {
        FakeScpiTransport s;
        s.SetOpen(true);
        s.Script("X?", c.answer);
        // Write queues the scripted reply and Read fetches it, the two halves that Query joins
        // into one call.
        s.Write("X?");
        EXPECT_EQ(s.Read(c.raw), c.result) << c.raw;
    }
    // On a closed connection even a raw read returns an empty string at once.
    FakeScpiTransport closed;
    closed.Script("X?", "1");
    EXPECT_EQ(closed.Read(true), "");
}

// The record of a whole answer follows each read of the calling thread; a
// read a callback makes on another connection, and a nested read the
// connection refuses, leave the answer being read as it ends.
TEST(ScpiBase, LastAnswerWholeFollowsHowEachReadEnded)
{
    FakeScpiTransport s;
    s.SetOpen(true);
    s.Script("GOOD?", "1");
    s.Script("LATE?", "1.2", Outcome::Timeout);
    s.Script("BAD?", "", Outcome::Error);
    // A connection that has not been read from yet has no whole answer.
    EXPECT_FALSE(s.LastAnswerWhole());
    s.Query("GOOD?");
    EXPECT_TRUE(s.LastAnswerWhole());
    // Query still returns the bytes that came before the time-out, so the text alone cannot tell a
    // cut answer from a complete one. Callers that need to know must ask LastAnswerWhole.
    EXPECT_EQ("1.2", s.Query("LATE?"));
    EXPECT_FALSE(s.LastAnswerWhole());
    s.Query("BAD?");
    EXPECT_FALSE(s.LastAnswerWhole());

    FakeScpiTransport other;
    other.SetOpen(true);
    other.Script("GOOD?", "1");
    bool otherWhole = false;
    // The callback runs at the start of each raw read of s, before the outer reply is taken from
    // the queue. Its reads therefore finish first, and the end of the outer read must still decide
    // the record for s.
    s.duringRead = [&] {
        other.Query("GOOD?");
        // Must be asked inside the callback: when the outer read of s ends, it replaces the
        // thread's record.
        otherWhole = other.LastAnswerWhole();
        s.Query("GOOD?"); // refused: nested in the read of s
    };
    s.Query("GOOD?");
    EXPECT_TRUE(otherWhole);
    EXPECT_TRUE(s.LastAnswerWhole());
    // The record is the thread's last answer: the other connection's is gone.
    EXPECT_FALSE(other.LastAnswerWhole());
    // The callback is still set, so a whole answer from the other connection comes just before
    // this time-out. It must not make the cut answer of s look whole.
    s.Query("LATE?");
    EXPECT_FALSE(s.LastAnswerWhole());
}

// A value is read only from a whole answer: anything else reads as no
// answer, and a read that ended in a time-out or an error says so once.
TEST(ScpiBase, QueryValueGivesOnlyAWholeAnswer)
{
    struct Case {
        std::string name;
        std::string bytes;
        Outcome outcome;
        std::string value;
        // Expected number of trace lines that report a missing whole answer, 0 or 1.
        int traceLines;
    };
    // A whole but empty answer and a lost one both give an empty string; only the trace line tells
    // them apart. The partial bytes "1" and "+1" would pass as numbers, which is why they must be
    // thrown away.
    const std::vector<Case> cases = {
        {"whole", "12.5\n", Outcome::Answer, "12.5", 0},
        {"whole and empty", "\n", Outcome::Answer, "", 0},
        {"\"1\" of \"12.5\", then a time-out", "1", Outcome::Timeout, "", 1},
        {"a time-out without a byte", "", Outcome::Timeout, "", 1},
        {"\"+1\" of a read that failed", "+1", Outcome::Error, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScpiTransport s;
        s.SetOpen(true);
        s.Script("VAL?", c.bytes, c.outcome);
        // Created anew for each case, so the counts do not run on from one case to the next.
        TestSupport::TraceLines trace;
        EXPECT_EQ(c.value, s.QueryValue("VAL?"));
        // A bad ending does not make the layer ask again.
        EXPECT_EQ(Lines{"VAL?\n"}, s.Received());
        EXPECT_EQ(c.traceLines, trace.Count("no whole answer to \"VAL?\"")) << ::testing::PrintToString(trace.Lines());
    }
}

// A closed connection, and a call refused inside a read's callback, read as
// no answer without a word.
TEST(ScpiBase, QueryValueOfAClosedOrRefusedConnectionIsSilent)
{
    FakeScpiTransport s;
    s.SetOpen(true);
    s.Script("VAL?", "7\n");
    // Shows first that the script works; without this, the empty results below could come from a
    // wrong setup.
    ASSERT_EQ("7", s.QueryValue("VAL?"));
    TestSupport::TraceLines trace;
    // Starts as a text that QueryValue would not return here, so the empty string expected later
    // also proves that the callback ran.
    std::string nested = "not asked";
    s.duringRead = [&] { nested = s.QueryValue("VAL?"); };
    EXPECT_EQ("7", s.QueryValue("VAL?"));
    EXPECT_EQ("", nested);
    s.duringRead = nullptr;
    s.SetOpen(false);
    // Removes the lines of the two successful queries, so the check below covers the closed call
    // alone.
    s.ClearReceived();
    EXPECT_EQ("", s.QueryValue("VAL?"));
    EXPECT_TRUE(s.Received().empty());
    // No line of any kind may be traced. A closed or refused call did not read badly, it did not
    // read at all, so it must not be reported like a time-out.
    EXPECT_EQ(Lines{}, trace.Lines());
}

// The layer's own numeric getters and the register reads take a value by the
// same rule: the front of a cut answer, or the bytes of a failed read, would
// pass for a value ("+1" of "+15"), so they read as no answer, with the one
// trace line naming the query.
TEST(ScpiBase, CommonGettersReadANotWholeAnswerAsNoAnswer)
{
    struct Case {
        std::string name;
        std::string query;
        std::string bytes; // what arrives before the read ends badly
        std::function<std::string(Tolvex::ScpiBase&)> getter; // the result as text
        std::string noAnswer;
    };
    // The bytes are chosen so that using them would change the result: +1 would pass the
    // self-test, 64 would be a status byte, and 4 has bit 2 set because 1 << 2 = 4. The expected 0
    // or false can therefore come only from dropping them. The register rows show that register
    // objects read through the same rule as the getters.
    const std::vector<Case> cases = {
        {"ReadValue", "READ?", "+1.234", [](Tolvex::ScpiBase& s) { return Text(s.ReadValue()); }, "0"},
        {"FetchValue", "FETCH?", "-2.5", [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("")); }, "0"},
        {"FetchValueOfAFunction", "FETCH:VOLT?", "1.25",
         [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("VOLT")); }, "0"},
        {"SelfTest", "*TST?", "+1", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "false"},
        {"IsOperationComplete", "*OPC?", "1", [](Tolvex::ScpiBase& s) { return Text(s.IsOperationComplete()); },
         "false"},
        {"ReadStatusByte", "*STB?", "64", [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadStatusByte()); },
         "0"},
        {"ReadEventStatus", "*ESR?", "32", [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadEventStatus()); },
         "0"},
        {"ReadQuestionableEvent", "STAT:QUES:EVENt?", "5",
         [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadQuestionableEvent()); }, "0"},
        {"ReadOnlyRegisterRead", "STAT:OPER:COND?", "48",
         [](Tolvex::ScpiBase& s) { return std::to_string(s.OperationConditionRegister.Read()); }, "0"},
        {"ReadOnlyRegisterBit", "STAT:ALARm:COND?", "4",
         [](Tolvex::ScpiBase& s) { return Text(s.AlarmConditionRegister.IsBitSet(2)); }, "false"},
        {"EnableRegisterRead", "*SRE?", "3",
         [](Tolvex::ScpiBase& s) { return std::to_string(s.ServiceRequestEnableRegister.Read()); }, "0"},
    };
    for (const Case& c : cases) {
        // A time-out and a failed read must give the same result, although the transport raises
        // the time-out event for only one of them.
        for (Outcome outcome : {Outcome::Timeout, Outcome::Error}) {
            SCOPED_TRACE(c.name + (outcome == Outcome::Timeout ? ", cut by a time-out" : ", a read that failed"));
            FakeScpiTransport s;
            s.SetOpen(true);
            s.Script(c.query, c.bytes, outcome);
            TestSupport::TraceLines trace;
            EXPECT_EQ(c.noAnswer, c.getter(s));
            EXPECT_EQ(Lines{c.query + "\n"}, s.Received());
            // The query is part of the searched text, so a trace line that names another query
            // does not count.
            EXPECT_EQ(1, trace.Count("no whole answer to \"" + c.query + "\""))
                << ::testing::PrintToString(trace.Lines());
        }
    }
}

TEST(ScpiBase, LastCommandChangesOnlyThroughAnOpenWrite)
{
    FakeScpiTransport s;
    LogRecorder log(s);
    s.SetOpen(true);
    s.Write("*RST");
    EXPECT_EQ(s.LastCommand(), "*RST");
    // The event carries the bytes as sent, with the line end, while LastCommand keeps the command
    // as the caller wrote it.
    EXPECT_EQ(log.Entries(), Lines{"> *RST\n"});

    s.SetOpen(false);
    // While closed, a write neither replaces the last command nor raises an event, so LastCommand
    // names the last command that was really sent.
    s.Write("SYST:ERR?");
    EXPECT_EQ(s.LastCommand(), "*RST");
    EXPECT_EQ(s.Query("SYST:ERR?"), "");
    EXPECT_EQ(log.Entries(), Lines{"> *RST\n"});
    EXPECT_TRUE(log.CommandsStoredFirst());
}

TEST(ScpiBase, SettingsAreStoredValues)
{
    FakeScpiTransport s;
    // These are the values of a new connection, before any setter has run; the time-out starts at
    // 5000 and the mode at remote.
    EXPECT_EQ(s.SelectedIndex(), 0);
    EXPECT_TRUE(s.IsRemote());
    EXPECT_TRUE(s.GetRemote());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Timeout(), 5000);
    EXPECT_EQ(s.GetTimeout(), 5000);
    EXPECT_EQ(s.TriggerSource(), 0);
    EXPECT_EQ(s.LastCommand(), "");

    s.SetSelectedIndex(3);
    s.SetTimeout(20000);
    s.SetRemote(false); // stored even while closed, where nothing is sent
    // Even a code without a command is stored, and reading it back sends nothing in the base
    // class.
    s.SetTriggerSource(3);
    EXPECT_EQ(s.SelectedIndex(), 3);
    EXPECT_EQ(s.Timeout(), 20000);
    EXPECT_EQ(s.GetTimeout(), 20000);
    EXPECT_FALSE(s.IsRemote());
    EXPECT_FALSE(s.GetRemote());
    EXPECT_EQ(s.TriggerSource(), 3);
    // The connection was closed during all the setters, so they changed only the stored values.
    EXPECT_TRUE(s.Received().empty());

    s.SetOpen(true);
    EXPECT_TRUE(s.IsOpen());
    s.SetOpen(false);
    EXPECT_FALSE(s.IsOpen());
}

// ---- Trigger source --------------------------------------------------------

// A driver that asks its instrument for the trigger source, as the
// multimeter and analyser drivers do.
class QueriedTriggerSource : public FakeScpiTransport {
public:
    // Answers from the instrument at each call instead of returning the code that SetTriggerSource
    // stored.
    std::int32_t TriggerSource() override
    {
        const std::string answer = Query("TRIG:SOUR?");
        // Searches for a part of the word, so line ends or longer spellings do not matter. Any
        // answer without BUS or IMM counts as external, including the empty string of a closed or
        // timed-out query.
        if (answer.find("BUS") != std::string::npos)
            return TriggerBus;
        if (answer.find("IMM") != std::string::npos)
            return TriggerImmediate;
        return TriggerExternal;
    }
};

TEST(ScpiBase, AnOverrideOfTheTriggerSourceMayAskTheInstrument)
{
    struct Case {
        std::string answer;
        std::int32_t source;
    };
    for (const Case& c : {Case{"BUS\n", 2}, Case{"IMM\n", 0}, Case{"EXT\n", 1}}) {
        QueriedTriggerSource driver;
        driver.SetOpen(true);
        driver.SetTriggerSource(Tolvex::ScpiBase::TriggerVideo); // stored, but the override asks
        driver.ClearReceived();
        driver.Script("TRIG:SOUR?", c.answer);
        // Calling through a base reference shows that shared code, which knows just the base type,
        // also reaches the override.
        Tolvex::ScpiBase& connection = driver;
        EXPECT_EQ(c.source, connection.TriggerSource()) << c.answer;
        EXPECT_EQ(Lines{"TRIG:SOUR?\n"}, driver.Received());
    }
}

TEST(ScpiBase, LineAndVideoTriggerCodesAreStoredWithoutACommand)
{
    // Checked at compile time: drivers share these codes, so renumbering them should stop the
    // build.
    static_assert(Tolvex::ScpiBase::TriggerLine == 3 && Tolvex::ScpiBase::TriggerVideo == 4,
                  "the codes the drivers share");
    for (std::int32_t code : {Tolvex::ScpiBase::TriggerLine, Tolvex::ScpiBase::TriggerVideo}) {
        FakeScpiTransport s;
        s.SetOpen(true);
        // Starts from another code that does have a command, so the stored value visibly changes.
        // The line sent for it is cleared before the code under test is set.
        s.SetTriggerSource(Tolvex::ScpiBase::TriggerBus);
        s.ClearReceived();
        s.SetTriggerSource(code);
        EXPECT_EQ(code, s.TriggerSource());
        EXPECT_TRUE(s.Received().empty()) << code;
    }
}

// ---- Events ---------------------------------------------------------------

TEST(ScpiBase, EventsTellWhatWasSentAndRead)
{
    struct Case {
        std::string name;
        Outcome outcome;
        std::string bytes;
        std::string result;
        Lines log;
    };
    // The log shows the answer as it arrived, with its line end, while the result is trimmed. An
    // empty but whole answer still gets an entry. After a time-out the entry is the error and the
    // partial text reaches only the caller; another error leaves no entry beyond the command.
    const std::vector<Case> cases = {
        {"Answer", Outcome::Answer, "Tolvex,DG1022,1,2\n", "Tolvex,DG1022,1,2",
         {"> *IDN?\n", "< Tolvex,DG1022,1,2\n"}},
        {"EmptyAnswer", Outcome::Answer, "", "", {"> *IDN?\n", "< "}},
        {"Timeout", Outcome::Timeout, "", "", {"> *IDN?\n", "Timeout error"}},
        // A serial line ends with a time-out: the text read before it still arrives.
        {"TimeoutAfterText", Outcome::Timeout, "Tolvex,DG1022\n", "Tolvex,DG1022", {"> *IDN?\n", "Timeout error"}},
        {"OtherError", Outcome::Error, "Tol", "Tol", {"> *IDN?\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScpiTransport s;
        LogRecorder log(s);
        s.SetOpen(true);
        s.Script("*IDN?", c.bytes, c.outcome);
        EXPECT_EQ(s.Identify(), c.result);
        // The log can be checked straight away, without pumping, because these events were raised
        // on the thread that created the recorder.
        EXPECT_EQ(log.Entries(), c.log);
        EXPECT_TRUE(log.CommandsStoredFirst());
    }

    FakeScpiTransport silent;
    LogRecorder log(silent);
    silent.SetOpen(true);
    EXPECT_EQ(silent.ReadStatusByte(), 0); // no answer scripted: the read times out
    EXPECT_EQ(log.Entries(), (Lines{"> *STB?\n", "Timeout error"}));
}

TEST(ScpiBase, EventsOfAWorkerThreadArriveOnTheGuiThread)
{
    FakeScpiTransport s;
    LogRecorder log(s);
    s.SetOpen(true);
    s.Script("*IDN?", "ID\n");
    std::string answer;
    // The worker produces four events: two commands, one answer and one time-out. None of them may
    // reach the recorder on the worker's own thread.
    std::thread worker([&] {
        answer = s.Identify();
        s.Write("SYST:ERR?"); // no answer scripted: the read times out
        s.Read();
    });
    // Joining first makes the plain string answer readable here without a lock.
    worker.join();
    EXPECT_EQ(answer, "ID");
    // Events raised on another thread wait in a queue until this thread pumps it. ASSERT stops the
    // test if fewer than four arrive, as the comparisons below would then say little.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return log.Entries().size() == 4; }));
    // Each event has its own queue, so only the order within one kind is kept.
    EXPECT_EQ(log.Entries("> "), (Lines{"> *IDN?\n", "> SYST:ERR?\n"}));
    EXPECT_EQ(log.Entries("< "), (Lines{"< ID\n"}));
    EXPECT_EQ(log.Entries("Timeout"), (Lines{"Timeout error"}));
    EXPECT_TRUE(log.AllOnThread(std::this_thread::get_id()));
}

TEST(ScpiBase, MeasurementEventIsDeliveredOnTheRaisingThread)
{
    struct Receiver {
        // Runs on the raising thread, unlike the I/O events, so a receiver with shared state has
        // to do its own locking.
        void OnMeasure(Tolvex::MeasureEvent& e)
        {
            value = e.value;
            thread = std::this_thread::get_id();
        }
        double value = 0;
        std::thread::id thread;
    } receiver;
    // Declared after the receiver and so destroyed before it; the event holds a plain pointer to
    // the receiver.
    FakeScpiTransport s;
    s.MeasurementEvent.Connect(&receiver, &Receiver::OnMeasure);
    std::thread::id raiser;
    std::thread worker([&] {
        raiser = std::this_thread::get_id();
        s.MeasurementEvent.Raise(Tolvex::MeasureEvent(2.5));
    });
    // Nothing is pumped here, so the value must have been delivered before the worker ended. The
    // join also makes the receiver's plain fields readable.
    worker.join();
    EXPECT_EQ(receiver.value, 2.5);
    EXPECT_EQ(receiver.thread, raiser);
}

// ---- Locking and re-entry -------------------------------------------------

TEST(ScpiBase, QueriesFromSeveralThreadsGetTheirOwnAnswers)
{
    FakeScpiTransport s;
    s.SetOpen(true);
    // Yields inside each write and each read, which makes it likely that a missing lock shows up
    // as swapped answers.
    s.yieldInside = true;
    s.Script("*IDN?", "IDN");
    s.Script("SYST:ERR?", "ERR");
    s.Script("*OPC?", "1");
    s.Script("*SRE?", "16");
    s.Script("READ?", "7.5");
    // The threads only count mismatches in an atomic; the check itself runs on the test thread
    // after they have ended.
    std::atomic<int> wrong{0};
    const int rounds = 300;
    std::vector<std::thread> threads;
    // Declared after the vector, so it is destroyed first and can join the threads if the test
    // leaves early. Destroying a std::thread that is still joinable ends the program.
    TestSupport::JoinGuard joinThreads(threads);
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            if (s.Identify() != "IDN")
                ++wrong;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            if (s.SystemError() != "ERR")
                ++wrong;
    });
    threads.emplace_back([&] {
        // These are two separate queries, so other threads may come between them, but each query
        // must still get its own answer. The second is skipped if the first fails, which would
        // also make the line count below too small.
        for (int i = 0; i < rounds; ++i)
            if (!s.IsOperationComplete() || s.ReadValue() != 7.5)
                ++wrong;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            // Reading the register asks the instrument each time; no cached value is used, and the
            // line count below depends on that.
            if (s.ServiceRequestEnableRegister.Read() != 16)
                ++wrong;
            s.Write("*CLS"); // a plain write may come between queries, never inside one
        }
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // One round sends six lines: one each from the first two threads, two from the third, and a
    // register query and *CLS from the fourth. That makes 300 * 6 = 1800, so no line is lost or
    // sent twice.
    EXPECT_EQ(s.Received().size(), static_cast<std::size_t>(rounds * 6));
}

// A connection that notes reads running at once and lets other threads cut
// in wherever the layer holds no lock: inside the transport and between the
// write and the read of an operation.
class RacingTransport : public FakeScpiTransport {
public:
    RacingTransport() { yieldInside = true; }

    // The yield comes before the base class is entered. An operation that locked its write and its
    // read separately would leave a gap here for another thread to take its answer.
    std::string Read(bool raw = false) override
    {
        std::this_thread::yield();
        return FakeScpiTransport::Read(raw);
    }
    std::string ReadRaw() override
    {
        // fetch_add returns the earlier count, so anything but 0 means that another read has not
        // finished yet. The flag is not reset, so one overlap is enough to fail a test.
        if (reading_.fetch_add(1) != 0)
            overlapped = true;
        std::string answer = FakeScpiTransport::ReadRaw();
        reading_.fetch_sub(1);
        return answer;
    }

    std::atomic<bool> overlapped{false};
    using ScpiBase::InstrumentMutex;

private:
    std::atomic<int> reading_{0};
};

TEST(ScpiBase, ABareReadHoldsTheInstrumentLockWhileItReads)
{
    RacingTransport s;
    s.SetOpen(true);
    s.Script("X?", "1");
    s.Write("X?");
    bool lockedDuringRead = false;
    s.duringRead = [&] {
        // Asked from another thread: the lock is recursive, its holder could take it again.
        std::thread probe([&] { lockedDuringRead = s.InstrumentMutex().IsLocked(); });
        // The probe only asks about the lock and does not wait for it, so joining it while this
        // thread holds the lock cannot deadlock. The join also orders its write to the plain bool
        // before the check.
        probe.join();
    };
    EXPECT_EQ("1", s.Read());
    EXPECT_TRUE(lockedDuringRead);
    // The lock must be free again after the read, or each other thread would wait from now on.
    EXPECT_FALSE(s.InstrumentMutex().IsLocked());
}

TEST(ScpiBase, ABareReadWaitsForAQueryOfAnotherThread)
{
    RacingTransport s;
    s.SetOpen(true);
    s.Script("*IDN?", "ID");
    const int rounds = 2000;
    std::atomic<int> wrong{0};
    // Nothing is asked for the bare reads: they find no answer, never the query's.
    std::thread reader([&] {
        // A bare read that slipped in between the query's write and read would take "ID". Both
        // threads would notice: the reader gets text it did not ask for, and the asker gets an
        // empty answer.
        for (int i = 0; i < rounds; ++i)
            if (!s.Read().empty())
                ++wrong;
    });
    // Set before the second thread is started, so the reader is joined even if creating the asker
    // throws.
    TestSupport::JoinGuard joinReader(reader);
    std::thread asker([&] {
        for (int i = 0; i < rounds; ++i)
            if (s.Query("*IDN?") != "ID")
                ++wrong;
    });
    TestSupport::JoinGuard joinAsker(asker);
    // The joins here come before the checks; the guards act at the end of the scope, which would
    // be too late for reading the counter.
    reader.join();
    asker.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_FALSE(s.overlapped);
}

TEST(ScpiBase, WriteThenReadOperationsKeepTheirAnswerFromOtherThreads)
{
    struct Case {
        std::string name;
        std::string query;
        std::string answer;
        std::function<std::string(Tolvex::ScpiBase&)> operation;
        std::string result;
    };
    // Each expected result differs from what a lost answer or the text "OTHER" would convert to,
    // namely 0, false, an empty string or "OTHER" itself. A single swap is therefore counted.
    const std::vector<Case> cases = {
        {"IsOperationComplete", "*OPC?", "1", [](Tolvex::ScpiBase& s) { return Text(s.IsOperationComplete()); },
         "true"},
        {"Fetch", "FETCH?", "1.5", [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("")); }, "1.5"},
        {"FetchFunction", "FETCH:VOLT?", "2.5", [](Tolvex::ScpiBase& s) { return Text(s.FetchValue("VOLT")); },
         "2.5"},
        {"SystemError", "SYST:ERR?", "+0,\"No error\"", [](Tolvex::ScpiBase& s) { return s.SystemError(); },
         "+0,\"No error\""},
        {"SelfTest", "*TST?", "+1", [](Tolvex::ScpiBase& s) { return Text(s.SelfTest()); }, "true"},
        {"EventStatus", "*ESR?", "32", [](Tolvex::ScpiBase& s) { return std::to_string(s.ReadEventStatus()); },
         "32"},
        {"EnableRegister", "*ESE?", "16",
         [](Tolvex::ScpiBase& s) { return std::to_string(s.EventStatusEnableRegister.Read()); }, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new transport for each case, so an answer left in the queue by a failing case cannot
        // upset the next one.
        RacingTransport s;
        s.SetOpen(true);
        s.Script(c.query, c.answer);
        s.Script("OTHER?", "OTHER");
        const int rounds = 200;
        std::atomic<int> wrong{0};
        std::thread own([&] {
            for (int i = 0; i < rounds; ++i)
                if (c.operation(s) != c.result)
                    ++wrong;
        });
        TestSupport::JoinGuard joinOwn(own);
        // Competes with the operation under test for the same output queue. If that operation
        // released the lock between its two halves, this query could take the wrong reply, and
        // both threads would count an error.
        std::thread other([&] {
            for (int i = 0; i < rounds; ++i)
                if (s.Query("OTHER?") != "OTHER")
                    ++wrong;
        });
        TestSupport::JoinGuard joinOther(other);
        own.join();
        other.join();
        EXPECT_EQ(0, wrong.load());
        EXPECT_FALSE(s.overlapped);
    }
}

TEST(ScpiBase, NestedCallsDuringAReadAreRefused)
{
    FakeScpiTransport s;
    LogRecorder log(s);
    s.SetOpen(true);
    s.Script("*IDN?", "ID");
    s.Script("*STB?", "64");

    struct Nested {
        // The start values differ from the refused results, an empty string and 0, so the checks
        // also prove that each nested call was made and returned.
        std::string read = "unset", query = "unset", identify = "unset";
        int statusByte = -1;
        bool insideRead = false;
        bool stillOpen = false;
        Lines sentFromOtherThread;
    } nested;
    // The callback runs on each raw read, also on the status byte query near the end of the test.
    // The flag limits the nested calls and the extra thread to the first read.
    bool once = false;
    std::thread other;
    // Guards a thread object that is still empty; the callback assigns the running thread to it
    // later.
    TestSupport::JoinGuard joinOther(other);
    s.duringRead = [&] {
        if (once)
            return;
        once = true;
        nested.insideRead = s.IsInsideOwnRead();
        nested.read = s.Read();
        nested.query = s.Query("*STB?");
        nested.identify = s.Identify();
        nested.statusByte = s.ReadStatusByte();
        s.Write("*RST");
        s.ServiceRequestEnableRegister.Write(1);
        // Closing is refused like the other nested calls, since it would take the connection away
        // from the read in progress.
        s.SetOpen(false);
        nested.stillOpen = s.IsOpen();
        // Another thread is not nested in this read: its plain write goes
        // through once the read has ended.
        other = std::thread([&] { s.Write("SYST:BEEP"); });
    };
    s.Write("*IDN?");
    EXPECT_EQ(s.Read(), "ID");
    other.join();
    EXPECT_TRUE(nested.insideRead);
    EXPECT_EQ(nested.read, "");
    EXPECT_EQ(nested.query, "");
    EXPECT_EQ(nested.identify, "");
    EXPECT_EQ(nested.statusByte, 0);
    EXPECT_TRUE(nested.stillOpen);
    // Just these two lines arrive: none of the nested queries, *RST or the register write reached
    // the instrument, and the beep came after the query.
    EXPECT_EQ(s.Received(), (Lines{"*IDN?\n", "SYST:BEEP\n"}));
    // The refused *RST and register write must not be stored as the last command either.
    EXPECT_EQ(s.LastCommand(), "SYST:BEEP");
    EXPECT_FALSE(s.IsInsideOwnRead());

    // Once the read has returned the connection works as before.
    EXPECT_EQ(s.ReadStatusByte(), 64);
    // Five entries: three commands and two answers. The beep was raised on the other thread, so it
    // waits in the queue until this pump, yet it must still be listed before the *STB? that was
    // sent after it.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return log.Entries().size() == 5; }));
    EXPECT_EQ(log.Entries("> "), (Lines{"> *IDN?\n", "> SYST:BEEP\n", "> *STB?\n"}));
    EXPECT_EQ(log.Entries("< "), (Lines{"< ID", "< 64"}));
}

} // namespace
