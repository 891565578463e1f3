// Status and enable registers over SCPI: the exact command texts and the bit
// operations as query-then-write pairs.
#include "tests/instrument/scpi/FakeScpiTransport.h"

#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::FakeScpiTransport;
using Outcome = FakeScpiTransport::Outcome;
using Lines = std::vector<std::string>;

struct ReadOnlyCase {
    std::string name;
    std::function<Tolvex::ScpiReadOnlyRegister&(Tolvex::ScpiBase&)> reg;
    std::string query;
};

class ScpiReadOnlyRegisterTest : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ScpiReadOnlyRegisterTest, ReadSendsItsQuery)
{
    const ReadOnlyCase& c = GetParam();
    FakeScpiTransport s;
    s.SetOpen(true);
    s.Script(c.query, "+21\n");
    EXPECT_EQ(c.reg(s).Read(), 21u);
    EXPECT_EQ(s.Received(), Lines{c.query + "\n"});
}

#define REGISTER(member) [](Tolvex::ScpiBase& s) -> Tolvex::ScpiReadOnlyRegister& { return s.member; }

INSTANTIATE_TEST_SUITE_P(
    Registers, ScpiReadOnlyRegisterTest,
    ::testing::Values(ReadOnlyCase{"QuestionableCondition", REGISTER(QuestionableConditionRegister), "STAT:QUES:COND?"},
                      ReadOnlyCase{"QuestionableEvent", REGISTER(QuestionableEventRegister), "STAT:QUES:EVENt?"},
                      ReadOnlyCase{"AlarmCondition", REGISTER(AlarmConditionRegister), "STAT:ALARm:COND?"},
                      ReadOnlyCase{"AlarmEvent", REGISTER(AlarmEventRegister), "STAT:ALARm:EVENt?"},
                      ReadOnlyCase{"EventStatus", REGISTER(EventStatusRegister), "*ESR?"},
                      ReadOnlyCase{"OperationCondition", REGISTER(OperationConditionRegister), "STAT:OPER:COND?"},
                      ReadOnlyCase{"OperationEvent", REGISTER(OperationEventRegister), "STAT:OPER:EVENt?"},
                      ReadOnlyCase{"StatusByte", REGISTER(StatusByteRegister), "*STB?"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; });

#undef REGISTER

struct EnableCase {
    std::string name;
    std::function<Tolvex::ScpiRegister&(Tolvex::ScpiBase&)> reg;
    std::string header;
};

class ScpiRegisterTest : public ::testing::TestWithParam<EnableCase> {};

TEST_P(ScpiRegisterTest, ReadQueriesAndWriteSetsTheHeader)
{
    const EnableCase& c = GetParam();
    FakeScpiTransport s;
    s.SetOpen(true);
    s.Script(c.header + "?", "1\n");
    Tolvex::ScpiRegister& reg = c.reg(s);
    EXPECT_EQ(reg.Read(), 1u);
    reg.Write(32);
    reg.SetBit(5); // one query, one write
    EXPECT_EQ(s.Received(),
              (Lines{c.header + "?\n", c.header + " 32\n", c.header + "?\n", c.header + " 33\n"}));
}

#define REGISTER(member) [](Tolvex::ScpiBase& s) -> Tolvex::ScpiRegister& { return s.member; }

INSTANTIATE_TEST_SUITE_P(
    Registers, ScpiRegisterTest,
    ::testing::Values(EnableCase{"QuestionableEnable", REGISTER(QuestionableEnableRegister), "STAT:QUES:ENABLe"},
                      EnableCase{"AlarmEnable", REGISTER(AlarmEnableRegister), "STAT:ALARm:ENABle"},
                      EnableCase{"EventStatusEnable", REGISTER(EventStatusEnableRegister), "*ESE"},
                      EnableCase{"OperationEnable", REGISTER(OperationEnableRegister), "STAT:OPER:ENABle"},
                      EnableCase{"ServiceRequestEnable", REGISTER(ServiceRequestEnableRegister), "*SRE"}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return info.param.name; });

#undef REGISTER

TEST(ScpiRegister, BitOperationsOnTheServiceRequestEnable)
{
    struct Case {
        std::string name;
        std::string answer; // to "*SRE?"
        std::function<void(Tolvex::ScpiRegister&)> operation;
        Lines sent;
    };
    const std::vector<Case> cases = {
        {"WriteAllBits", "0", [](Tolvex::ScpiRegister& r) { r.Write(0xFFFFFFFFu); }, {"*SRE 4294967295\n"}},
        {"WriteZero", "0", [](Tolvex::ScpiRegister& r) { r.Assign(0); }, {"*SRE 0\n"}},
        {"SetBit5", "1", [](Tolvex::ScpiRegister& r) { r.SetBit(5, true); }, {"*SRE?\n", "*SRE 33\n"}},
        {"ClearBit0", "1", [](Tolvex::ScpiRegister& r) { r.ClearBit(0); }, {"*SRE?\n", "*SRE 0\n"}},
        {"BitModulo32", "0", [](Tolvex::ScpiRegister& r) { r.SetBit(36); }, {"*SRE?\n", "*SRE 16\n"}},
        {"SetField", "255", [](Tolvex::ScpiRegister& r) { r.SetField(4, 2, 0); }, {"*SRE?\n", "*SRE 207\n"}},
        {"KeepBits", "255", [](Tolvex::ScpiRegister& r) { r.KeepBits(0x41); }, {"*SRE?\n", "*SRE 65\n"}},
        {"NoNumberReadsZero", "ERROR", [](Tolvex::ScpiRegister& r) { r.SetBit(2); }, {"*SRE?\n", "*SRE 4\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScpiTransport s;
        s.SetOpen(true);
        s.Script("*SRE?", c.answer + "\n");
        c.operation(s.ServiceRequestEnableRegister);
        EXPECT_EQ(s.Received(), c.sent);
    }
}

TEST(ScpiRegister, AnswersAsUnsigned32BitValues)
{
    struct Case {
        std::string answer;
        std::uint32_t value;
    };
    for (const Case& c : {Case{"+48\n", 48}, Case{"4294967295", 0xFFFFFFFFu}, Case{"2147483648", 0x80000000u},
                          Case{"", 0}, Case{"junk", 0}, Case{"-1", 0xFFFFFFFFu}}) {
        FakeScpiTransport s;
        s.SetOpen(true);
        s.Script("*ESE?", c.answer);
        s.Script("STAT:OPER:COND?", c.answer);
        EXPECT_EQ(s.EventStatusEnableRegister.Read(), c.value) << c.answer;
        EXPECT_EQ(s.OperationConditionRegister.Read(), c.value) << c.answer;
    }
}

TEST(ScpiReadOnlyRegister, BitsAndFieldsOfOneQuery)
{
    FakeScpiTransport s;
    s.SetOpen(true);
    s.Script("*STB?", "64\n");
    s.Script("STAT:OPER:COND?", "48\n");
    EXPECT_TRUE(s.StatusByteRegister.IsBitSet(6));
    EXPECT_FALSE(s.StatusByteRegister.IsBitSet(5));
    EXPECT_EQ(s.OperationConditionRegister.BitField(4, 2), 3u);
    EXPECT_EQ(s.OperationConditionRegister.BitField(0, 32), 48u);
    EXPECT_EQ(s.Received(), (Lines{"*STB?\n", "*STB?\n", "STAT:OPER:COND?\n", "STAT:OPER:COND?\n"}));
}

TEST(ScpiRegisters, ClosedConnectionReadsZeroAndSendsNothing)
{
    FakeScpiTransport s;
    s.Script("*SRE?", "1");
    s.Script("*STB?", "64");
    TestSupport::TraceLines trace;
    EXPECT_EQ(s.ServiceRequestEnableRegister.Read(), 0u);
    EXPECT_EQ(s.StatusByteRegister.Read(), 0u);
    s.ServiceRequestEnableRegister.Write(32);
    s.ServiceRequestEnableRegister.SetBit(3);
    EXPECT_TRUE(s.Received().empty());
    EXPECT_EQ(Lines{}, trace.Lines());
}

// A bit operation on the service request enable register of an open
// connection, whose read number n (from 1) gets reply(n): what the
// instrument received, how many reads there were, and the trace lines
// written meanwhile.
struct RegisterRun {
    Lines sent;
    int reads = 0;
    std::vector<std::string> traced;

    int Traced(const std::string& part) const
    {
        return static_cast<int>(std::count_if(traced.begin(), traced.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
};

RegisterRun RunOnRegister(const std::function<void(Tolvex::ScpiRegister&)>& operation,
                          const std::function<FakeScpiTransport::Reply(int)>& reply)
{
    FakeScpiTransport s;
    s.SetOpen(true);
    RegisterRun run;
    // The reply is queued when the query is written: the next query's reply
    // is scripted while this one is read.
    const auto script = [&](int read) {
        const FakeScpiTransport::Reply r = reply(read);
        s.Script("*SRE?", r.bytes, r.outcome);
    };
    script(1);
    s.duringRead = [&] { script(++run.reads + 1); };
    TestSupport::TraceLines trace;
    operation(s.ServiceRequestEnableRegister);
    run.sent = s.Received();
    run.traced = trace.Lines();
    return run;
}

// A read-modify-write needs the whole value: the front of a cut answer ("3"
// of "32") or the bytes of a failed read written back with one bit changed
// would clear the bits that did not arrive. Nothing is written then, and the
// read's own trace line is the only one.
TEST(ScpiRegister, ReadModifyWriteOfANotWholeAnswerWritesNothing)
{
    struct Case {
        std::string name;
        std::function<void(Tolvex::ScpiRegister&)> operation;
        int notWholeRead; // which of the operation's reads ends badly, from 1
        Lines sent;
    };
    const Lines oneRead = {"*SRE?\n"};
    const std::vector<Case> cases = {
        {"SetBit", [](Tolvex::ScpiRegister& r) { r.SetBit(0); }, 1, oneRead},
        {"ClearBit", [](Tolvex::ScpiRegister& r) { r.ClearBit(5); }, 1, oneRead},
        {"SetField", [](Tolvex::ScpiRegister& r) { r.SetField(0, 2, 1); }, 1, oneRead},
        {"KeepBits", [](Tolvex::ScpiRegister& r) { r.KeepBits(0x21); }, 1, oneRead},
        {"ToggleBit", [](Tolvex::ScpiRegister& r) { r.ToggleBit(1); }, 1, oneRead},
        {"ToggleBitSecondRead", [](Tolvex::ScpiRegister& r) { r.ToggleBit(1); }, 2, {"*SRE?\n", "*SRE?\n"}},
        {"PulseBit", [](Tolvex::ScpiRegister& r) { r.PulseBit(3); }, 1, oneRead},
    };
    for (const Case& c : cases) {
        for (Outcome outcome : {Outcome::Timeout, Outcome::Error}) {
            SCOPED_TRACE(c.name + (outcome == Outcome::Timeout ? ", cut by a time-out" : ", a read that failed"));
            const RegisterRun run = RunOnRegister(c.operation, [&](int read) {
                return read == c.notWholeRead ? FakeScpiTransport::Reply{"3", outcome}
                                              : FakeScpiTransport::Reply{"32\n", Outcome::Answer};
            });
            EXPECT_EQ(c.sent, run.sent);
            EXPECT_EQ(1, run.Traced("no whole answer to \"*SRE?\"")) << ::testing::PrintToString(run.traced);
            EXPECT_EQ(1u, run.traced.size()) << ::testing::PrintToString(run.traced);
        }
    }
}

// A register that says nothing (its read times out or fails before a single
// byte) holds no bits that a write could clear: it is taken as 0 and the
// operation writes what it writes on 0, so that the bit asked for is still
// set. Each silent read writes its own trace line, and nothing else does.
TEST(ScpiRegister, ReadModifyWriteOfASilentRegisterWritesAsOnZero)
{
    struct Case {
        std::string name;
        std::function<void(Tolvex::ScpiRegister&)> operation;
        std::set<int> silentReads; // which of the operation's reads say nothing, from 1
        std::string otherwise;     // what the other reads answer
        Lines sent;
    };
    const std::set<int> allReads = {1, 2, 3, 4};
    const std::vector<Case> cases = {
        {"SetBit", [](Tolvex::ScpiRegister& r) { r.SetBit(0); }, allReads, "", {"*SRE?\n", "*SRE 1\n"}},
        {"ClearBit", [](Tolvex::ScpiRegister& r) { r.ClearBit(5); }, allReads, "", {"*SRE?\n", "*SRE 0\n"}},
        {"SetField", [](Tolvex::ScpiRegister& r) { r.SetField(4, 2, 2); }, allReads, "", {"*SRE?\n", "*SRE 32\n"}},
        {"KeepBits", [](Tolvex::ScpiRegister& r) { r.KeepBits(0x21); }, allReads, "", {"*SRE?\n", "*SRE 0\n"}},
        {"ToggleBit", [](Tolvex::ScpiRegister& r) { r.ToggleBit(1); }, allReads, "",
         {"*SRE?\n", "*SRE?\n", "*SRE 2\n"}},
        // The toggle's two reads each stand for themselves: the silent first
        // finds bit 1 clear, and it is set in the 32 the second brings.
        {"ToggleBitFirstReadSilent", [](Tolvex::ScpiRegister& r) { r.ToggleBit(1); }, {1}, "32\n",
         {"*SRE?\n", "*SRE?\n", "*SRE 34\n"}},
        // Bit 1 was found set (34); the silent second read clears it in 0,
        // not in the 34 of the first.
        {"ToggleBitSecondReadSilent", [](Tolvex::ScpiRegister& r) { r.ToggleBit(1); }, {2}, "34\n",
         {"*SRE?\n", "*SRE?\n", "*SRE 0\n"}},
        // A register that never answers reads 0 before each toggle: both set.
        {"PulseBit", [](Tolvex::ScpiRegister& r) { r.PulseBit(3); }, allReads, "",
         {"*SRE?\n", "*SRE?\n", "*SRE 8\n", "*SRE?\n", "*SRE?\n", "*SRE 8\n"}},
        // Silent until written, then answering what it holds: set, then cleared.
        {"PulseBitAnsweringOnceWritten", [](Tolvex::ScpiRegister& r) { r.PulseBit(3); }, {1, 2}, "8\n",
         {"*SRE?\n", "*SRE?\n", "*SRE 8\n", "*SRE?\n", "*SRE?\n", "*SRE 0\n"}},
    };
    for (const Case& c : cases) {
        for (Outcome outcome : {Outcome::Timeout, Outcome::Error}) {
            SCOPED_TRACE(c.name + (outcome == Outcome::Timeout ? ", a time-out" : ", a read that failed"));
            const RegisterRun run = RunOnRegister(c.operation, [&](int read) {
                return c.silentReads.count(read) > 0 ? FakeScpiTransport::Reply{"", outcome}
                                                     : FakeScpiTransport::Reply{c.otherwise, Outcome::Answer};
            });
            EXPECT_EQ(c.sent, run.sent);
            int silentReadsMade = 0;
            for (int read = 1; read <= run.reads; ++read)
                silentReadsMade += static_cast<int>(c.silentReads.count(read));
            EXPECT_EQ(silentReadsMade, run.Traced("no whole answer to \"*SRE?\""))
                << ::testing::PrintToString(run.traced);
            EXPECT_EQ(static_cast<std::size_t>(silentReadsMade), run.traced.size())
                << ::testing::PrintToString(run.traced);
        }
    }
}

// A connection's own Query serves the registers: the reads and the
// read-modify-writes reach the instrument through it.
class PrefixingTransport : public FakeScpiTransport {
public:
    std::string Query(const std::string& command, bool raw = false) override
    {
        return FakeScpiTransport::Query(":" + command, raw);
    }
};

TEST(ScpiRegisters, AConnectionsOverrideOfQueryServesThem)
{
    PrefixingTransport s;
    s.SetOpen(true);
    s.Script(":*STB?", "64\n");
    s.Script(":*SRE?", "1\n");
    EXPECT_EQ(64u, s.StatusByteRegister.Read());
    EXPECT_EQ(64, s.ReadStatusByte());
    s.ServiceRequestEnableRegister.SetBit(5);
    EXPECT_EQ((Lines{":*STB?\n", ":*STB?\n", ":*SRE?\n", "*SRE 33\n"}), s.Received());
}

} // namespace
