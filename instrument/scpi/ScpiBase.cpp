#include "instrument/scpi/ScpiBase.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Tolvex {

namespace {

// The reads in progress on this thread, innermost last.
struct ReadInProgress {
    const ScpiBase* connection;
    int kind;
};
thread_local std::vector<ReadInProgress> readsInProgress;

// The innermost read of the connection on this thread that the predicate
// accepts; nullptr when there is none.
template <class Accept>
const ReadInProgress* FindRead(const ScpiBase* connection, Accept accept)
{
    auto it = std::find_if(readsInProgress.rbegin(), readsInProgress.rend(),
                           [&](const ReadInProgress& r) { return r.connection == connection && accept(r.kind); });
    return it != readsInProgress.rend() ? &*it : nullptr;
}

// The last answer this thread read, by connection serial: whole or not; when
// not, whether not a byte of it came, or whether the call gave its wait for
// the instrument up and read nothing.
struct LastAnswer {
    std::uint64_t connection = 0;
    bool whole = false;
    bool silent = false;
    bool givenUp = false;
};
thread_local LastAnswer lastAnswer;

// The connections, by serial, whose last command on this thread was not
// written (its wait for the instrument given up, or refused by the
// transport), or whose call was abandoned as it was written: the read that
// would answer it waits for nothing.
enum class CommandMark { GivenUp, Abandoned };
struct MarkedCommand {
    std::uint64_t connection;
    CommandMark mark;
};
thread_local std::vector<MarkedCommand> markedCommands;

bool HasMark(std::uint64_t connection, CommandMark mark)
{
    return std::any_of(markedCommands.begin(), markedCommands.end(),
                       [&](const MarkedCommand& c) { return c.connection == connection && c.mark == mark; });
}

void SetMark(std::uint64_t connection, CommandMark mark)
{
    for (MarkedCommand& c : markedCommands)
        if (c.connection == connection) {
            c.mark = mark;
            return;
        }
    markedCommands.push_back({connection, mark});
}

// The calls under way on this thread, by connection serial: how deep the
// nesting is, and the connection's count of abandons when the outermost
// call began.
struct CallUnderWay {
    std::uint64_t connection;
    int depth;
    std::uint64_t abandonsBefore;
};
thread_local std::vector<CallUnderWay> callsUnderWay;

CallUnderWay* FindCall(std::uint64_t connection)
{
    auto it = std::find_if(callsUnderWay.begin(), callsUnderWay.end(),
                           [&](const CallUnderWay& c) { return c.connection == connection; });
    return it != callsUnderWay.end() ? &*it : nullptr;
}

std::atomic<std::uint64_t> nextConnectionSerial{1};

} // namespace

ScpiBase::ReadScope::ReadScope(const ScpiBase* connection, ReadKind kind) : connection_(connection), kind_(kind)
{
    readsInProgress.push_back({connection_, static_cast<int>(kind_)});
}

ScpiBase::ReadScope::~ReadScope()
{
    auto it = std::find_if(readsInProgress.rbegin(), readsInProgress.rend(), [this](const ReadInProgress& r) {
        return r.connection == connection_ && r.kind == static_cast<int>(kind_);
    });
    if (it != readsInProgress.rend())
        readsInProgress.erase(std::next(it).base());
}

ScpiBase::ScpiBase() : serial_(nextConnectionSerial.fetch_add(1))
{
    SetGlobalTraceLevel(5);
}

ScpiBase::~ScpiBase() = default;

bool ScpiBase::IsInsideOwnRead() const
{
    return FindRead(this, [](int) { return true; }) != nullptr;
}

bool ScpiBase::IsInsideOwnTransportRead() const
{
    return FindRead(this, [](int kind) { return kind == static_cast<int>(ReadKind::Transport); }) != nullptr;
}

bool ScpiBase::IsTextRead() const
{
    // The Read the transport's read serves, not the transport's read itself.
    const ReadInProgress* read =
        FindRead(this, [](int kind) { return kind != static_cast<int>(ReadKind::Transport); });
    return read != nullptr && read->kind == static_cast<int>(ReadKind::Text);
}

void ScpiBase::Preset()
{
    Write(":STAT:PRES");
}

void ScpiBase::Reset()
{
    Write("*RST");
}

void ScpiBase::Initialize() {}

void ScpiBase::Clear()
{
    Write("*CLS");
}

void ScpiBase::DisplayText(const std::string& text)
{
    Write("DISP:TEXT \"" + text + "\"");
}

bool ScpiBase::SelfTest()
{
    return StringToInt(QueryValue("*TST?"), 0) == 1;
}

void ScpiBase::Beep()
{
    Write("SYST:BEEP");
}

double ScpiBase::ReadValue()
{
    return StringToDouble(QueryValue("READ?"), 0.0);
}

double ScpiBase::FetchValue(const std::string& function)
{
    return StringToDouble(QueryValue(function.empty() ? "FETCH?" : "FETCH:" + function + "?"), 0.0);
}

void ScpiBase::AssertTrigger()
{
    Write("*TRG");
}

void ScpiBase::Initiate()
{
    Write("INIT");
}

std::string ScpiBase::Identify()
{
    return Ask("*IDN?");
}

int ScpiBase::ReadStatusByte()
{
    return IsOpen() ? static_cast<int>(StatusByteRegister.Read()) : 0;
}

int ScpiBase::ReadEventStatus()
{
    return IsOpen() ? static_cast<int>(EventStatusRegister.Read()) : 0;
}

int ScpiBase::ReadQuestionableEvent()
{
    return IsOpen() ? static_cast<int>(QuestionableEventRegister.Read()) : 0;
}

std::string ScpiBase::SystemError()
{
    return Ask("SYST:ERR?");
}

void ScpiBase::RequestOperationComplete()
{
    Write("*OPC");
}

bool ScpiBase::IsOperationComplete()
{
    return QueryValue("*OPC?").find('1') != std::string::npos;
}

void ScpiBase::Write(const std::string& command)
{
    if (Refused())
        return;
    CallScope call(this);
    ForgetCommandMarks();
    SharedInstrumentMutex::Hold lock(mutex_);
    if (!lock) {
        MarkCommandGivenUp();
        return;
    }
    // Closed by another thread while this one waited for the lock.
    if (!IsOpen())
        return;
    lastCommand_ = command;
    WriteRaw(command + "\n");
    AfterWrite();
}

std::string ScpiBase::LastCommand() const
{
    MutexLock lock(mutex_);
    return lastCommand_;
}

std::string ScpiBase::Read(bool raw)
{
    lastAnswer = {serial_, false, false, false};
    if (Refused())
        return std::string();
    CallScope call(this);
    // Held for the read, so that it never runs beside another thread's read
    // of this connection, nor takes the answer of another thread's query.
    SharedInstrumentMutex::Hold lock(mutex_);
    if (!lock) {
        lastAnswer.givenUp = true;
        return std::string();
    }
    if (!IsOpen())
        return std::string();
    std::string answer;
    {
        ReadScope scope(this, raw ? ReadKind::Raw : ReadKind::Text);
        answer = ReadRaw();
    }
    // After the read: a callback it made may have read another connection.
    const bool whole = LastReadWhole();
    lastAnswer = {serial_, whole, !whole && answer.empty() && !LastReadAbandoned(), false};
    if (raw)
        return answer; // moved, not copied: binary answers run to megabytes
    return Trim(answer);
}

bool ScpiBase::LastAnswerWhole() const
{
    return lastAnswer.connection == serial_ && lastAnswer.whole;
}

bool ScpiBase::LastAnswerSilent() const
{
    return lastAnswer.connection == serial_ && lastAnswer.silent;
}

bool ScpiBase::LastCallGivenUp() const
{
    return lastAnswer.connection == serial_ && lastAnswer.givenUp;
}

void ScpiBase::MarkCommandGivenUp()
{
    SetMark(serial_, CommandMark::GivenUp);
}

bool ScpiBase::CommandGivenUp() const
{
    return HasMark(serial_, CommandMark::GivenUp);
}

void ScpiBase::MarkCommandAbandoned()
{
    SetMark(serial_, CommandMark::Abandoned);
}

bool ScpiBase::CommandAbandoned() const
{
    return HasMark(serial_, CommandMark::Abandoned);
}

void ScpiBase::ForgetCommandMarks()
{
    markedCommands.erase(std::remove_if(markedCommands.begin(), markedCommands.end(),
                                        [this](const MarkedCommand& c) { return c.connection == serial_; }),
                         markedCommands.end());
}

ScpiBase::CallScope::CallScope(const ScpiBase* connection) : connection_(connection->serial_)
{
    if (CallUnderWay* call = FindCall(connection_))
        ++call->depth;
    else
        callsUnderWay.push_back({connection_, 1, connection->abandons_.load()});
}

ScpiBase::CallScope::~CallScope()
{
    CallUnderWay* call = FindCall(connection_);
    if (call != nullptr && --call->depth == 0)
        callsUnderWay.erase(callsUnderWay.begin() + (call - callsUnderWay.data()));
}

void ScpiBase::AbandonCallsUnderWay()
{
    ++abandons_;
}

bool ScpiBase::CallAbandoned() const
{
    const CallUnderWay* call = FindCall(serial_);
    return call != nullptr && call->abandonsBefore != abandons_.load();
}

std::string ScpiBase::Query(const std::string& command, bool raw)
{
    if (Refused())
        return std::string();
    CallScope call(this);
    ForgetCommandMarks();
    SharedInstrumentMutex::Hold lock(mutex_);
    if (!lock) {
        MarkCommandGivenUp();
        lastAnswer = {serial_, false, false, true};
        return std::string();
    }
    Write(command);
    return Read(raw);
}

std::string ScpiBase::Ask(const std::string& command)
{
    if (Refused())
        return std::string();
    CallScope call(this);
    ForgetCommandMarks();
    SharedInstrumentMutex::Hold lock(mutex_);
    if (!lock) {
        MarkCommandGivenUp();
        lastAnswer = {serial_, false, false, true};
        return std::string();
    }
    Write(command);
    return Read(false);
}

void ScpiBase::SetTriggerSource(std::int32_t source)
{
    triggerSource_ = source;
    switch (source) {
    case TriggerImmediate:
        Write("TRIG:SOUR IMM");
        break;
    case TriggerExternal:
        Write("TRIG:SOUR EXT");
        break;
    case TriggerBus:
        Write("TRIG:SOUR BUS");
        break;
    default:
        break;
    }
}

std::int32_t ScpiBase::TriggerSource()
{
    return triggerSource_;
}

void ScpiBase::SetSelectedIndex(std::int32_t index)
{
    selectedIndex_ = index;
}

std::int32_t ScpiBase::SelectedIndex() const
{
    return selectedIndex_;
}

void ScpiBase::SetOpen(bool open)
{
    if (IsInsideOwnRead())
        return;
    if (open)
        Open();
    else
        Close();
}

bool ScpiBase::IsOpen() const
{
    return open_;
}

void ScpiBase::SetRemote(bool remote)
{
    remote_ = remote;
    Write(remote ? "SYST:REM" : "SYST:LOC");
}

bool ScpiBase::IsRemote() const
{
    return remote_;
}

void ScpiBase::SetTimeout(std::int32_t milliseconds)
{
    timeout_ = milliseconds;
}

std::int32_t ScpiBase::Timeout() const
{
    return timeout_;
}

void ScpiBase::Configure() {}

void ScpiBase::AfterWrite() {}

std::string ScpiBase::QueryValue(const std::string& command)
{
    // A refused Query leaves this thread's record as it was.
    lastAnswer = {serial_, false, false, false};
    const std::string answer = Query(command);
    if (LastAnswerWhole())
        return answer;
    if (!Refused()) {
        constexpr std::size_t kShown = 32;
        GetTrace().Write("ScpiBase: no whole answer to \"" + command + "\"" +
                         (answer.empty() ? std::string() : " (read \"" + answer.substr(0, kShown) + "\")") +
                         ", taken as no answer");
    }
    return std::string();
}

} // namespace Tolvex
