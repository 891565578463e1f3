#include "instrument/scpi/ScpiBase.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Tolvex {

namespace {

// The connections whose ReadRaw is running on this thread, with what each
// read asked for. Kept per thread so that only a callback nested inside the
// read is refused, never another thread that uses the same connection.
struct ReadInProgress {
    const ScpiBase* connection;
    bool raw;
};
thread_local std::vector<ReadInProgress> readsInProgress;

// The innermost read of the connection on this thread, if any.
const ReadInProgress* FindRead(const ScpiBase* connection)
{
    auto it = std::find_if(readsInProgress.rbegin(), readsInProgress.rend(),
                           [connection](const ReadInProgress& r) { return r.connection == connection; });
    return it != readsInProgress.rend() ? &*it : nullptr;
}

class PendingRead {
public:
    PendingRead(const ScpiBase* connection, bool raw) : connection_(connection)
    {
        readsInProgress.push_back({connection_, raw});
    }
    ~PendingRead()
    {
        auto it = std::find_if(readsInProgress.rbegin(), readsInProgress.rend(),
                               [this](const ReadInProgress& r) { return r.connection == connection_; });
        if (it != readsInProgress.rend())
            readsInProgress.erase(std::next(it).base());
    }
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

private:
    const ScpiBase* connection_;
};

} // namespace

ScpiBase::ScpiBase()
{
    SetGlobalTraceLevel(5);
}

ScpiBase::~ScpiBase() = default;

bool ScpiBase::IsInsideOwnRead() const
{
    return FindRead(this) != nullptr;
}

bool ScpiBase::IsTextRead() const
{
    const ReadInProgress* read = FindRead(this);
    return read != nullptr && !read->raw;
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
    return StringToInt(Ask("*TST?"), 0) == 1;
}

void ScpiBase::Beep()
{
    Write("SYST:BEEP");
}

double ScpiBase::ReadValue()
{
    return StringToDouble(Ask("READ?"), 0.0);
}

double ScpiBase::FetchValue(const std::string& function)
{
    return StringToDouble(Ask(function.empty() ? "FETCH?" : "FETCH:" + function + "?"), 0.0);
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
    return Ask("*OPC?").find('1') != std::string::npos;
}

void ScpiBase::Write(const std::string& command)
{
    if (Refused())
        return;
    MutexLock lock(mutex_);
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
    if (Refused())
        return std::string();
    PendingRead pending(this, raw);
    std::string answer = ReadRaw();
    return raw ? answer : Trim(answer);
}

std::string ScpiBase::Query(const std::string& command, bool raw)
{
    if (Refused())
        return std::string();
    MutexLock lock(mutex_);
    Write(command);
    return Read(raw);
}

std::string ScpiBase::Ask(const std::string& command)
{
    if (Refused())
        return std::string();
    MutexLock lock(mutex_);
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

std::int32_t ScpiBase::TriggerSource() const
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

} // namespace Tolvex
