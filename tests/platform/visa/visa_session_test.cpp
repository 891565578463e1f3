// The VISA calls against a simulated bench: handles, find, open, read and
// write semantics, attributes and the IEEE 488.2 status model.
#include "tests/support/JoinGuard.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include "platform/visa/sim/Simulator.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace {

using Visa::Answer;
using Visa::SimBench;

// The bench for this whole fixture, with values picked to hit limits: the slow answer comes within
// the default 2000 ms time-out, the big one exceeds one 524288-byte read, and the serial
// instrument's 19200 baud differ from a new session's 9600. GPIB0::9 has no instrument behind it,
// GPIB0::22 no identity, and one PXI slot has an unreadable attribute.
const char* const kBench = R"({
  "resources": [
    { "descriptor": "USB0::0x0957::0x1A07::MY53000001::INSTR",
      "attributes": { "VI_ATTR_MANF_NAME": "Agilent Technologies", "VI_ATTR_MODEL_NAME": "34461A" },
      "instrument": { "identity": "Agilent Technologies,34461A,MY53000001,A.01.10",
                      "commands": { "MEAS:VOLT:DC?": "+1.23456789E+00", "EMPTY?": { "empty": true },
                                    "SLOW?": { "text": "late", "delayMs": 1000 },
                                    "CUT?": { "text": "abcdefgh", "cutAfter": 3 },
                                    "FAIL?": { "ioError": true },
                                    "BIG?": { "blockBytes": 600000 } } } },
    { "descriptor": "GPIB0::22::INSTR", "instrument": { "commands": { "ID?": "HP8563E" } } },
    { "descriptor": "GPIB0::9::INSTR" },
    { "descriptor": "GPIB-VXI0::128::INSTR", "instrument": { "identity": "ACME,VX1,1,1" } },
    { "descriptor": "ASRL1::INSTR",
      "attributes": { "VI_ATTR_INTF_INST_NAME": "ASRL1, /dev/ttyS0" },
      "instrument": { "identity": "RIGOL TECHNOLOGIES,DP832,DP8C1,00.01.14",
                      "serial": { "baud": 19200 } } },
    { "descriptor": "PXI0::CHASSIS1::SLOT4::INSTR",
      "attributes": { "VI_ATTR_MODEL_NAME": "M9000", "VI_ATTR_SLOT": 4 }, "unreadable": [ "VI_ATTR_MANF_ID" ] },
    { "descriptor": "PXI0::CHASSIS1::SLOT5::INSTR" }
  ],
  "hosts": [ { "host": "labpc", "resources": [
    { "descriptor": "TCPIP0::scope1.lab::inst0::INSTR", "instrument": { "identity": "AGILENT TECHNOLOGIES,DSO-X 2002A,MY1,02.41" } } ] } ]
})";

// Must match the first descriptor of the bench; many tests take their instrument from here.
const std::string kDmm = "USB0::0x0957::0x1A07::MY53000001::INSTR";
const std::string kSerial = "ASRL1::INSTR";

// Loads the bench but opens no resource manager; each test opens and closes its own, so tests can
// count the objects left open.
class VisaSession : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(kBench);
    }

    // Walks a whole find: viFindRsrc gives the count and the first name, viFindNext the rest. A
    // failed find returns an empty result, with the reason in the optional status.
    std::vector<std::string> FindAll(ViSession rm, const std::string& expr, ViStatus* status = nullptr)
    {
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        std::vector<std::string> out;
        const ViStatus st = viFindRsrc(rm, expr.c_str(), &list, &count, desc);
        if (status)
            *status = st;
        // In VISA negative codes are errors, while warnings and other successes are zero or above.
        if (st < 0)
            return out;
        out.push_back(desc);
        // Starts at 1 because the first name is already stored. With a count of 3, viFindNext must
        // succeed twice and then report that nothing is left.
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(VI_SUCCESS, viFindNext(list, desc));
            out.push_back(desc);
        }
        EXPECT_EQ(VI_ERROR_RSRC_NFOUND, viFindNext(list, desc));
        // The list is an object of its own and would stay open until its resource manager closes.
        EXPECT_EQ(VI_SUCCESS, viClose(list));
        return out;
    }
};

TEST_F(VisaSession, ResourceManagersAreIndependentAndOwnTheirObjects)
{
    const ViSession rm1 = OpenRM(), rm2 = OpenRM();
    ASSERT_NE(rm1, rm2);
    const ViSession a = OpenSession(rm1, kDmm);
    const ViSession b = OpenSession(rm2, kDmm);
    ViFindList list = 0;
    // The count and the first name may be left out; the find still makes a list.
    ASSERT_EQ(VI_SUCCESS, viFindRsrc(rm1, "?*INSTR", &list, nullptr, nullptr));

    EXPECT_EQ(VI_SUCCESS, viClose(rm1));
    // Everything opened through rm1 is gone, rm2's session is untouched.
    for (ViObject gone : {rm1, a, list})
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viClose(gone)) << gone;
    EXPECT_EQ("+1.23456789E+00\n", Query(b, "MEAS:VOLT:DC?"));

    // Handles are never handed out twice.
    std::set<ViObject> seen{rm1, rm2, a, b, list};
    for (int i = 0; i < 20; ++i) {
        const ViSession rm = OpenRM();
        EXPECT_TRUE(seen.insert(rm).second);
        EXPECT_TRUE(seen.insert(OpenSession(rm, kDmm)).second);
        EXPECT_EQ(VI_SUCCESS, viClose(rm));
    }
    EXPECT_EQ(VI_SUCCESS, viClose(rm2));
    // Nothing may be left from any of the 22 resource managers, though only the managers
    // themselves were closed.
    EXPECT_EQ(0u, SimBench::OpenObjectCount());
}

TEST_F(VisaSession, InvalidHandlesAndNullOutputsGiveErrorsWithoutEffect)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    char desc[VI_FIND_BUFLEN];
    ViUInt32 count = 0;
    ViUInt16 stb = 0;
    unsigned char buf[8];
    // Zero, a number far off and one near a real handle: all must be told apart from an open
    // session by lookup.
    for (ViObject bad : {ViObject(0), ViObject(0xFFFFFF), ViObject(vi + 1000)}) {
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viRead(bad, buf, sizeof buf, &count));
        EXPECT_EQ(0u, count);
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viWrite(bad, buf, 1, &count));
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viReadSTB(bad, &stb));
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viSetAttribute(bad, VI_ATTR_TMO_VALUE, 5));
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viFindRsrc(bad, "?*", nullptr, nullptr, desc));
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viFindNext(bad, desc));
        // The output pointer is null as well, yet the handle's error comes back: the handle is
        // checked first.
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viOpen(bad, kDmm.c_str(), VI_NULL, 0, nullptr));
        EXPECT_EQ(VI_ERROR_INV_OBJECT, viClear(bad));
    }
    // A session is no resource manager and the other way round.
    ViSession other = 0;
    // Both handles are valid but of the wrong kind, which gives the same error as an unknown
    // handle.
    EXPECT_EQ(VI_ERROR_INV_OBJECT, viOpen(vi, kDmm.c_str(), VI_NULL, 0, &other));
    EXPECT_EQ(VI_ERROR_INV_OBJECT, viRead(rm, buf, sizeof buf, &count));
    // VISA's meaning of closing VI_NULL: a warning, nothing closed.
    EXPECT_EQ(VI_WARN_NULL_OBJECT, viClose(VI_NULL));

    EXPECT_EQ(VI_ERROR_INV_PARAMETER, viOpenDefaultRM(nullptr));
    EXPECT_EQ(VI_ERROR_INV_PARAMETER, viOpen(rm, kDmm.c_str(), VI_NULL, 0, nullptr));
    EXPECT_EQ(VI_ERROR_INV_RSRC_NAME, viOpen(rm, nullptr, VI_NULL, 0, &other));
    EXPECT_EQ(VI_ERROR_INV_EXPR, viFindRsrc(rm, nullptr, nullptr, nullptr, desc));
    EXPECT_EQ(VI_ERROR_INV_PARAMETER, viReadSTB(vi, nullptr));
    EXPECT_EQ(VI_ERROR_INV_PARAMETER, viGetAttribute(vi, VI_ATTR_TMO_VALUE, nullptr));
    EXPECT_EQ(VI_ERROR_USER_BUF, viRead(vi, nullptr, 10, &count));
    EXPECT_EQ(VI_ERROR_USER_BUF, viWrite(vi, nullptr, 10, &count));
    EXPECT_EQ(VI_ERROR_INV_ACC_MODE, viOpen(rm, kDmm.c_str(), 0x100, 0, &other));
    // Reading the buffer out and discarding it exclude each other, so the mask with both flags is
    // refused.
    EXPECT_EQ(VI_ERROR_INV_MASK, viFlush(vi, VI_READ_BUF | VI_READ_BUF_DISCARD));
    EXPECT_EQ(VI_SUCCESS, viFlush(vi, VI_WRITE_BUF));
    // The session still works.
    EXPECT_EQ("+1.23456789E+00\n", Query(vi, "MEAS:VOLT:DC?"));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, FindMatchesTheGrammarInBenchOrder)
{
    const ViSession rm = OpenRM();
    struct Case {
        const char* expr;
        std::vector<std::string> found;
    } cases[] = {
        {"?*INSTR", {kDmm, "GPIB0::22::INSTR", "GPIB0::9::INSTR", "GPIB-VXI0::128::INSTR", kSerial,
                     "PXI0::CHASSIS1::SLOT4::INSTR", "PXI0::CHASSIS1::SLOT5::INSTR"}},
        {"GPIB?*INSTR", {"GPIB0::22::INSTR", "GPIB0::9::INSTR", "GPIB-VXI0::128::INSTR"}},
        {"(USB|ASRL)?*INSTR", {kDmm, kSerial}},
        {"()?*INSTR", {kDmm, "GPIB0::22::INSTR", "GPIB0::9::INSTR", "GPIB-VXI0::128::INSTR", kSerial,
                       "PXI0::CHASSIS1::SLOT4::INSTR", "PXI0::CHASSIS1::SLOT5::INSTR"}},
        {"gpib0::[0-9]+::instr", {"GPIB0::22::INSTR", "GPIB0::9::INSTR"}},
        {"PXI0::CHASSIS1::SLOT[^4]::INSTR", {"PXI0::CHASSIS1::SLOT5::INSTR"}},
        {"visa://labpc/(TCPIP)?*INSTR", {"visa://labpc/TCPIP0::scope1.lab::inst0::INSTR"}},
        {"visa://LABPC/?*", {"visa://LABPC/TCPIP0::scope1.lab::inst0::INSTR"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, FindAll(rm, c.expr)) << c.expr;

    ViStatus st = VI_SUCCESS;
    // An expression has to cover the whole descriptor: "GPIB0::22" lacks the ending, and
    // "VXI?*INSTR" does not find GPIB-VXI0 because it would have to match from the start.
    for (const char* none : {"TCPIP?*INSTR", "VXI?*INSTR", "visa://otherpc/?*INSTR", "GPIB0::22"}) {
        EXPECT_TRUE(FindAll(rm, none, &st).empty());
        EXPECT_EQ(VI_ERROR_RSRC_NFOUND, st) << none;
    }
    // Syntax errors have a status of their own, distinct from a correct expression that finds
    // nothing: an open group or set, a repetition with nothing before it, a trailing backslash,
    // and an empty host name.
    for (const char* broken : {"(USB", "*INSTR", "[abc", "USB\\", "visa:///?*"}) {
        EXPECT_TRUE(FindAll(rm, broken, &st).empty());
        EXPECT_EQ(VI_ERROR_INV_EXPR, st) << broken;
    }
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, FindRefusesAttributeExpressionsAndTakesNestedRepetitions)
{
    const ViSession rm = OpenRM();
    for (const char* expr : {"?*INSTR{VI_ATTR_MANF_ID==0x0957}", "visa://labpc/?*{VI_ATTR_TCPIP_PORT==5025}"}) {
        // List and count start with values that can't be mistaken for a result, so the checks
        // prove that the refused call resets them.
        ViFindList list = 0xFFFF;
        ViUInt32 count = 0xFFFF;
        char desc[VI_FIND_BUFLEN] = {};
        // Emptied in each round, so that exactly one find is in the journal when its arguments are
        // checked.
        SimBench::ClearJournal();
        EXPECT_EQ(VI_ERROR_NSUP_OPER, viFindRsrc(rm, expr, &list, &count, desc)) << expr;
        EXPECT_EQ(VI_NULL, list);
        EXPECT_EQ(0u, count);
        // The call's trace says why.
        const auto finds = SimBench::Journal("viFindRsrc");
        ASSERT_EQ(1u, finds.size());
        EXPECT_NE(std::string::npos, finds[0].arguments.find("are not supported")) << finds[0].arguments;
    }
    ViStatus st = VI_SUCCESS;
    // Without the closing brace it is no attribute expression but a broken one, and the error says
    // so.
    EXPECT_TRUE(FindAll(rm, "?*INSTR{VI_ATTR_MANF_ID==0x0957", &st).empty());
    EXPECT_EQ(VI_ERROR_INV_EXPR, st);

    const std::vector<std::string> gpib{"GPIB0::22::INSTR", "GPIB0::9::INSTR", "GPIB-VXI0::128::INSTR"};
    // Repetitions of repetitions can make a plain backtracking matcher take exponential time. Both
    // expressions must still give the ordinary result, the first with 30 plus signs in a row.
    EXPECT_EQ(gpib, FindAll(rm, "GPIB?*" + std::string(30, '+') + "INSTR"));
    EXPECT_EQ(gpib, FindAll(rm, "(((GPIB)+(?*)+)+)+INSTR"));
    EXPECT_EQ(1u, SimBench::OpenObjectCount()); // only the resource manager is left
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, OpenHonoursTheBenchAndInjectedBehaviour)
{
    const ViSession rm = OpenRM();
    // Remote resources open by their prefixed name, and keep it.
    const ViSession remote = OpenSession(rm, "visa://labpc/TCPIP0::scope1.lab::inst0::INSTR");
    char name[VI_FIND_BUFLEN];
    ASSERT_EQ(VI_SUCCESS, viGetAttribute(remote, VI_ATTR_RSRC_NAME, name));
    EXPECT_STREQ("visa://labpc/TCPIP0::scope1.lab::inst0::INSTR", name);
    // Without its host prefix the remote name is not known on the local bench.
    OpenSession(rm, "TCPIP0::scope1.lab::inst0::INSTR", VI_ERROR_RSRC_NFOUND);
    OpenSession(rm, "not a resource", VI_ERROR_INV_RSRC_NAME);
    OpenSession(rm, "usb0::0x0957::0x1a07::my53000001::instr"); // letter case does not matter

    // What the instrument is told to do on open, and what viOpen then returns with a time-out of
    // 500 ms. A delay within the limit leaves the status as it is; a longer one replaces it with a
    // time-out.
    struct Case {
        ViStatus status;
        uint32_t delayMs;
        ViStatus expected;
    } cases[] = {
        {VI_ERROR_RSRC_BUSY, 0, VI_ERROR_RSRC_BUSY},
        {VI_SUCCESS_DEV_NPRESENT, 0, VI_SUCCESS_DEV_NPRESENT},
        {VI_SUCCESS, 400, VI_SUCCESS},    // slow but within the 500 ms open time-out
        {VI_SUCCESS, 20000, VI_ERROR_TMO}, // slower than the open time-out
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SimBench::SetOpenBehaviour(kDmm, c.status, c.delayMs));
        ViSession vi = 0xFFFF;
        EXPECT_EQ(c.expected, viOpen(rm, kDmm.c_str(), VI_NULL, 500, &vi));
        // Only an error clears the handle. VI_SUCCESS_DEV_NPRESENT is a positive code, so that
        // session is open and must answer a query.
        if (c.expected < 0)
            EXPECT_EQ(VI_NULL, vi);
        else
            EXPECT_EQ("+1.23456789E+00\n", Query(vi, "MEAS:VOLT:DC?"));
    }
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, ReadEndsAtEndTermCharCountOrTimeout)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    // One read for each way a read can end. Text answers get a newline, so "1.5" is four bytes;
    // with a count of 4 the end of the message and the full buffer coincide, and the end wins:
    // VI_SUCCESS, not VI_SUCCESS_MAX_CNT. A cut-off answer still delivers its bytes along with the
    // time-out.
    struct Case {
        const char* what;
        Answer answer;
        bool termCharEnabled;
        char termChar;
        ViUInt32 count;
        ViStatus status;
        std::string bytes;
    } cases[] = {
        {"END", Answer::Text("1.5"), false, '\n', 100, VI_SUCCESS, "1.5\n"},
        {"END on the last byte that fits", Answer::Text("1.5"), false, '\n', 4, VI_SUCCESS, "1.5\n"},
        {"END on the termination character", Answer::Text("1.5"), true, '\n', 100, VI_SUCCESS, "1.5\n"},
        {"termination character", Answer::Text("a,b"), true, ',', 100, VI_SUCCESS_TERM_CHAR, "a,"},
        {"count reached", Answer::Text("abcdef"), false, '\n', 3, VI_SUCCESS_MAX_CNT, "abc"},
        {"empty message", Answer::Empty(), false, '\n', 100, VI_SUCCESS, ""},
        {"silence", Answer::Silence(), false, '\n', 100, VI_ERROR_TMO, ""},
        {"cut off", Answer::Text("abcdef").CutAfter(2), false, '\n', 100, VI_ERROR_TMO, "ab"},
        {"delayed", Answer::Text("x").Delayed(1000), false, '\n', 100, VI_SUCCESS, "x\n"},
        {"too late", Answer::Text("x").Delayed(600000), false, '\n', 100, VI_ERROR_TMO, ""},
        {"I/O error", Answer::IoError(), false, '\n', 100, VI_ERROR_IO, ""},
    };
    // Lies between the two delays of the rows: 1000 ms is in time, 600000 ms is too late.
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000));
    for (const auto& c : cases) {
        ASSERT_TRUE(SimBench::SetAnswer(kDmm, "Q?", c.answer));
        ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, c.termCharEnabled ? VI_TRUE : VI_FALSE));
        // The cast keeps a character above 0x7F from turning into a negative number, which would
        // be out of the attribute's range.
        ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_TERMCHAR, static_cast<unsigned char>(c.termChar)));
        ASSERT_EQ(VI_SUCCESS, WriteText(vi, "Q?\n"));
        std::string got;
        EXPECT_EQ(c.status, ReadOnce(vi, got, c.count)) << c.what;
        EXPECT_EQ(c.bytes, got) << c.what;
        ASSERT_EQ(VI_SUCCESS, viClear(vi)); // drops what is left for the next row
    }
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, LongAnswersAndBenchAnswersArriveWhole)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    std::string answer;
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "BIG?\n"));
    // The header "#6600000" says that six digits follow and give the length 600000. With 8 header
    // bytes and the newline that makes 600009 bytes, so the first read takes 524288 and the second
    // the other 75721.
    ASSERT_EQ(VI_SUCCESS, ReadAll(vi, answer, 524288));
    ASSERT_EQ(std::string("#6600000"), answer.substr(0, 8));
    EXPECT_EQ(8u + 600000u + 1u, answer.size());
    EXPECT_EQ('\n', answer.back());
    // The first read ended on the full buffer.
    const auto reads = SimBench::Journal("viRead");
    ASSERT_GE(reads.size(), 2u);
    // Counted from the end: the last read is the one that met the end of the message, the one
    // before it filled its buffer.
    EXPECT_EQ(VI_SUCCESS_MAX_CNT, reads[reads.size() - 2].status);

    EXPECT_EQ("", Query(vi, "EMPTY?"));
    // The answer is delayed by 1000 ms, within the session's default time-out of 2000 ms, so it is
    // late but not lost.
    EXPECT_EQ("late\n", Query(vi, "SLOW?"));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "CUT?\n"));
    // The answer stops after 3 of its 8 bytes and never ends, so the time-out is reported and the
    // part that came is kept.
    EXPECT_EQ(VI_ERROR_TMO, ReadAll(vi, answer));
    EXPECT_EQ("abc", answer);
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "FAIL?\n"));
    EXPECT_EQ(VI_ERROR_IO, ReadAll(vi, answer));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, SilentInstrumentsCostScaledTime)
{
    const ViSession rm = OpenRM();
    const ViSession absent = OpenSession(rm, "GPIB0::9::INSTR");
    // 20 s time-out at the test's scale: the call returns in 20 ms.
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(absent, VI_ATTR_TMO_VALUE, 20000));
    std::string got;
    // With nobody at the address a GPIB write fails at once for want of a listener, while a read
    // or a poll can only run into the time-out.
    EXPECT_EQ(VI_ERROR_NLISTENERS, WriteText(absent, "*IDN?\n"));
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(absent, got));
    ViUInt16 stb = 0;
    EXPECT_EQ(VI_ERROR_TMO, viReadSTB(absent, &stb));

    // Only "ID?" identifies this one; "*IDN?" stays unanswered.
    const ViSession old = OpenSession(rm, "GPIB0::22::INSTR");
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(old, VI_ATTR_TMO_VALUE, 1000));
    ASSERT_EQ(VI_SUCCESS, WriteText(old, "*IDN?\n"));
    EXPECT_EQ(VI_ERROR_TMO, ReadAll(old, got));
    EXPECT_EQ("HP8563E\n", Query(old, "ID?"));

    // Unlike an empty address, a silenced instrument still takes the write; only its answer fails
    // to come.
    ASSERT_TRUE(SimBench::SetSilent(kDmm, true));
    const ViSession dmm = OpenSession(rm, kDmm);
    ASSERT_EQ(VI_SUCCESS, WriteText(dmm, "*IDN?\n"));
    EXPECT_EQ(VI_ERROR_TMO, ReadAll(dmm, got));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, SerialPortsEndAtTheTermCharAndNeedTheRightLine)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kSerial);
    std::string got;
    // At the power-on 9600 baud the instrument (19200) hears nothing.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*IDN?\n"));
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got));
    // Text sent at the wrong speed is not even recorded as received, so the first line counted
    // further down is the second *IDN?.
    EXPECT_TRUE(SimBench::Received(kSerial).empty());

    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 19200));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*IDN?\n"));
    EXPECT_EQ(VI_SUCCESS_TERM_CHAR, ReadOnce(vi, got)); // END_IN defaults to the termination character
    EXPECT_EQ("RIGOL TECHNOLOGIES,DP832,DP8C1,00.01.14\n", got);
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got)); // serial lines carry no END

    // With END_OUT = termination character and SEND_END_EN the write appends it.
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR));
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE));
    // Written without a newline, yet the instrument answers: the session has added the termination
    // character.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*OPC?"));
    EXPECT_EQ(VI_SUCCESS_TERM_CHAR, ReadOnce(vi, got));
    EXPECT_EQ("1\n", got);
    EXPECT_EQ((std::vector<std::string>{"*IDN?", "*OPC?"}), SimBench::ReceivedLines(kSerial));
    // Turning this off stops the adding, although END_OUT still names the termination character.
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*CLS"));
    // The raw text shows the difference: *OPC? is followed by the newline the session added, and
    // *CLS by nothing.
    EXPECT_EQ("*IDN?\n*OPC?\n*CLS", SimBench::Received(kSerial));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, AttributesHaveExactWidthsRangesAndDefaults)
{
    const ViSession rm = OpenRM();
    const ViSession dmm = OpenSession(rm, kDmm);
    const ViSession pxi4 = OpenSession(rm, "PXI0::CHASSIS1::SLOT4::INSTR");
    const ViSession pxi5 = OpenSession(rm, "PXI0::CHASSIS1::SLOT5::INSTR");
    const ViSession gpib = OpenSession(rm, "GPIB0::22::INSTR");
    const ViSession serial = OpenSession(rm, kSerial);

    // The width is the number of bytes viGetAttribute may write for the attribute. Driver code
    // passes variables of exactly that size, so one byte more would overwrite its neighbours.
    struct Number {
        ViSession vi;
        ViAttr attr;
        uint32_t value;
        size_t width;
    } numbers[] = {
        {dmm, VI_ATTR_INTF_TYPE, VI_INTF_USB, 2},   {dmm, VI_ATTR_MANF_ID, 0x0957, 2},
        {dmm, VI_ATTR_MODEL_CODE, 0x1A07, 2},       {dmm, VI_ATTR_TMO_VALUE, 2000, 4},
        {dmm, VI_ATTR_TERMCHAR, '\n', 1},           {dmm, VI_ATTR_SEND_END_EN, VI_TRUE, 2},
        {gpib, VI_ATTR_GPIB_PRIMARY_ADDR, 22, 2},   {gpib, VI_ATTR_INTF_TYPE, VI_INTF_GPIB, 2},
        {pxi4, VI_ATTR_SLOT, 4, 2},                 {pxi5, VI_ATTR_SLOT, 65535, 2}, // -1 through a zeroed 32-bit variable
        {serial, VI_ATTR_ASRL_BAUD, 9600, 4},       {serial, VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR, 2},
        {serial, VI_ATTR_ASRL_STOP_BITS, 10, 2},    {serial, VI_ATTR_INTF_NUM, 1, 2},
    };
    for (const auto& n : numbers) {
        unsigned char raw[8];
        // The zeros stand in for a zeroed 32-bit variable: a 2-byte attribute fills the low half
        // only, which is why an unknown slot of -1 arrives as 65535.
        std::memset(raw, 0, sizeof raw);
        ASSERT_EQ(VI_SUCCESS, viGetAttribute(n.vi, n.attr, raw)) << std::hex << n.attr;
        uint32_t value = 0;
        std::memcpy(&value, raw, 4);
        EXPECT_EQ(n.value, value) << std::hex << n.attr;
        // The second read starts from a pattern, so every byte from the width on must still be
        // 0xAB afterwards.
        std::memset(raw, 0xAB, sizeof raw);
        ASSERT_EQ(VI_SUCCESS, viGetAttribute(n.vi, n.attr, raw));
        for (size_t i = n.width; i < sizeof raw; ++i)
            EXPECT_EQ(0xAB, raw[i]) << std::hex << n.attr << " wrote past its width";
    }

    struct Text {
        ViSession vi;
        ViAttr attr;
        const char* value;
    } texts[] = {
        {dmm, VI_ATTR_MODEL_NAME, "34461A"},           {dmm, VI_ATTR_USB_SERIAL_NUM, "MY53000001"},
        {pxi4, VI_ATTR_MODEL_NAME, "M9000"},           {serial, VI_ATTR_INTF_INST_NAME, "ASRL1, /dev/ttyS0"},
        {dmm, VI_ATTR_RSRC_NAME, kDmm.c_str()},        {dmm, VI_ATTR_RSRC_CLASS, "INSTR"},
    };
    for (const auto& t : texts) {
        // Sixteen bytes longer than a VISA text may be; the extra ones hold a pattern that must
        // survive.
        char buf[VI_FIND_BUFLEN + 16];
        std::memset(buf, 0x7F, sizeof buf);
        ASSERT_EQ(VI_SUCCESS, viGetAttribute(t.vi, t.attr, buf)) << std::hex << t.attr;
        EXPECT_STREQ(t.value, buf);
        for (size_t i = VI_FIND_BUFLEN; i < sizeof buf; ++i)
            EXPECT_EQ(0x7F, buf[i]);
    }

    uint32_t value = 0;
    // Attributes that don't fit the kind of session, one the bench marks as unreadable, and an
    // unknown number all get the same error.
    struct Refused {
        ViSession vi;
        ViAttr attr;
        ViStatus status;
    } unsupported[] = {
        {gpib, VI_ATTR_MODEL_NAME, VI_ERROR_NSUP_ATTR}, {dmm, VI_ATTR_ASRL_BAUD, VI_ERROR_NSUP_ATTR},
        {pxi4, VI_ATTR_MANF_ID, VI_ERROR_NSUP_ATTR},    {dmm, 1, VI_ERROR_NSUP_ATTR},
        {rm, VI_ATTR_INTF_TYPE, VI_ERROR_NSUP_ATTR},
    };
    for (const auto& u : unsupported)
        EXPECT_EQ(u.status, viGetAttribute(u.vi, u.attr, &value)) << std::hex << u.attr;
    EXPECT_EQ(VI_ERROR_NSUP_ATTR, viSetAttribute(rm, 1, 1));

    // Written to the serial session in this order. The stop bits are given in tenths, so 10 and 15
    // are valid and 11 is not.
    struct Setting {
        ViAttr attr;
        ViAttrState value;
        ViStatus status;
    } settings[] = {
        {VI_ATTR_ASRL_BAUD, 0, VI_ERROR_NSUP_ATTR_STATE},      {VI_ATTR_ASRL_DATA_BITS, 0, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_ASRL_STOP_BITS, 0, VI_ERROR_NSUP_ATTR_STATE}, {VI_ATTR_ASRL_STOP_BITS, 11, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_ASRL_PARITY, 5, VI_ERROR_NSUP_ATTR_STATE},    {VI_ATTR_TERMCHAR, 256, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR_EN, 2, VI_ERROR_NSUP_ATTR_STATE},    {VI_ATTR_INTF_TYPE, 1, VI_ERROR_ATTR_READONLY},
        {VI_ATTR_ASRL_DATA_BITS, 7, VI_SUCCESS},               {VI_ATTR_ASRL_STOP_BITS, 15, VI_SUCCESS},
        {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_DTR_DSR, VI_SUCCESS},
    };
    for (const auto& s : settings) {
        // Both start at zero, because an attribute of one or two bytes fills only part of them and
        // the comparison covers the whole variable.
        uint32_t before = 0, after = 0;
        viGetAttribute(serial, s.attr, &before);
        EXPECT_EQ(s.status, viSetAttribute(serial, s.attr, s.value)) << std::hex << s.attr;
        viGetAttribute(serial, s.attr, &after);
        // A refused value must leave the old one in force, while an accepted one must read back as
        // written.
        if (s.status < 0)
            EXPECT_EQ(before, after) << std::hex << s.attr << " lost its old value";
        else
            EXPECT_EQ(s.value, after);
    }
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, StatusModelAnswersCommonCommandsAndSystemErrors)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    // The steps build on each other and can't be reordered. The unknown command sets the command
    // error bit (32) and queues error -113; the first *ESR? returns and clears the bit, the first
    // SYST:ERR? does the same for the queue. *ESE 300 exceeds the 8-bit register and sets the
    // execution error bit (16) instead.
    struct Step {
        const char* command;
        const char* answer; // nullptr: no answer expected
    } steps[] = {
        {"*IDN?", "Agilent Technologies,34461A,MY53000001,A.01.10\n"},
        {"*ESE 36", nullptr},
        {"*ese?", "36\n"},
        {"*SRE 48", nullptr},
        {"*SRE?", "48\n"},
        {"NOSUCH:COMMAND", nullptr},
        {"*ESR?", "32\n"}, // CME
        {"*ESR?", "0\n"},  // reading clears it
        {"SYST:ERR?", "-113,\"Undefined header\"\n"},
        {"system:error:next?", "0,\"No error\"\n"},
        {":SYSTem:ERRor?", "0,\"No error\"\n"},
        {"*OPC?", "1\n"},
        {"*TST?", "0\n"},
        {"*IDN?;*OPC?", "Agilent Technologies,34461A,MY53000001,A.01.10;1\n"},
        {"*ESE 300", nullptr}, // out of range: execution error
        {"*ESR?", "16\n"},
        {"*CLS", nullptr},
        {"SYST:ERR?", "0,\"No error\"\n"},
    };
    for (const auto& s : steps) {
        if (s.answer) {
            EXPECT_EQ(s.answer, Query(vi, s.command)) << s.command;
        } else {
            ASSERT_EQ(VI_SUCCESS, WriteText(vi, std::string(s.command) + "\n"));
        }
    }
    // A pending answer shows as MAV; the serial poll clears the request bit
    // that the rising summary set, and viClear drops the answer.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*SRE 16\n"));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*OPC?\n"));
    ViUInt16 stb = 0;
    ASSERT_EQ(VI_SUCCESS, viReadSTB(vi, &stb));
    EXPECT_EQ(0x50, stb);
    ASSERT_EQ(VI_SUCCESS, viReadSTB(vi, &stb));
    EXPECT_EQ(0x10, stb);
    ASSERT_EQ(VI_SUCCESS, viClear(vi));
    ASSERT_EQ(VI_SUCCESS, viReadSTB(vi, &stb));
    EXPECT_EQ(0x00, stb);
    std::string got;
    // The answer was dropped by viClear and not merely hidden from the status byte, so there is
    // nothing to read.
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, ScriptedAnswersTakePrecedenceInOrder)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    // Replaces the answer from the bench. It is set before the two queued ones and still comes
    // last, because queued answers are used up first and the fixed one serves from then on.
    ASSERT_TRUE(SimBench::SetAnswer(kDmm, "MEAS:VOLT:DC?", Answer::Text("fixed")));
    ASSERT_TRUE(SimBench::QueueAnswer(kDmm, "MEAS:VOLT:DC?", Answer::Text("first")));
    ASSERT_TRUE(SimBench::QueueAnswer(kDmm, "MEAS:VOLT:DC?", Answer::DefiniteBlock("PNG")));
    EXPECT_EQ("first\n", Query(vi, "MEAS:VOLT:DC?"));
    // A definite block gives its length: one digit follows, it is 3, then come three bytes.
    EXPECT_EQ("#13PNG\n", Query(vi, "MEAS:VOLT:DC?"));
    EXPECT_EQ("fixed\n", Query(vi, "MEAS:VOLT:DC?"));

    int calls = 0;
    // The callback gets the line as received and builds the answer when the query arrives. It
    // counts into a local of the test, so it must not be called after the test has ended.
    ASSERT_TRUE(SimBench::SetAnswerCallback(kDmm, ":DISP:DATA?", [&](const std::string& line) {
        ++calls;
        return Answer::IndefiniteBlock(line);
    }));
    EXPECT_EQ("#0:DISP:DATA?\n", Query(vi, ":DISP:DATA?"));
    EXPECT_EQ(1, calls);
    // Takes away an answer the instrument would give from its identity, so the query runs into the
    // time-out.
    ASSERT_TRUE(SimBench::SetNoAnswer(kDmm, "*IDN?"));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*IDN?\n"));
    std::string got;
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got));
    // Scripting fails where the bench has no instrument, both for a known address without one and
    // for an unknown descriptor.
    EXPECT_FALSE(SimBench::SetAnswer("GPIB0::9::INSTR", "X", Answer::Text("y"))); // nothing there
    EXPECT_FALSE(SimBench::SetAnswer("USB0::0::0::NONE::INSTR", "X", Answer::Text("y")));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, JournalRecordsEveryCallWithStatusAndThread)
{
    SimBench::ClearJournal();
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    uint32_t otherThread = 0;
    std::thread t([&] {
        WriteText(vi, "*IDN?\n");
        // The last entry is this thread's own write, because the test makes no other call until
        // the join.
        otherThread = SimBench::Journal().back().thread;
    });
    t.join();
    std::string got;
    // Five bytes are less than the identity has, so the read ends on its count; the journal must
    // show that status and not a plain success.
    ReadOnce(vi, got, 5);
    viClose(VI_NULL);
    const auto j = SimBench::Journal();
    // The helpers add no calls of their own, and the viClose that only gave a warning is recorded
    // like the rest.
    ASSERT_EQ(5u, j.size());
    const std::vector<std::string> functions{"viOpenDefaultRM", "viOpen", "viWrite", "viRead", "viClose"};
    for (size_t i = 0; i < j.size(); ++i)
        EXPECT_EQ(functions[i], j[i].function);
    EXPECT_EQ(rm, j[1].object);
    EXPECT_NE(std::string::npos, j[1].arguments.find(kDmm));
    // The text written is shown in quotes and with its newline escaped.
    EXPECT_NE(std::string::npos, j[2].arguments.find("\"*IDN?\\n\""));
    EXPECT_EQ(VI_SUCCESS_MAX_CNT, j[3].status);
    EXPECT_EQ(VI_WARN_NULL_OBJECT, j[4].status);
    EXPECT_EQ(otherThread, j[2].thread);
    EXPECT_NE(j[2].thread, j[3].thread);
    EXPECT_EQ(1u, SimBench::Journal("viWrite").size());
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, StatusAndWritesProceedWhileAReadIsPending)
{
    const ViSession rm = OpenRM();
    const ViSession vi = OpenSession(rm, kDmm);
    // Without a time-out the read can end only through an answer or the closing of the session, so
    // neither part of the test can pass by expiry.
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE));
    std::string got;
    ViStatus readStatus = VI_ERROR_SYSTEM_ERROR;
    std::thread reader([&] { readStatus = ReadOnce(vi, got); });
    // If an assertion leaves the test early, closing the session ends the read; otherwise the join
    // would wait for ever.
    TestSupport::JoinGuard joinReader(reader, [&] { viClose(vi); });
    // Makes sure the read is already waiting, so that the poll and the write really happen during
    // it.
    ASSERT_TRUE(TestSupport::WaitUntil([] { return SimBench::PendingReadCount() == 1; }));
    ViUInt16 stb = 0xFFFF;
    EXPECT_EQ(VI_SUCCESS, viReadSTB(vi, &stb));
    EXPECT_EQ(0, stb);
    EXPECT_EQ(VI_SUCCESS, WriteText(vi, "*IDN?\n")); // the answer completes the pending read
    // The reader's status and text are plain variables, so they may be looked at only after the
    // join.
    reader.join();
    EXPECT_EQ(VI_SUCCESS, readStatus);
    EXPECT_EQ("Agilent Technologies,34461A,MY53000001,A.01.10\n", got);

    // Closing the session ends a read that would wait for ever.
    std::thread blocked([&] { readStatus = ReadOnce(vi, got); });
    TestSupport::JoinGuard joinBlocked(blocked, [&] { viClose(vi); });
    ASSERT_TRUE(TestSupport::WaitUntil([] { return SimBench::PendingReadCount() == 1; }));
    EXPECT_EQ(VI_SUCCESS, viClose(vi));
    blocked.join();
    // The waiting read reports its handle as invalid, as any later call on the closed session
    // would.
    EXPECT_EQ(VI_ERROR_INV_OBJECT, readStatus);
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

// Only a read in progress is woken by a write, so the write that brings its
// answer must find it, from whichever session of the instrument it comes.
// The read waits without a time-out: a lost wake-up leaves it waiting, the
// row fails when the test's bound passes, and closing the session ends the
// read. Answers are shared, not copied, on their way out: one queued before
// its script changes arrives as it was.
TEST_F(VisaSession, AWaitingReadIsWokenByTheWriteThatBringsItsAnswer)
{
    const ViSession rm = OpenRM();
    const ViSession reading = OpenSession(rm, kDmm);
    const ViSession other = OpenSession(rm, kDmm);
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(reading, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE));
    // With the 8 characters "#6200000" in front the block has 200008 bytes. It is sent raw, so no
    // newline is added and the sizes must agree exactly.
    const std::string block = Visa::MakeDefiniteBlock(std::string(200000, 'x'));
    ASSERT_TRUE(SimBench::SetAnswer(kDmm, "DATA?", Answer::Raw(block)));
    // The answer goes to the session that waits in both rounds, even when the other session wrote
    // the query.
    for (const ViSession writer : {reading, other}) {
        SCOPED_TRACE(writer == reading ? "written on the reading session" : "written on another session");
        std::string got;
        ViStatus status = VI_ERROR_SYSTEM_ERROR;
        std::atomic<bool> done{false};
        // No ASSERT_* until the join: every way leads to it.
        std::thread reader([&] {
            status = ReadAll(reading, got);
            done = true;
        });
        EXPECT_TRUE(TestSupport::WaitUntil([] { return SimBench::PendingReadCount() == 1; }));
        EXPECT_EQ(VI_SUCCESS, WriteText(writer, "DATA?\n"));
        const bool woken = TestSupport::WaitUntil([&] { return done.load(); });
        EXPECT_TRUE(woken) << "the read still waits for the answer written";
        // The time-out is infinite, so closing the session is what lets the join below return
        // after a failure.
        if (!woken)
            viClose(reading);
        reader.join();
        EXPECT_EQ(VI_SUCCESS, status);
        EXPECT_EQ(block.size(), got.size());
        // Compared as a plain truth value, so that a failure doesn't print 200000 characters.
        EXPECT_TRUE(got == block);
    }

    ASSERT_EQ(VI_SUCCESS, WriteText(reading, "DATA?\n"));
    // The answer to the query above is already on its way and must arrive in its old form; only
    // the next query gets the changed text.
    ASSERT_TRUE(SimBench::SetAnswer(kDmm, "DATA?", Answer::Text("changed")));
    std::string got;
    EXPECT_EQ(VI_SUCCESS, ReadAll(reading, got));
    EXPECT_EQ(block.size(), got.size());
    EXPECT_TRUE(got == block);
    EXPECT_EQ("changed\n", Query(reading, "DATA?"));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

TEST_F(VisaSession, GpibRemoteControlAndTriggerProtocolsDependOnTheInterface)
{
    const ViSession rm = OpenRM();
    const ViSession gpib = OpenSession(rm, "GPIB0::22::INSTR");
    const ViSession serial = OpenSession(rm, kSerial);
    const ViSession pxi = OpenSession(rm, "PXI0::CHASSIS1::SLOT4::INSTR");
    ViInt16 ren = 0;
    // The new state is read back through the attribute, since the return code alone would not show
    // that the line changed.
    EXPECT_EQ(VI_SUCCESS, viGpibControlREN(gpib, VI_GPIB_REN_ASSERT_ADDRESS_LLO));
    ASSERT_EQ(VI_SUCCESS, viGetAttribute(gpib, VI_ATTR_GPIB_REN_STATE, &ren));
    EXPECT_EQ(VI_STATE_ASSERTED, ren);
    EXPECT_EQ(VI_SUCCESS, viGpibControlREN(gpib, VI_GPIB_REN_DEASSERT));
    ASSERT_EQ(VI_SUCCESS, viGetAttribute(gpib, VI_ATTR_GPIB_REN_STATE, &ren));
    EXPECT_EQ(VI_STATE_UNASSERTED, ren);
    // 7 is beyond the modes VISA defines, which run from 0 to 6. On the serial session even a
    // valid mode is refused, because that interface has no remote-enable line.
    EXPECT_EQ(VI_ERROR_INV_MODE, viGpibControlREN(gpib, 7));
    EXPECT_EQ(VI_ERROR_NSUP_OPER, viGpibControlREN(serial, VI_GPIB_REN_ADDRESS_GTL));
    EXPECT_TRUE(SimBench::Received("GPIB0::22::INSTR").empty()); // REN sends no text

    EXPECT_EQ(VI_SUCCESS, viAssertTrigger(gpib, VI_TRIG_PROT_DEFAULT));
    // The reserve protocol belongs to PXI trigger lines: the GPIB session refuses it and the PXI
    // session takes it.
    EXPECT_EQ(VI_ERROR_INV_PROT, viAssertTrigger(gpib, VI_TRIG_PROT_RESERVE));
    EXPECT_EQ(VI_SUCCESS, viAssertTrigger(pxi, VI_TRIG_PROT_RESERVE));
    EXPECT_EQ(VI_SUCCESS, viClose(rm));
}

// A find matches its descriptors without the simulator's lock: other calls
// go on meanwhile, and a resource manager closed meanwhile fails the find
// without leaving a find list behind.
TEST(SimulatorFind, OtherCallsProceedWhileAFindMatches)
{
    // A simulator of the test's own, called directly, because the hook that stops a find in the
    // middle has to be set on the object itself.
    Visa::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.LoadText(R"({"resources": [{"descriptor": "GPIB0::1::INSTR"}, {"descriptor": "ASRL1::INSTR"}]})",
                             "", error))
        << error;
    ViSession rm = 0;
    ASSERT_EQ(VI_SUCCESS, sim.OpenDefaultRM(&rm));

    std::thread other;
    std::atomic<bool> otherDone{false};
    bool doneWhileMatching = false;
    // Runs a call on another thread and waits, with a bound, for it to end: a
    // lock held by the find would keep it waiting until the find returns.
    auto runElsewhere = [&](std::function<void()> call) {
        other = std::thread([&, call] {
            call();
            otherDone = true;
        });
        doneWhileMatching = TestSupport::WaitUntil([&] { return otherDone.load(); });
    };

    ViSession opened = VI_NULL;
    // The guard is set up while the thread is still empty; the hook starts it later, from inside
    // the find.
    TestSupport::JoinGuard joinOther(other);
    // The hook runs during the find, so the open on the other thread can finish in time only if
    // the find holds no lock it needs.
    sim.SetFindHook([&] { runElsewhere([&] { sim.Open(rm, "GPIB0::1::INSTR", VI_NULL, 0, &opened); }); });
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN] = {};
    EXPECT_EQ(VI_SUCCESS, sim.FindRsrc(rm, "?*INSTR", &list, &count, desc));
    // Needed before the opened handle is read, and also before the second round: assigning to a
    // thread that has not been joined ends the program.
    other.join();
    EXPECT_TRUE(doneWhileMatching);
    EXPECT_NE(VI_NULL, opened);
    EXPECT_EQ(2u, count);
    EXPECT_STREQ("GPIB0::1::INSTR", desc);

    // Both flags still hold the first round's success and would let the second one pass without
    // waiting.
    otherDone = false;
    doneWhileMatching = false;
    // The find has passed its first check of the resource manager when the manager closes, so it
    // must check again before it hands out a list.
    sim.SetFindHook([&] { runElsewhere([&] { sim.Close(rm); }); });
    EXPECT_EQ(VI_ERROR_INV_OBJECT, sim.FindRsrc(rm, "?*INSTR", &list, &count, desc));
    other.join();
    EXPECT_TRUE(doneWhileMatching);
    EXPECT_EQ(VI_NULL, list);
    // Closing the manager took the session opened in the first round and the first find's list
    // with it, and the failed find added nothing.
    EXPECT_EQ(0u, sim.OpenObjectCount());
}

} // namespace
