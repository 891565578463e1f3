// The VISA session against the simulated bench: what the instruments receive,
// the answers and the events of writes and reads, the read loop at the read
// buffer's size, serial answers, the order of the VISA calls of Open and
// Close, service requests, triggers and exceptions on the GUI thread, and the
// calls refused from inside a pending read.
#include "tests/support/KernelThreadId.h"
#include "tests/support/IoEventRecorder.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/ObservedSession.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include "instrument/session/SerialPortSettings.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimSync.h"
#include "settings/UserRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tolvex::VisaScpi;
using Visa::Answer;
using Visa::SimBench;
using Lines = std::vector<std::string>;

const std::string kUsb = "USB0::0x1AB1::0x0588::DG1D1::INSTR";
const std::string kGpib = "GPIB0::5::INSTR";
const std::string kNobody = "GPIB0::9::INSTR"; // an address without a device
const std::string kSerial = "ASRL1::INSTR";
const std::string kVxi = "VXI0::3::INSTR";
const std::string kPxi = "PXI0::CHASSIS1::SLOT4::INSTR";

const char* const kBench = R"({ "resources": [
  { "descriptor": "USB0::0x1AB1::0x0588::DG1D1::INSTR",
    "attributes": { "VI_ATTR_MODEL_NAME": "  X1 \t" },
    "instrument": { "identity": "ACME,X1,SN1,1.0" } },
  { "descriptor": "GPIB0::5::INSTR", "instrument": { "identity": "ACME,G5,SN5,1.0" } },
  { "descriptor": "GPIB0::9::INSTR" },
  { "descriptor": "ASRL1::INSTR", "attributes": { "VI_ATTR_INTF_INST_NAME": "ASRL1, /dev/ttyS0" },
    "instrument": { "identity": "ACME,S1,SN9,2.0", "serial": { "baud": 19200 } } },
  { "descriptor": "VXI0::3::INSTR", "instrument": { "identity": "ACME,V3,SN3,1.0" } },
  { "descriptor": "PXI0::CHASSIS1::SLOT4::INSTR", "attributes": { "VI_ATTR_MODEL_NAME": "M9000" } }
] })";

ResourceRecord Record(const std::string& descriptor, std::uint32_t type, const std::string& description = "")
{
    ResourceRecord r;
    r.resourceName = descriptor;
    r.interfaceType = type;
    r.interfaceDescription = description;
    r.model = "M";
    return r;
}

using TestSupport::KernelThreadId;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Everything the session raises, as the activity log and the window would see
// it: the I/O entries and the opening and closing, in one log.
class Recorder {
public:
    explicit Recorder(VisaScpi& session)
        : session_(&session), io_(session, [this](const std::string& entry) { OnIoEntry(entry); })
    {
        session.OpenedEvent.Connect(this, &Recorder::OnOpened);
        session.ClosingEvent.Connect(this, &Recorder::OnClosing);
        session.ServiceRequestEvent.Connect(this, &Recorder::OnServiceRequest);
        session.TriggerEvent.Connect(this, &Recorder::OnTrigger);
        session.ExceptionTextEvent.Connect(this, &Recorder::OnException);
        session.IoWaitEvent.Connect(this, &Recorder::OnIoWait);
    }
    ~Recorder()
    {
        if (session_ == nullptr)
            return;
        session_->OpenedEvent.Disconnect();
        session_->ClosingEvent.Disconnect();
        session_->ServiceRequestEvent.Disconnect();
        session_->TriggerEvent.Disconnect();
        session_->ExceptionTextEvent.Disconnect();
        session_->IoWaitEvent.Disconnect();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The session is gone (its handlers with it).
    void Forget()
    {
        session_ = nullptr;
        io_.Forget();
    }

    void OnIoEntry(const std::string& entry)
    {
        Note();
        log.push_back(entry);
        // How many writes the instrument had got when the command was announced.
        if (entry.compare(0, 2, "> ") == 0)
            writesBeforeCommand.push_back(SimBench::Journal("viWrite").size());
    }
    void OnOpened(Sylvarn::NotifyEvent&)
    {
        Note();
        log.push_back("opened");
    }
    void OnClosing(Sylvarn::NotifyEvent&)
    {
        Note();
        log.push_back("closing");
    }
    void OnServiceRequest(Tolvex::ProcessCompletionEvent& e)
    {
        Note();
        serviceRequests.push_back(e.value);
    }
    void OnTrigger(Tolvex::ProcessCompletionEvent& e)
    {
        Note();
        triggers.push_back(e.value);
    }
    void OnException(Tolvex::ProcessStatusEvent& e)
    {
        Note();
        exceptions.push_back(e.text);
    }
    void OnIoWait(Sylvarn::NotifyEvent&)
    {
        ++ioWaits;
        if (duringRead)
            duringRead();
    }

    Lines log;
    std::vector<std::size_t> writesBeforeCommand;
    std::vector<int> serviceRequests;
    std::vector<int> triggers;
    Lines exceptions;
    // Raised on every thread that waits: a reader, and the GUI thread while
    // it waits for the instrument another thread holds.
    std::atomic<int> ioWaits{0};
    bool offGuiThread = false;
    std::function<void()> duringRead;

private:
    void Note()
    {
        if (std::this_thread::get_id() != gui_)
            offGuiThread = true;
    }

    VisaScpi* session_;
    std::thread::id gui_ = std::this_thread::get_id();
    TestSupport::IoEventRecorder io_; // last: its callback writes the log
};

// A session that runs a function between the write of a command and
// whatever follows it.
class HookedSession : public TestSupport::ObservedSession {
public:
    std::function<void()> afterWrite;
    void AfterWrite() override
    {
        if (afterWrite)
            afterWrite();
    }
};

class VisaScpiTest : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Restart();
    }

    // A fresh bench and a fresh session on it.
    void Restart()
    {
        recorder_.reset();
        session_.reset();
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Bench(kBench);
        session_ = std::make_unique<HookedSession>();
        recorder_ = std::make_unique<Recorder>(*session_);
        session_->SetResources({Record(kUsb, VI_INTF_USB), Record(kGpib, VI_INTF_GPIB),
                                Record(kSerial, VI_INTF_ASRL, "ASRL1, /dev/ttyS0"), Record(kVxi, VI_INTF_VXI),
                                Record(kPxi, VI_INTF_PXI)});
    }
    void TearDown() override
    {
        recorder_.reset();
        session_.reset();
        SimBenchFixture::TearDown();
    }

    // Opens the entry at the index and forgets the calls and events so far.
    void OpenAt(int index)
    {
        session_->SetSelectedIndex(index);
        session_->Open();
        ASSERT_TRUE(session_->IsOpen()) << index;
        opened_ = LastOpenedSession();
        SimBench::ClearJournal();
        recorder_->log.clear();
        recorder_->writesBeforeCommand.clear();
    }

    static void StoreSerialSettings(const std::map<std::string, std::string>& values)
    {
        Tolvex::UserRegistry registry("Visa", "Tolvex");
        ASSERT_TRUE(registry.Open("ASRL1", true));
        for (const auto& v : values)
            ASSERT_TRUE(registry.WriteString(v.first, v.second));
    }

    std::unique_ptr<HookedSession> session_;
    std::unique_ptr<Recorder> recorder_;
    ViSession opened_ = 0; // the handle of the last OpenAt
};

// ---- Writes, reads and queries ---------------------------------------------

struct ExchangeRow {
    const char* name;
    std::map<std::string, Answer> answers; // scripted on the USB instrument
    std::function<std::string(VisaScpi&)> operation;
    Lines received; // lines the instrument got
    std::string result;
    Lines log;
};

TEST_F(VisaScpiTest, ExchangesSendExactLinesAndRaiseTheirEvents)
{
    const std::string block = Visa::MakeDefiniteBlock(std::string("\x01\n\x02", 3)) + "\n";
    const std::vector<ExchangeRow> rows = {
        {"query", {}, [](VisaScpi& s) { return s.Query("*IDN?"); }, {"*IDN?"}, "ACME,X1,SN1,1.0",
         {"> *IDN?\n", "< ACME,X1,SN1,1.0\n"}},
        {"identify", {}, [](VisaScpi& s) { return s.Identify(); }, {"*IDN?"}, "ACME,X1,SN1,1.0",
         {"> *IDN?\n", "< ACME,X1,SN1,1.0\n"}},
        {"raw block keeps every byte", {{"BLK?", Answer::Raw(block)}},
         [](VisaScpi& s) { return s.Query("BLK?", true); }, {"BLK?"}, block, {"> BLK?\n", "< " + block}},
        {"silent instrument times out", {{"MUTE?", Answer::Silence()}},
         [](VisaScpi& s) { return s.Query("MUTE?"); }, {"MUTE?"}, "", {"> MUTE?\n", "Timeout error"}},
        {"answer cut off keeps its bytes", {{"CUT?", Answer::Text("abcdefgh").CutAfter(3)}},
         [](VisaScpi& s) { return s.Query("CUT?", true); }, {"CUT?"}, "abc", {"> CUT?\n", "Timeout error"}},
        {"empty message is an answer", {{"EMPTY?", Answer::Empty()}},
         [](VisaScpi& s) { return s.Query("EMPTY?"); }, {"EMPTY?"}, "", {"> EMPTY?\n", "< "}},
        {"I/O error raises nothing", {{"FAIL?", Answer::IoError()}},
         [](VisaScpi& s) { return s.Query("FAIL?"); }, {"FAIL?"}, "", {"> FAIL?\n"}},
        {"write", {}, [](VisaScpi& s) { s.Write("*RST"); return s.LastCommand(); }, {"*RST"}, "*RST",
         {"> *RST\n"}},
        {"write then read", {{"MEAS?", Answer::Text(" +1.5E+00 ")}},
         [](VisaScpi& s) {
             s.Write("MEAS?");
             return s.Read();
         },
         {"MEAS?"}, "+1.5E+00", {"> MEAS?\n", "<  +1.5E+00 \n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        for (const auto& a : row.answers)
            ASSERT_TRUE(SimBench::SetAnswer(kUsb, a.first, a.second));
        OpenAt(0);

        EXPECT_EQ(row.result, row.operation(*session_));
        EXPECT_EQ(row.received, SimBench::ReceivedLines(kUsb));
        EXPECT_EQ(row.log, recorder_->log);
        // Each command is announced before it goes to the instrument.
        for (std::size_t i = 0; i < recorder_->writesBeforeCommand.size(); ++i)
            EXPECT_EQ(i, recorder_->writesBeforeCommand[i]);
        EXPECT_EQ(Statuses("viWrite").size(), recorder_->writesBeforeCommand.size());
        EXPECT_FALSE(recorder_->offGuiThread);
        session_->Close();
    }
}

TEST_F(VisaScpiTest, ClosedSessionSendsAndReadsNothing)
{
    SimBench::ClearJournal();
    session_->Write("*RST");
    EXPECT_EQ("", session_->Query("*IDN?"));
    EXPECT_EQ("", session_->Read());
    EXPECT_EQ(0, session_->ReadStatusByte());
    EXPECT_EQ("", session_->AttributeText(VI_ATTR_MODEL_NAME));
    EXPECT_EQ(0u, session_->AttributeValue(VI_ATTR_INTF_TYPE));
    EXPECT_FALSE(session_->SendEnd());
    EXPECT_FALSE(session_->IsRequestingService());
    EXPECT_TRUE(SimBench::ReceivedLines(kUsb).empty());
    EXPECT_TRUE(Statuses("viWrite").empty());
    EXPECT_TRUE(Statuses("viRead").empty());
    EXPECT_TRUE(recorder_->log.empty());
}

// A command the instrument did not take gets no answer: the read after it
// ends at once as a time-out would, without a viRead. A silent instrument
// that took the command is still waited for.
struct RefusedWriteRow {
    const char* name;
    std::string resource;
    std::function<std::string(VisaScpi&)> operation;
    std::vector<ViStatus> writes;
    std::vector<ViStatus> reads;
    Lines log;
};

TEST_F(VisaScpiTest, AReadAfterARefusedWriteEndsAsATimeOutWithoutWaiting)
{
    const std::vector<RefusedWriteRow> rows = {
        {"query at an address without a device", kNobody, [](VisaScpi& s) { return s.Query("*IDN?"); },
         {VI_ERROR_NLISTENERS}, {}, {"> *IDN?\n", "Timeout error"}},
        {"identify there", kNobody, [](VisaScpi& s) { return s.Identify(); }, {VI_ERROR_NLISTENERS}, {},
         {"> *IDN?\n", "Timeout error"}},
        {"write, then read there", kNobody,
         [](VisaScpi& s) {
             s.Write("ID?");
             return s.Read(true);
         },
         {VI_ERROR_NLISTENERS}, {}, {"> ID?\n", "Timeout error"}},
        {"only the read after the refused write is skipped", kNobody,
         [](VisaScpi& s) {
             s.Write("*RST");
             return s.Read() + s.Read();
         },
         {VI_ERROR_NLISTENERS}, {VI_ERROR_TMO}, {"> *RST\n", "Timeout error", "Timeout error"}},
        {"a silent instrument keeps its time-out", kGpib, [](VisaScpi& s) { return s.Query("MUTE?"); },
         {VI_SUCCESS}, {VI_ERROR_TMO}, {"> MUTE?\n", "Timeout error"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        ASSERT_TRUE(SimBench::SetAnswer(kGpib, "MUTE?", Answer::Silence()));
        session_->SetResources({Record(row.resource, VI_INTF_GPIB)});
        OpenAt(0);

        EXPECT_EQ("", row.operation(*session_));
        EXPECT_EQ(VI_ERROR_TMO, session_->LastReadStatus());
        EXPECT_EQ(row.writes, Statuses("viWrite"));
        EXPECT_EQ(row.reads, Statuses("viRead"));
        EXPECT_EQ(row.log, recorder_->log);
    }

    // A query abandoned as its refused command went out reads as aborted,
    // not as a time-out.
    Restart();
    session_->SetResources({Record(kNobody, VI_INTF_GPIB)});
    OpenAt(0);
    session_->afterWrite = [&] { session_->AbandonRead(); };
    EXPECT_EQ("", session_->Query("*IDN?"));
    EXPECT_EQ(VI_ERROR_ABORT, session_->LastReadStatus());
    EXPECT_EQ(std::vector<ViStatus>{}, Statuses("viRead"));
    EXPECT_EQ(Lines({"> *IDN?\n"}), recorder_->log);

    // The refusal is forgotten by the next write, and by closing the session.
    Restart();
    session_->SetResources({Record(kNobody, VI_INTF_GPIB)});
    OpenAt(0);
    session_->Write("*RST");
    session_->Close();
    session_->Open();
    ASSERT_TRUE(session_->IsOpen());
    SimBench::ClearJournal();
    EXPECT_EQ("", session_->Read());
    EXPECT_EQ((std::vector<ViStatus>{VI_ERROR_TMO}), Statuses("viRead"));
}

// Whether an answer is whole: a read that timed out or failed is never
// taken for one, whatever bytes it brought; the record is the calling
// thread's own and per session.
struct WholeAnswerRow {
    const char* name;
    int index; // entry of the resource list to open; -1 leaves the session closed
    Answer answer;
    std::string text;
    bool whole;
};

TEST_F(VisaScpiTest, LastAnswerWholeOnlyForAReadThatEndedWell)
{
    const std::vector<WholeAnswerRow> rows = {
        {"whole text", 0, Answer::Text("+1.23456789E+03"), "+1.23456789E+03", true},
        {"empty answer", 0, Answer::Empty(), "", true},
        {"cut after six bytes, then a time-out", 0, Answer::Text("+1.23456789E+03").CutAfter(6), "+1.234",
         false},
        {"silence", 0, Answer::Silence(), "", false},
        {"I/O error", 0, Answer::IoError(), "", false},
        {"closed session", -1, Answer::Text("1"), "", false},
        {"serial line ended by its line feed", 2, Answer::Text("2.5"), "2.5", true},
        {"serial line cut", 2, Answer::Text("2.5").CutAfter(2), "2.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        StoreSerialSettings({{"Baud", " 19200"}});
        const std::string descriptor = row.index == 2 ? kSerial : kUsb;
        ASSERT_TRUE(SimBench::SetAnswer(descriptor, "MEAS?", row.answer));
        if (row.index >= 0)
            OpenAt(row.index);
        // A whole answer first, so that a stale record would show.
        ASSERT_TRUE(SimBench::SetAnswer(descriptor, "OK?", Answer::Text("1")));
        session_->Query("OK?");
        EXPECT_EQ(row.text, session_->Query("MEAS?"));
        EXPECT_EQ(row.whole, session_->LastAnswerWhole());
    }
}

TEST_F(VisaScpiTest, LastAnswerWholeIsKeptPerThreadAndPerSession)
{
    ASSERT_TRUE(SimBench::SetAnswer(kUsb, "CUT?", Answer::Text("12.5").CutAfter(1)));
    ASSERT_TRUE(SimBench::SetAnswer(kUsb, "OK?", Answer::Text("1")));
    OpenAt(0);
    EXPECT_EQ("1", session_->Query("CUT?"));

    // Another thread's whole answer leaves this thread's record as it was.
    std::thread other([this] {
        session_->Query("OK?");
        EXPECT_TRUE(session_->LastAnswerWhole());
    });
    other.join();
    EXPECT_FALSE(session_->LastAnswerWhole());

    // So does a whole answer of another session on this thread.
    VisaScpi second;
    second.SetResources({Record(kUsb, VI_INTF_USB)});
    second.Open();
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ("1", second.Query("OK?"));
    EXPECT_TRUE(second.LastAnswerWhole());
    EXPECT_FALSE(session_->LastAnswerWhole());
    // A session this thread never read is never whole.
    VisaScpi unread;
    EXPECT_FALSE(unread.LastAnswerWhole());
}

// ---- The read loop ---------------------------------------------------------

struct ReadLoopRow {
    const char* name;
    Answer answer;
    bool termChar; // termination character enabled on the (USB) session
    std::vector<ViStatus> reads;
    bool timeout; // else one response event with the whole text
};

TEST_F(VisaScpiTest, ReadLoopJoinsPiecesUntilAReadEndsOtherwise)
{
    const std::uint32_t buffer = VisaScpi::kReadBufferSize;
    auto bytes = [](std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + i % 23);
        return s;
    };
    const std::vector<ReadLoopRow> rows = {
        {"larger than the buffer", Answer::Raw(bytes(600000)), false, {VI_SUCCESS_MAX_CNT, VI_SUCCESS}, false},
        {"exactly the buffer", Answer::Raw(bytes(buffer)), false, {VI_SUCCESS}, false},
        {"one byte more than the buffer", Answer::Raw(bytes(buffer + 1)), false, {VI_SUCCESS_MAX_CNT, VI_SUCCESS},
         false},
        {"two buffers and a half", Answer::DefiniteBlock(bytes(2 * buffer + buffer / 2)), false,
         {VI_SUCCESS_MAX_CNT, VI_SUCCESS_MAX_CNT, VI_SUCCESS}, false},
        {"time-out after part of the answer", Answer::Raw(bytes(20)).CutAfter(10), false, {VI_ERROR_TMO}, true},
        {"time-out after a full buffer", Answer::Raw(bytes(buffer + 100)).CutAfter(buffer + 7), false,
         {VI_SUCCESS_MAX_CNT, VI_ERROR_TMO}, true},
        {"empty message", Answer::Empty(), false, {VI_SUCCESS}, false},
        {"termination characters read on", Answer::Raw("a\nb\nc\n"), true,
         {VI_SUCCESS_TERM_CHAR, VI_SUCCESS_TERM_CHAR, VI_SUCCESS}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SimBench::SetAnswer(kUsb, "DATA?", row.answer));
        OpenAt(0);
        ASSERT_EQ(VI_SUCCESS, session_->SetTermCharEnabled(row.termChar));
        SimBench::ClearJournal();

        const std::string got = session_->Query("DATA?", true);
        const std::string& sent = row.answer.bytes;
        const std::string expected = row.answer.cutAfter ? sent.substr(0, *row.answer.cutAfter) : sent;
        EXPECT_EQ(expected.size(), got.size());
        EXPECT_TRUE(expected == got) << "bytes differ";
        EXPECT_EQ(row.reads, Statuses("viRead"));
        ASSERT_EQ(2u, recorder_->log.size());
        if (row.timeout)
            EXPECT_EQ("Timeout error", recorder_->log[1]);
        else
            EXPECT_TRUE(recorder_->log[1] == "< " + expected) << "one response with the whole answer";
        session_->Close();
    }
}

TEST_F(VisaScpiTest, AnAnswerKeepsNoRoomItsBlockHeaderAnnouncedButNeverGot)
{
    // The header announces 60 MB; a few bytes more than one read buffer come.
    const std::string garbled = "#860000000" + std::string(VisaScpi::kReadBufferSize, 'x');
    const struct {
        const char* name;
        Answer answer;
        std::size_t kept;
    } rows[] = {
        {"ended by END", Answer::Raw(garbled), garbled.size()},
        {"ended by the time-out", Answer::Raw(garbled).CutAfter(garbled.size() - 4), garbled.size() - 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SimBench::SetAnswer(kUsb, "DATA?", row.answer));
        OpenAt(0);
        const std::string got = session_->Query("DATA?", true);
        EXPECT_EQ(row.kept, got.size());
        EXPECT_LT(got.capacity(), 2 * got.size());
        session_->Close();
    }
}

// ---- Serial ports ----------------------------------------------------------

TEST_F(VisaScpiTest, SerialAnswerEndsAtTheLineFeedUnlessABlockIsDue)
{
    StoreSerialSettings({{"Baud", " 19200"}});
    const std::string payload = "ab\ncd\n\nef";
    ASSERT_TRUE(SimBench::SetAnswer(kSerial, "BLK?", Answer::DefiniteBlock(payload)));
    ASSERT_TRUE(SimBench::SetAnswer(kSerial, "MUTE?", Answer::Silence()));
    OpenAt(2);
    EXPECT_TRUE(session_->TermCharEnabled());

    EXPECT_EQ("ACME,S1,SN9,2.0", session_->Query("*IDN?"));
    EXPECT_EQ((std::vector<ViStatus>{VI_SUCCESS_TERM_CHAR}), Statuses("viRead"));
    EXPECT_EQ((Lines{"> *IDN?\n", "< ACME,S1,SN9,2.0\n"}), recorder_->log);

    // The line feeds inside the block's data do not end the answer.
    SimBench::ClearJournal();
    recorder_->log.clear();
    const std::string block = Visa::MakeDefiniteBlock(payload) + "\n";
    EXPECT_EQ(block, session_->Query("BLK?", true));
    EXPECT_EQ(std::vector<ViStatus>(4, VI_SUCCESS_TERM_CHAR), Statuses("viRead"));
    EXPECT_EQ((Lines{"> BLK?\n", "< " + block}), recorder_->log);

    recorder_->log.clear();
    EXPECT_EQ("", session_->Query("MUTE?"));
    EXPECT_EQ((Lines{"> MUTE?\n", "Timeout error"}), recorder_->log);
    // The port appends its termination character to every write (END_OUT),
    // so each command is followed by an empty line the instrument ignores.
    EXPECT_EQ("*IDN?\n\nBLK?\n\nMUTE?\n\n", SimBench::Received(kSerial));
}

// The form of a serial answer decides where it ends, since no END comes: a
// line feed ends text; a block whose header counts its data is read to its
// length, line feeds inside included, and ends at the line feed after it;
// everything else read for binary data runs on until the instrument stops
// sending. After each answer the session is still in step with the
// instrument.
struct SerialFormRow {
    const char* name;
    std::string sent; // by the instrument
    bool raw;         // read for bytes as they come
    std::string result;
    std::vector<ViStatus> reads;
    bool timeout; // else one response with the whole answer
};

TEST_F(VisaScpiTest, SerialAnswersEndWhereTheirFormSays)
{
    StoreSerialSettings({{"Baud", " 19200"}});
    const auto T = VI_SUCCESS_TERM_CHAR;
    // Six data bytes with line feeds inside; the last data byte is one too.
    const std::string data("P\n\0\nQ\n", 6);
    const std::string ten("ab\ncd\nef\ngh", 10);
    const std::string decimal = "#16" + data + "\n";
    const std::string counted = std::string("#A\x06\x00", 4) + data + "\n";
    // The low byte of the length is itself a line feed.
    const std::string lengthIsALineFeed = std::string("#T\x0A\x00", 4) + ten + "\n";
    const std::string indefinite = "#0" + data + "\n";
    const std::string image = "#I" + data;
    const std::string bitmap = "BM" + data;
    const std::vector<SerialFormRow> rows = {
        {"text ends at its line feed", "VOLT 1.5\n", false, "VOLT 1.5", {T}, false},
        {"text read for bytes runs to the time-out", "VOLT 1.5\n", true, "VOLT 1.5\n", {T, VI_ERROR_TMO}, true},
        {"decimal length", decimal, true, decimal, {T, T, T, T}, false},
        {"decimal length in a text read", decimal, false, "#16P\n" + std::string(1, '\0') + "\nQ", {T, T, T, T},
         false},
        {"binary length", counted, true, counted, {T, T, T, T}, false},
        {"binary length with a line feed in the header", lengthIsALineFeed, true, lengthIsALineFeed, {T, T, T, T, T},
         false},
        {"indefinite length", indefinite, true, indefinite, {T, T, T, T, VI_ERROR_TMO}, true},
        {"indefinite length in a text read", indefinite, false, "#0P\n" + std::string(1, '\0') + "\nQ",
         {T, T, T, T, VI_ERROR_TMO}, true},
        {"image form", image, true, image, {T, T, T, VI_ERROR_TMO}, true},
        {"image data without a header", bitmap, true, bitmap, {T, T, T, VI_ERROR_TMO}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SimBench::SetAnswer(kSerial, "DATA?", Answer::Raw(row.sent)));
        OpenAt(2);

        const std::string got = session_->Query("DATA?", row.raw);
        EXPECT_EQ(row.result.size(), got.size());
        EXPECT_TRUE(row.result == got) << "bytes differ";
        EXPECT_EQ(row.reads, Statuses("viRead"));
        const std::string ended = row.timeout ? "Timeout error" : "< " + row.sent;
        EXPECT_EQ((Lines{"> DATA?\n", ended}), recorder_->log);
        // Nothing of the answer is left to be taken for the next one.
        EXPECT_EQ("ACME,S1,SN9,2.0", session_->Query("*IDN?"));
        session_->Close();
    }
}

TEST_F(VisaScpiTest, SerialPortWithoutStoredSettingsKeepsTheLibrarysSettings)
{
    // The instrument needs 19200 baud; without settings the port stays at 9600.
    OpenAt(2);
    EXPECT_EQ("", session_->Query("*IDN?"));
    EXPECT_EQ((Lines{"> *IDN?\n", "Timeout error"}), recorder_->log);
}

struct SerialRow {
    const char* name;
    std::optional<std::map<std::string, std::string>> stored; // none: no key for the port
    Lines lineAttributes;                                       // ASRL attributes set by Open, in order
};

TEST_F(VisaScpiTest, OpenAppliesStoredSerialSettingsInOrder)
{
    auto line = [](const char* attribute, std::uint32_t value) {
        return std::string("viSetAttribute ") + attribute + " " + std::to_string(value);
    };
    auto set = [&](std::uint32_t baud, std::uint32_t data, std::uint32_t stop, std::uint32_t parity,
                   std::uint32_t flow) {
        return Lines{line("0x3FFF0021", baud),   line("0x3FFF0022", data), line("0x3FFF0024", stop),
                     line("0x3FFF0023", parity), line("0x3FFF0025", flow), line("0x3FFF00B4", 2),
                     line("0x3FFF0016", 1)};
    };
    const std::vector<SerialRow> rows = {
        {"no key", std::nullopt, {}},
        {"key without values", std::map<std::string, std::string>{}, set(9600, 8, 10, 0, 0)},
        {"baud label with its blanks", std::map<std::string, std::string>{{"Baud", "  9600"}},
         set(9600, 8, 10, 0, 0)},
        {"baud without the blanks is no label", std::map<std::string, std::string>{{"Baud", "9600"}},
         set(0, 8, 10, 0, 0)},
        {"every field",
         std::map<std::string, std::string>{{"Baud", "115200"},
                                            {"Data Bits", "7"},
                                            {"Stop Bits", "1.5"},
                                            {"Parity", "Space"},
                                            {"Flow Control", "Dtr/Dsr"}},
         set(115200, 7, 15, 4, 4)},
        {"unknown labels give 0",
         std::map<std::string, std::string>{{"Parity", "even"}, {"Stop Bits", "3"}, {"Flow Control", "RTS/CTS"}},
         set(9600, 8, 0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SerialPortSettings("ASRL1").Delete();
        if (row.stored)
            StoreSerialSettings(*row.stored);
        SimBench::ClearJournal();
        session_->SetSelectedIndex(2);
        session_->Open();
        ASSERT_TRUE(session_->IsOpen());
        Lines expected = row.lineAttributes;
        // Then the time-out, the termination character and its enabling, as for any port.
        for (const auto& l : {line("0x3FFF001A", 5000), line("0x3FFF0018", 10), line("0x3FFF0038", 1)})
            expected.push_back(l);
        EXPECT_EQ(expected, Calls({"viSetAttribute"}));
        session_->Close();
    }
}

// ---- Open, Close and the event handlers ------------------------------------

struct OpenCloseRow {
    std::string descriptor;
    int index;
    Lines events; // handler calls of Open after the attributes
    Lines closing;
};

TEST_F(VisaScpiTest, OpenAndCloseInstallAndRemoveTheHandlersInOrder)
{
    const std::string srqOn[] = {"viInstallHandler VI_EVENT_SERVICE_REQ", "viEnableEvent VI_EVENT_SERVICE_REQ mech=2"};
    const std::string trigOn[] = {"viInstallHandler VI_EVENT_TRIG", "viEnableEvent VI_EVENT_TRIG mech=2"};
    const std::string excOn[] = {"viInstallHandler VI_EVENT_EXCEPTION", "viEnableEvent VI_EVENT_EXCEPTION mech=2"};
    const std::vector<OpenCloseRow> rows = {
        {kUsb, 0, {srqOn[0], srqOn[1], excOn[0], excOn[1]},
         {"viDisableEvent VI_EVENT_EXCEPTION mech=2", "viDisableEvent VI_EVENT_SERVICE_REQ mech=2",
          "viUninstallHandler VI_EVENT_SERVICE_REQ", "viDisableEvent VI_ALL_ENABLED_EVENTS mech=65535", "viClose"}},
        {kVxi, 3, {srqOn[0], srqOn[1], trigOn[0], trigOn[1], excOn[0], excOn[1]},
         {"viDisableEvent VI_EVENT_EXCEPTION mech=2", "viDisableEvent VI_EVENT_TRIG mech=2",
          "viUninstallHandler VI_EVENT_TRIG", "viDisableEvent VI_EVENT_SERVICE_REQ mech=2",
          "viUninstallHandler VI_EVENT_SERVICE_REQ", "viDisableEvent VI_ALL_ENABLED_EVENTS mech=65535", "viClose"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.descriptor);
        SimBench::ClearJournal();
        recorder_->log.clear();
        session_->SetSelectedIndex(row.index);
        session_->SetTimeout(20000);
        session_->Open();
        ASSERT_TRUE(session_->IsOpen());
        const ViSession vi = LastOpenedSession();

        char handle[16];
        std::snprintf(handle, sizeof handle, "0x%X", vi);
        // The resource's name as the library gives it, to find the instrument.
        Lines open = {"viOpen \"" + row.descriptor + "\" mode=0 timeout=500 -> " + handle,
                      "viGetAttribute 0xBFFF0002 -> \"" + row.descriptor + "\"",
                      "viSetAttribute 0x3FFF001A 20000", "viSetAttribute 0x3FFF0018 10",
                      "viSetAttribute 0x3FFF0038 0"};
        open.insert(open.end(), row.events.begin(), row.events.end());
        EXPECT_EQ(open, Calls());
        EXPECT_EQ((Lines{"opened"}), recorder_->log);

        // Open again: nothing happens.
        SimBench::ClearJournal();
        session_->Open();
        EXPECT_TRUE(Calls().empty());

        session_->Close();
        recorder_->log.clear();
        SimBench::ClearJournal();
        session_->Open();
        SimBench::ClearJournal();
        session_->Close();
        EXPECT_EQ(row.closing, Calls());
        EXPECT_FALSE(session_->IsOpen());
        EXPECT_EQ((Lines{"opened", "closing"}), recorder_->log);

        // Close on a closed session announces itself and calls nothing.
        SimBench::ClearJournal();
        session_->Close();
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ((Lines{"opened", "closing", "closing"}), recorder_->log);
    }
}

TEST_F(VisaScpiTest, EnableEventsIsTrueOnlyForVxi)
{
    for (int index : {0, 1, 2, 3}) {
        SCOPED_TRACE(index);
        OpenAt(index);
        // Trigger handlers exist for VXI only; the other two everywhere.
        EXPECT_TRUE(session_->DisableEvents());
        EXPECT_EQ(index == 3, session_->EnableEvents());
        session_->Close();
    }
}

TEST_F(VisaScpiTest, DestructionClosesTheSessionThenTheResourceManager)
{
    OpenAt(0);
    const ViSession vi = opened_;
    session_.reset();
    recorder_->Forget();
    const auto journal = SimBench::Journal();
    ASSERT_GE(journal.size(), 2u);
    // The instrument session goes first, while the resource manager still exists.
    EXPECT_EQ("viClose", journal[journal.size() - 2].function);
    EXPECT_EQ(vi, journal[journal.size() - 2].object);
    EXPECT_EQ(VI_SUCCESS, journal[journal.size() - 2].status);
    EXPECT_EQ("viClose", journal.back().function);
    EXPECT_NE(vi, journal.back().object);
    EXPECT_EQ(VI_SUCCESS, journal.back().status);
    EXPECT_EQ(0u, SimBench::OpenObjectCount());
    EXPECT_EQ((Lines{"closing"}), recorder_->log);
}

TEST_F(VisaScpiTest, SelectedIndexOutsideTheListOpensNothing)
{
    const ResourceRecord none;
    for (int index : {-1, 5, 1000}) {
        SCOPED_TRACE(index);
        session_->SetSelectedIndex(index);
        EXPECT_EQ(none.ToString(), session_->SelectedResource().ToString());
        EXPECT_EQ("", session_->SelectedResource().resourceName);
        SimBench::ClearJournal();
        session_->Open();
        EXPECT_FALSE(session_->IsOpen());
        EXPECT_TRUE(Statuses("viOpen").empty());
    }
    session_->SetResources({});
    session_->SetSelectedIndex(0);
    EXPECT_EQ("", session_->SelectedResource().resourceName);
    session_->Open();
    EXPECT_FALSE(session_->IsOpen());
    // A record without a resource name is not opened either.
    session_->SetResources({ResourceRecord()});
    session_->Open();
    EXPECT_FALSE(session_->IsOpen());
    EXPECT_TRUE(Statuses("viOpen").empty());
    EXPECT_TRUE(recorder_->log.empty());

    session_->SetResources({Record(kGpib, VI_INTF_GPIB)});
    EXPECT_EQ(kGpib, session_->SelectedResource().resourceName);
    ASSERT_EQ(1u, session_->Resources().size());
    session_->Open();
    EXPECT_TRUE(session_->IsOpen());
}

TEST_F(VisaScpiTest, OpenFailureLeavesTheSessionClosedSilently)
{
    ASSERT_TRUE(SimBench::SetOpenBehaviour(kUsb, VI_ERROR_RSRC_BUSY));
    session_->Open();
    EXPECT_FALSE(session_->IsOpen());
    EXPECT_TRUE(recorder_->log.empty());
    ASSERT_TRUE(SimBench::SetOpenBehaviour(kUsb, 0, 2000)); // slower than the 500 ms open time-out
    session_->Open();
    EXPECT_FALSE(session_->IsOpen());
    EXPECT_TRUE(recorder_->log.empty());
}

// ---- Settings and common operations ----------------------------------------

TEST_F(VisaScpiTest, TimeoutIsStoredWhileClosedAndAppliedWhileOpen)
{
    SimBench::ClearJournal();
    session_->SetTimeout(1234);
    EXPECT_TRUE(Calls({"viSetAttribute"}).empty());
    EXPECT_EQ(1234, session_->Timeout());
    session_->Open();
    EXPECT_EQ("viSetAttribute 0x3FFF001A 1234", Calls({"viSetAttribute"}).at(0));
    SimBench::ClearJournal();
    session_->SetTimeout(20000);
    EXPECT_EQ((Lines{"viSetAttribute 0x3FFF001A 20000"}), Calls({"viSetAttribute"}));
}

struct RemoteRow {
    int index;
    bool remote;
    Lines calls;    // viGpibControlREN calls
    Lines received; // SCPI text the instrument got
};

TEST_F(VisaScpiTest, RemoteGoesThroughGpibLinesOrScpiText)
{
    const std::vector<RemoteRow> rows = {
        {1, true, {"viGpibControlREN 5"}, {}},
        {1, false, {"viGpibControlREN 6"}, {}},
        {0, false, {}, {"SYST:LOC"}},
        {0, true, {}, {"SYST:REM"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + (row.remote ? " remote" : " local"));
        Restart();
        OpenAt(row.index);
        session_->SetRemote(row.remote);
        EXPECT_EQ(row.remote, session_->IsRemote());
        EXPECT_EQ(row.calls, Calls({"viGpibControlREN"}));
        EXPECT_EQ(row.received, SimBench::ReceivedLines(row.index == 1 ? kGpib : kUsb));
        session_->Close();
    }
}

TEST_F(VisaScpiTest, TriggerProtocolFollowsTheInterface)
{
    for (int index : {4, 0, 1, 3}) {
        SCOPED_TRACE(index);
        OpenAt(index);
        session_->AssertTrigger();
        EXPECT_EQ((Lines{index == 4 ? "viAssertTrigger 6" : "viAssertTrigger 0"}), Calls({"viAssertTrigger"}));
        session_->Close();
    }
}

TEST_F(VisaScpiTest, ClearStatusByteAndAttributes)
{
    OpenAt(0);
    session_->Clear();
    EXPECT_EQ((Lines{"viClear", "viWrite \"*CLS\\n\" -> 5"}), Calls({"viClear", "viWrite"}));
    EXPECT_EQ((Lines{"*CLS"}), SimBench::ReceivedLines(kUsb));

    // An answer waiting in the output queue sets MAV (bit 4).
    session_->Write("*IDN?");
    EXPECT_EQ(0x10, session_->ReadStatusByte() & 0x10);
    EXPECT_FALSE(session_->IsRequestingService());

    EXPECT_EQ("X1", session_->AttributeText(VI_ATTR_MODEL_NAME));
    EXPECT_EQ("", session_->AttributeText(VI_ATTR_USB_SERIAL_NUM + 0x1000)); // no such attribute
    EXPECT_EQ(static_cast<std::uint32_t>(VI_INTF_USB), session_->AttributeValue(VI_ATTR_INTF_TYPE));

    EXPECT_TRUE(session_->SetSendEnd(false));
    EXPECT_FALSE(session_->SendEnd());
    EXPECT_TRUE(session_->SetSendEnd(true));
    EXPECT_TRUE(session_->SendEnd());
    EXPECT_FALSE(session_->TermCharEnabled());
    EXPECT_EQ(VI_SUCCESS, session_->SetTermCharEnabled(true));
    EXPECT_TRUE(session_->TermCharEnabled());
}

// ---- Asynchronous VISA events ----------------------------------------------

TEST_F(VisaScpiTest, ServiceRequestArrivesOnTheGuiThreadWithTheStatusByte)
{
    OpenAt(1);
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kGpib));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !recorder_->serviceRequests.empty(); }));
    ASSERT_EQ(1u, recorder_->serviceRequests.size());
    EXPECT_EQ(0x40, recorder_->serviceRequests[0] & 0x40);
    EXPECT_FALSE(recorder_->offGuiThread);
    // The status byte was read by the library's handler thread.
    const auto polls = SimBench::Journal("viReadSTB");
    ASSERT_EQ(1u, polls.size());
    EXPECT_NE(KernelThreadId(), polls[0].thread);
}

TEST_F(VisaScpiTest, RequestServiceIsBitSixOfTheStatusByte)
{
    OpenAt(1);
    EXPECT_TRUE(session_->DisableServiceRequestEvent());
    EXPECT_FALSE(session_->IsRequestingService());
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kGpib));
    EXPECT_TRUE(session_->IsRequestingService());
    // The serial poll took the request.
    EXPECT_FALSE(session_->IsRequestingService());
}

TEST_F(VisaScpiTest, TriggerArrivesOnTheGuiThreadWithItsId)
{
    OpenAt(3);
    ASSERT_TRUE(SimBench::RaiseTrigger(kVxi, 3));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !recorder_->triggers.empty(); }));
    EXPECT_EQ((std::vector<int>{3}), recorder_->triggers);
    EXPECT_FALSE(recorder_->offGuiThread);
}

TEST_F(VisaScpiTest, ExceptionTextNamesSessionResourceErrorAndOperation)
{
    ASSERT_TRUE(SimBench::SetAnswer(kUsb, "MUTE?", Answer::Silence()));
    OpenAt(0);
    const ViSession vi = opened_;
    EXPECT_EQ("", session_->Query("MUTE?"));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !recorder_->exceptions.empty(); }));
    EXPECT_EQ((Lines{"Session 0x" + Hex(vi) + " to resource " + kUsb + " caused error 0xbfff0015 in operation 0xviRead"}),
              recorder_->exceptions);
    EXPECT_FALSE(recorder_->offGuiThread);
}

// ---- Another thread's requests ---------------------------------------------

TEST_F(VisaScpiTest, CloseAndReopenWhileAnotherThreadQueries)
{
    OpenAt(0);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::thread asker([&] {
        while (!stop) {
            const std::string answer = session_->Query("*IDN?");
            // Empty when the session was closed before the query began.
            if (answer == "ACME,X1,SN1,1.0")
                ++answered;
            else if (!answer.empty())
                ++wrong;
        }
    });
    TestSupport::JoinGuard joinAsker(asker, [&] { stop = true; });
    for (int round = 0; round < 40; ++round) {
        const int before = answered;
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return answered > before; })) << round;
        session_->Close();
        session_->Open();
        ASSERT_TRUE(session_->IsOpen()) << round;
    }
    stop = true;
    asker.join();
    EXPECT_EQ(0, wrong.load());
    // Nothing went to a handle that was closed, or not yet set up.
    for (const char* function : {"viWrite", "viFlush", "viRead"})
        for (ViStatus status : Statuses(function))
            EXPECT_GE(status, VI_SUCCESS) << function;
}

TEST_F(VisaScpiTest, CloseAndOpenOnTwoThreadsLeaveTheSessionWhole)
{
    // Close disables the events outside the instrument mutex, Open enables
    // them under it: both threads go through the enabled flags.
    constexpr int kCycles = 200;
    OpenAt(0);
    std::atomic<int> cycles[2] = {{0}, {0}};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    TestSupport::JoinGuard joinThreads(threads, [&] { stop = true; });
    for (std::atomic<int>& count : cycles)
        threads.emplace_back([&] {
            for (; count < kCycles && !stop; ++count) {
                session_->Close();
                session_->Open();
            }
        });
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return cycles[0] == kCycles && cycles[1] == kCycles; }));
    for (std::thread& thread : threads)
        thread.join();

    // Whatever the order was, the session opens with its service request
    // delivered, and closing it leaves no instrument session behind.
    session_->Open();
    ASSERT_TRUE(session_->IsOpen());
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kUsb));
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return !recorder_->serviceRequests.empty(); }));
    session_->Close();
    EXPECT_FALSE(session_->IsOpen());
    EXPECT_EQ(1u, SimBench::OpenObjectCount()); // the resource manager
}

// ---- Waiting for a read ----------------------------------------------------

TEST_F(VisaScpiTest, PendingReadRaisesIoWaitAndRefusesNestedCalls)
{
    session_->SetTimeout(1000000); // 1 s at the test's time scale
    ASSERT_TRUE(SimBench::SetAnswer(kUsb, "SLOW?", Answer::Text("late").Delayed(100000)));
    OpenAt(0);

    Lines nested;
    bool stillOpen = true;
    recorder_->duringRead = [&] {
        if (!nested.empty())
            return;
        VisaScpi& s = *session_;
        s.Write("*RST");
        s.WriteRaw("*CLS\n");
        nested.push_back(s.Query("*IDN?"));
        nested.push_back(s.Read());
        nested.push_back(s.ReadRaw());
        s.Close();
        s.SetOpen(false);
        s.Open();
        stillOpen = s.IsOpen();
    };
    EXPECT_EQ("late", session_->Query("SLOW?"));
    EXPECT_GT(recorder_->ioWaits.load(), 0);
    EXPECT_EQ((Lines{"", "", ""}), nested);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(session_->IsOpen());
    EXPECT_EQ((Lines{"SLOW?"}), SimBench::ReceivedLines(kUsb));
    EXPECT_EQ((Lines{"> SLOW?\n", "< late\n"}), recorder_->log);
    EXPECT_EQ("SLOW?", session_->LastCommand());

    // After the read the session works as before.
    recorder_->duringRead = nullptr;
    EXPECT_EQ("ACME,X1,SN1,1.0", session_->Query("*IDN?"));
}

// A Write abandoned while its command goes out leaves the Read after it
// aborted at once; the answer is read on the I/O thread, for nobody, and
// once: a second Read of that thread starts no read of its own.
TEST_F(VisaScpiTest, AWriteAbandonedAsItGoesOutHasItsAnswerReadOnceForNobody)
{
    session_->SetTimeout(600000);
    OpenAt(1);
    Visa::HeldLine held(kGpib, "SLOW?", Answer::Text("late").Delayed(20000));
    std::thread abandoner([&] {
        EXPECT_TRUE(held.WaitUntilHeld(1, TestSupport::kWaitBound));
        session_->AbandonRead();
        held.Release();
    });
    TestSupport::JoinGuard joinAbandoner(abandoner, [&] { held.Release(); });
    session_->Write("SLOW?");
    abandoner.join();
    EXPECT_EQ("", session_->Read());
    EXPECT_EQ(VI_ERROR_ABORT, session_->LastReadStatus());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return session_->Waits().keptForAbandonedReads == 0; }));

    EXPECT_EQ("", session_->Read());
    EXPECT_EQ(VI_ERROR_ABORT, session_->LastReadStatus());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return session_->Waits().keptForAbandonedReads == 0; }));
    EXPECT_EQ((std::vector<ViStatus>{VI_SUCCESS}), Statuses("viRead")) << "one read took the answer";
    EXPECT_EQ((Lines{"> SLOW?\n"}), recorder_->log);
    EXPECT_EQ("ACME,G5,SN5,1.0", session_->Query("*IDN?"));
}

TEST_F(VisaScpiTest, AnAbandonedReadEndsAtOnceUnansweredAndClosingEndsItsVisaRead)
{
    // Nobody answers "MEAS?": only a read that was not ended waits out this
    // minute at the test's time scale.
    session_->SetTimeout(60000000);
    OpenAt(0);
    recorder_->duringRead = [&] {
        if (SimBench::PendingReadCount() == 1)
            session_->AbandonRead();
    };
    EXPECT_EQ("", session_->Query("MEAS?"));
    EXPECT_EQ(VI_ERROR_ABORT, session_->LastReadStatus());
    EXPECT_FALSE(session_->LastAnswerWhole());
    // Neither an answer nor a time-out.
    EXPECT_EQ((Lines{"> MEAS?\n"}), recorder_->log);

    // The VISA read runs on: a read meanwhile ends the same way at once.
    recorder_->duringRead = nullptr;
    EXPECT_EQ(1u, SimBench::PendingReadCount());
    EXPECT_EQ("", session_->Query("MEAS?"));
    EXPECT_EQ(VI_ERROR_ABORT, session_->LastReadStatus());
    EXPECT_EQ((std::vector<ViStatus>{}), Statuses("viRead"));

    session_->Close();
    ASSERT_TRUE(TestSupport::WaitUntil([] { return SimBench::PendingReadCount() == 0; }));
    OpenAt(0);
    EXPECT_EQ("ACME,X1,SN1,1.0", session_->Query("*IDN?"));
    EXPECT_TRUE(session_->LastAnswerWhole());
}

TEST_F(VisaScpiTest, ReadWaitsWithoutBlockingOtherThreadsOfTheSession)
{
    // A status-byte poll from another thread while a read is pending: VISA
    // serialises it with the session, the session adds no lock of its own.
    session_->SetTimeout(1000000);
    ASSERT_TRUE(SimBench::SetAnswer(kUsb, "SLOW?", Answer::Text("late").Delayed(100000)));
    OpenAt(0);
    int polled = -1;
    bool started = false;
    std::thread poller;
    recorder_->duringRead = [&] {
        if (started)
            return;
        started = true;
        poller = std::thread([&] { polled = session_->ReadStatusByte(); });
        poller.join();
    };
    EXPECT_EQ("late", session_->Query("SLOW?"));
    EXPECT_TRUE(started);
    EXPECT_GE(polled, 0);
}

} // namespace
