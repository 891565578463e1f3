#include "instrument/session/VisaScpi.h"

#include "foundation/text/StringUtils.h"
#include "foundation/threads/SingletonService.h"
#include "instrument/discovery/VisaScanThread.h"
#include "instrument/scpi/ScpiBlock.h"
#include "instrument/session/SerialPortSettings.h"
#include "instrument/session/VisaIoThread.h"
#include "platform/os/Os.h"

#include <algorithm>
#include <cstdio>

namespace Tolvex {

namespace {

std::string LowerHex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Whether a serial answer whose last piece ended at a line feed is whole. A
// serial line has no END, so a line feed is all that can end an answer: it
// ends a text answer. A block whose header announces its length goes on
// until its data are in; the line feed that closes it comes after them. A
// block without a length, and bytes read for binary data, go on until the
// instrument stops sending (the read times out). Only the header is looked
// at, so a long block costs nothing per piece.
bool SerialAnswerEnds(const std::string& answer, bool text)
{
    const ScpiBlock::Extent block = ScpiBlock::ReadExtent(answer.data(), answer.size());
    if (!block.known)
        return text;
    if (!block.headerComplete || !block.counted)
        return false;
    return answer.size() - block.headerSize > block.length;
}

// Room for an answer that has filled the read buffer: a block that announces
// its length is taken in one allocation instead of growing piece by piece
// (each growth copies all that came before). A length beyond the limit
// is not trusted that far: a bad header must not cost memory the answer
// never brings.
void ReserveForAnswer(std::string& answer)
{
    constexpr std::uint64_t kLimit = 64u * 1024u * 1024u;
    const ScpiBlock::Extent block = ScpiBlock::ReadExtent(answer.data(), answer.size());
    if (block.known && block.headerComplete && block.counted)
        // The header, the data and a terminator of up to two bytes.
        answer.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(block.headerSize + block.length + 2, kLimit)));
}

// An answer is kept as long as its reader likes: room a block header
// reserved for data that never came (a garbled header reserves up to the
// limit) is given back. Growth's own slack (at most the size again) and
// the terminator a true block leaves unused are kept: giving those back
// would copy the answer for little.
void GiveBackUnusedRoom(std::string& answer)
{
    const std::size_t unused = answer.capacity() - answer.size();
    if (unused > answer.size() && unused > VisaScpi::kReadBufferSize)
        answer.shrink_to_fit();
}

bool IsSerialInterface(ViSession session)
{
    ViUInt16 type = 0;
    return viGetAttribute(session, VI_ATTR_INTF_TYPE, &type) >= VI_SUCCESS && type == VI_INTF_ASRL;
}

// Write failures after which the instrument has not taken the command, so
// that no answer to it can come.
bool CommandNotTaken(ViStatus status)
{
    return status == VI_ERROR_NLISTENERS || status == VI_ERROR_TMO || status == VI_ERROR_IO;
}

} // namespace

VisaScpi::VisaScpi() : readBuffer_(kReadBufferSize, 0)
{
    // Each thunked event member made its own thunker on this (the GUI) thread.
    ioThread_ = std::make_unique<VisaIoThread>(
        [this] {
            if (!destroying_)
                IoWaitEvent.Raise(Sylvarn::NotifyEvent());
        },
        [this](ViSession session, bool text, std::string& answer) { return ReadAnswer(session, text, answer); },
        [this] { return SharedMutex().KeepForAbandonedRead(); });
    scanThread_ = std::make_unique<VisaScanThread>([this](const std::string& expression) { Scan(expression); });
    SetInstrumentWaiting([this] { return InstrumentWaitStep(); });
    ViSession manager = VI_NULL;
    if (viOpenDefaultRM(&manager) >= VI_SUCCESS)
        resourceManager_ = manager;
}

VisaScpi::~VisaScpi()
{
    BeginDestruction();
    // A running discovery pass uses the sessions, the list and the events:
    // it ends before anything else goes.
    scanThread_.reset();
    VisaScpi::Close();
    if (resourceManager_ != VI_NULL) {
        viClose(resourceManager_);
        resourceManager_ = VI_NULL;
    }
    ioThread_.reset();
}

SharedInstrumentMutex::WaitStep VisaScpi::InstrumentWaitStep()
{
    // The owner of a scan ends its waits by stopping it: the probe gives that
    // instrument up.
    if (VisaScanThread::ServingHere()) {
        const auto goOn = [this] {
            if (!VisaScanThread::StopRequestedHere())
                return true;
            probeGaveUp_ = true;
            return false;
        };
        return {goOn, goOn};
    }
    // Inside a destructor nothing is called out, and nothing abandons: the
    // wait is a plain one.
    if (destroying_)
        return {};
    // An abandon ends the wait, also one that comes as the instrument comes
    // free; so does a command of this thread given up before, which its
    // calls go on with (the read of its answer).
    const auto wanted = [this] { return !CallAbandoned() && !CommandGivenUp(); };
    // The GUI thread stays live as during a pending read: the application
    // processes its events, and calls nested in them on this session are
    // refused. Another thread waits plainly, until the instrument comes or
    // an abandon wakes it.
    if (Platform::CurrentThreadId() != Sylvarn::MainThreadId())
        return {nullptr, wanted};
    const auto run = [this, wanted] {
        {
            ReadScope waiting(this, ReadKind::Transport);
            IoWaitEvent.Raise(Sylvarn::NotifyEvent());
        }
        return wanted();
    };
    return {run, wanted};
}

void VisaScpi::BeginDestruction()
{
    destroying_ = true;
    SharedMutex().PassAbandonedReads();
}

// ---- Transport -------------------------------------------------------------

void VisaScpi::Open()
{
    if (IsOpen() || IsInsideOwnRead())
        return;
    ResourceRecord record;
    if (!CopySelected(record) || record.resourceName.empty())
        return;
    {
        // Another thread's request waits until the session is set up; it
        // sees the open flag only with the session in place.
        MutexLock lock(InstrumentMutex());
        if (IsOpen())
            return;
        ViSession session = VI_NULL;
        if (viOpen(resourceManager_, record.resourceName.c_str(), VI_NULL, kOpenTimeoutMs, &session) < VI_SUCCESS)
            return;
        session_ = session;
        // Before anything goes to the instrument: from here on no other
        // session of it comes between two steps of this one, nor this
        // one between theirs. The wait for it may end in an exception out
        // of the wait callback: the session is not left open behind it.
        try {
            ShareInstrumentMutex(InstrumentName(record.resourceName));
        } catch (...) {
            viClose(session);
            session_ = VI_NULL;
            throw;
        }
        unansweredWrite_ = VI_NULL;
        ForgetCommandMarks();
        const bool serial = record.interfaceType == VI_INTF_ASRL;
        // Line settings first: nothing may be sent before the port is set up.
        if (serial)
            ConfigureSerial(record);
        SetOpenFlag(true);
        SetTimeout(Timeout());
        viSetAttribute(session, VI_ATTR_TERMCHAR, '\n');
        // Only serial lines lack END, so only they end reads at the line feed.
        SetTermCharEnabled(serial);
        EnableEvents();
    }
    OpenedEvent.Raise(Sylvarn::NotifyEvent());
}

void VisaScpi::Close()
{
    if (IsInsideOwnRead())
        return;
    ClosingEvent.Raise(Sylvarn::NotifyEvent());
    if (!IsOpen())
        return;
    // Without the instrument mutex: disabling waits for a VISA callback of
    // the session that is running, and one may need the mutex (a driver's
    // receiver run directly on the library's thread).
    DisableEvents();
    // A request of another thread in flight ends first; one that waits for
    // the mutex finds the session closed. An abandoned read is not waited
    // for: closing sends nothing to the instrument, and ends this session's.
    SharedInstrumentMutex::CloseHold lock(SharedMutex());
    if (!IsOpen())
        return;
    SetOpenFlag(false);
    // Gone before it is closed: a left read that runs on reads no further
    // piece from a handle the library may give out again.
    viClose(session_.exchange(VI_NULL));
    // Closing ends a read that was abandoned: once it has, and has let go
    // the instrument it kept, the session opened again sends its first
    // command.
    ioThread_->AwaitIdle();
    unansweredWrite_ = VI_NULL;
    ForgetCommandMarks();
    // Closing removed the handlers, whatever the flags said.
    exceptionEventEnabled_ = false;
    triggerEventEnabled_ = false;
    serviceRequestEventEnabled_ = false;
    ShareInstrumentMutex(std::string());
}

void VisaScpi::WriteRaw(const std::string& bytes)
{
    if (IsInsideOwnRead())
        return;
    CallScope call(this);
    // An abandoned read keeps the instrument (a caller that held it across
    // the abandon goes on): it would take this command's answer, or leave
    // it for the next session's read. Nor does a call abandoned before its
    // command went out (while it waited for the instrument) send it. Nothing
    // is written, and the read after it ends at once. A destructor's
    // commands go all the same.
    if (!destroying_ && (CallAbandoned() || SharedMutex().KeptForAbandonedRead())) {
        MarkCommandGivenUp();
        return;
    }
    const ViSession session = session_;
    CommandTextEvent.Raise(ProcessStatusEvent(bytes));
    ViUInt32 written = 0;
    const ViStatus status =
        viWrite(session, reinterpret_cast<ViConstBuf>(bytes.data()), static_cast<ViUInt32>(bytes.size()), &written);
    unansweredWrite_ = CommandNotTaken(status) ? session : VI_NULL;
    ForgetCommandMarks(); // for a caller that writes through WriteRaw alone
    // Abandoned while the command went out: its answer may come, and the
    // read after it takes it for nobody.
    if (!destroying_ && CallAbandoned())
        MarkCommandAbandoned();
    viFlush(session, VI_WRITE_BUF);
}

std::string VisaScpi::ReadRaw()
{
    // A second read from the I/O-wait callback of the first would overwrite
    // the request the I/O thread is working on.
    if (IsInsideOwnTransportRead())
        return std::string();
    CallScope call(this);
    ReadScope scope(this, ReadKind::Transport);

    const ViSession session = session_;
    // This thread's command that the read would answer was not written
    // (its wait given up, or refused while an abandoned read kept the
    // instrument): there is no answer to wait for.
    if (CommandGivenUp()) {
        lastReadStatus_ = VI_ERROR_ABORT;
        return std::string();
    }
    // A command abandoned as it went out has its answer read, once: a later
    // read of this thread has nothing to wait for.
    const bool commandAbandoned = CommandAbandoned();
    if (commandAbandoned)
        MarkCommandGivenUp();
    // The instrument did not take the command this read would answer:
    // waiting the time-out out would only delay the same result (of an
    // abandoned call, an aborted read).
    if (session != VI_NULL && unansweredWrite_.exchange(VI_NULL) == session) {
        if (commandAbandoned || CallAbandoned()) {
            lastReadStatus_ = VI_ERROR_ABORT;
            return std::string();
        }
        lastReadStatus_ = VI_ERROR_TMO;
        ReadTimeoutEvent.Raise(Sylvarn::NotifyEvent());
        return std::string();
    }

    // A call abandoned, before the read or during it, leaves the read at
    // once; the read runs on, keeping the instrument until its answer has
    // come whole (and is dropped), its time-out passed or the session
    // closed. So does an exception out of the wait callback.
    std::string result;
    ViStatus status = VI_ERROR_ABORT;
    try {
        status = ioThread_->Read(session, IsTextRead(), result,
                                 [this, commandAbandoned] { return commandAbandoned || CallAbandoned(); });
    } catch (...) {
        lastReadStatus_ = VI_ERROR_ABORT;
        throw;
    }
    lastReadStatus_ = status;
    if (status == VI_ERROR_TMO)
        ReadTimeoutEvent.Raise(Sylvarn::NotifyEvent());
    else if (status >= VI_SUCCESS)
        ResponseTextEvent.Raise(ProcessStatusEvent(result));
    return result;
}

ViStatus VisaScpi::ReadAnswer(ViSession session, bool text, std::string& answer)
{
    ViStatus status = VI_SUCCESS;
    bool serialKnown = false;
    bool serial = false;
    for (;;) {
        ViUInt32 count = 0;
        status = viRead(session, readBuffer_.data(), kReadBufferSize, &count);
        const ViUInt32 got = std::min(count, kReadBufferSize);
        answer.append(reinterpret_cast<const char*>(readBuffer_.data()), got);
        if (status != VI_SUCCESS_TERM_CHAR && status != VI_SUCCESS_MAX_CNT)
            break;
        // A read that brought nothing will bring nothing the next time either.
        if (got == 0)
            break;
        if (status == VI_SUCCESS_MAX_CNT && answer.size() == got)
            ReserveForAnswer(answer);
        if (status == VI_SUCCESS_TERM_CHAR) {
            if (!serialKnown) {
                serial = IsSerialInterface(session);
                serialKnown = true;
            }
            if (serial && SerialAnswerEnds(answer, text))
                break;
        }
        // The session was closed meanwhile (its left read ran on).
        if (session_.load() != session)
            break;
    }
    GiveBackUnusedRoom(answer);
    return status;
}

void VisaScpi::AbandonRead()
{
    AbandonCallsUnderWay();
    SharedMutex().WakeWaits();
    ioThread_->Abandon();
}

ViStatus VisaScpi::LastReadStatus() const
{
    // A call that gave its wait for the instrument up read nothing.
    return LastCallGivenUp() ? VI_ERROR_ABORT : lastReadStatus_.load();
}

bool VisaScpi::LastReadWhole() const
{
    return lastReadStatus_ >= VI_SUCCESS;
}

bool VisaScpi::LastReadAbandoned() const
{
    return lastReadStatus_ == VI_ERROR_ABORT;
}

// ---- Overrides of the common operations ------------------------------------

void VisaScpi::Clear()
{
    viClear(session_);
    ScpiBase::Clear();
}

void VisaScpi::AssertTrigger()
{
    const ViUInt16 protocol = SelectedInterfaceType() == VI_INTF_PXI ? VI_TRIG_PROT_RESERVE : VI_TRIG_PROT_DEFAULT;
    viAssertTrigger(session_, protocol);
}

int VisaScpi::ReadStatusByte()
{
    ViUInt16 status = 0;
    if (viReadSTB(session_, &status) < VI_SUCCESS)
        return 0;
    return status;
}

void VisaScpi::SetRemote(bool remote)
{
    if (SelectedInterfaceType() != VI_INTF_GPIB) {
        ScpiBase::SetRemote(remote);
        return;
    }
    // GPIB has lines for it: remote enable with local lockout, or go to
    // local. No SCPI text is sent.
    SetRemoteFlag(remote);
    viGpibControlREN(session_, remote ? VI_GPIB_REN_ASSERT_ADDRESS_LLO : VI_GPIB_REN_ADDRESS_GTL);
}

void VisaScpi::SetTimeout(std::int32_t milliseconds)
{
    ScpiBase::SetTimeout(milliseconds);
    if (IsOpen())
        viSetAttribute(session_, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(static_cast<ViUInt32>(milliseconds)));
}

// ---- Attributes of the instrument session ----------------------------------

bool VisaScpi::SetSendEnd(bool enabled)
{
    return viSetAttribute(session_, VI_ATTR_SEND_END_EN, enabled ? VI_TRUE : VI_FALSE) >= VI_SUCCESS;
}

bool VisaScpi::SendEnd()
{
    ViBoolean value = VI_FALSE;
    if (viGetAttribute(session_, VI_ATTR_SEND_END_EN, &value) < VI_SUCCESS)
        return false;
    return value != VI_FALSE;
}

ViStatus VisaScpi::SetTermCharEnabled(bool enabled)
{
    return viSetAttribute(session_, VI_ATTR_TERMCHAR_EN, enabled ? VI_TRUE : VI_FALSE);
}

bool VisaScpi::TermCharEnabled()
{
    ViBoolean value = VI_FALSE;
    if (viGetAttribute(session_, VI_ATTR_TERMCHAR_EN, &value) < VI_SUCCESS)
        return false;
    return value != VI_FALSE;
}

std::string VisaScpi::AttributeText(ViAttr attribute)
{
    char text[1024] = {};
    if (viGetAttribute(session_, attribute, text) < VI_SUCCESS)
        return std::string();
    text[sizeof text - 1] = '\0';
    return Trim(text);
}

std::uint32_t VisaScpi::AttributeValue(ViAttr attribute)
{
    ViUInt32 value = 0;
    if (viGetAttribute(session_, attribute, &value) < VI_SUCCESS)
        return 0;
    return value;
}

bool VisaScpi::IsRequestingService()
{
    ViUInt16 status = 0;
    if (viReadSTB(session_, &status) < VI_SUCCESS)
        return false;
    return (status & 0x40) != 0;
}

// ---- Serial-port set-up ----------------------------------------------------

bool VisaScpi::ConfigureSerial(const ResourceRecord& record)
{
    const std::string port = SerialPortSettings::PortName(record);
    SerialPortSettings settings(port);
    if (!settings.Exists())
        return false;
    using S = SerialPortSettings;
    viSetAttribute(session_, VI_ATTR_ASRL_BAUD, S::Value(settings.baudTable, settings.baud));
    viSetAttribute(session_, VI_ATTR_ASRL_DATA_BITS, S::Value(settings.dataBitsTable, settings.dataBits));
    viSetAttribute(session_, VI_ATTR_ASRL_STOP_BITS, S::Value(settings.stopBitsTable, settings.stopBits));
    viSetAttribute(session_, VI_ATTR_ASRL_PARITY, S::Value(settings.parityTable, settings.parity));
    viSetAttribute(session_, VI_ATTR_ASRL_FLOW_CNTRL, S::Value(settings.flowControlTable, settings.flowControl));
    viSetAttribute(session_, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR);
    viSetAttribute(session_, VI_ATTR_SEND_END_EN, VI_TRUE);
    return true;
}

// ---- Resource list ---------------------------------------------------------

std::vector<ResourceRecord> VisaScpi::Resources() const
{
    MutexLock lock(resourcesLock_);
    return resources_;
}

ResourceRecord VisaScpi::SelectedResource() const
{
    ResourceRecord record;
    CopySelected(record);
    return record;
}

void VisaScpi::SetResources(const std::vector<ResourceRecord>& resources)
{
    std::vector<ResourceRecord> copy(resources); // the argument may be our own list's copy
    MutexLock lock(resourcesLock_);
    resources_.swap(copy);
}

bool VisaScpi::CopySelected(ResourceRecord& record) const
{
    const std::int32_t index = SelectedIndex();
    MutexLock lock(resourcesLock_);
    if (index < 0 || static_cast<std::size_t>(index) >= resources_.size()) {
        record = ResourceRecord();
        return false;
    }
    record = resources_[static_cast<std::size_t>(index)];
    return true;
}

std::uint32_t VisaScpi::SelectedInterfaceType() const
{
    ResourceRecord record;
    CopySelected(record);
    return record.interfaceType;
}

std::string VisaScpi::InstrumentName(const std::string& openedName)
{
    const std::string name = AttributeText(VI_ATTR_RSRC_NAME);
    return ToUpper(name.empty() ? openedName : name);
}

bool VisaScpi::IsSerialSession()
{
    return IsSerialInterface(session_);
}

// ---- VISA events -----------------------------------------------------------

// The session's handler of one kind of VISA event, and whether disabling the
// event uninstalls it as well. The exception handler stays installed:
// closing the session removes it.
struct VisaScpi::VisaEventKind {
    ViEventType type;
    ViHndlr handler;
    std::atomic<bool> VisaScpi::*enabled;
    bool uninstallOnDisable;
};

const VisaScpi::VisaEventKind VisaScpi::kServiceRequestEvent{
    VI_EVENT_SERVICE_REQ, &VisaScpi::OnServiceRequest, &VisaScpi::serviceRequestEventEnabled_, true};
const VisaScpi::VisaEventKind VisaScpi::kTriggerEvent{VI_EVENT_TRIG, &VisaScpi::OnTrigger,
                                                     &VisaScpi::triggerEventEnabled_, true};
const VisaScpi::VisaEventKind VisaScpi::kExceptionEvent{VI_EVENT_EXCEPTION, &VisaScpi::OnVisaException,
                                                       &VisaScpi::exceptionEventEnabled_, false};

bool VisaScpi::EnableVisaEvent(const VisaEventKind& kind)
{
    if (viInstallHandler(session_, kind.type, kind.handler, this) < VI_SUCCESS)
        return false;
    if (viEnableEvent(session_, kind.type, VI_HNDLR, VI_NULL) < VI_SUCCESS)
        return false;
    this->*kind.enabled = true;
    return true;
}

bool VisaScpi::DisableVisaEvent(const VisaEventKind& kind)
{
    // Once only, when Close runs on two threads.
    if (!(this->*kind.enabled).exchange(false))
        return true;
    const bool disabled = viDisableEvent(session_, kind.type, VI_HNDLR) >= VI_SUCCESS;
    if (!kind.uninstallOnDisable)
        return disabled;
    const bool uninstalled = viUninstallHandler(session_, kind.type, kind.handler, this) >= VI_SUCCESS;
    return disabled && uninstalled;
}

bool VisaScpi::EnableEvents()
{
    const bool serviceRequest = EnableServiceRequestEvent();
    const bool trigger = EnableTriggerEvent();
    const bool exception = EnableExceptionEvent();
    return serviceRequest && trigger && exception;
}

bool VisaScpi::DisableEvents()
{
    DisableVisaEvent(kExceptionEvent);
    DisableVisaEvent(kTriggerEvent);
    DisableVisaEvent(kServiceRequestEvent);
    return viDisableEvent(session_, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH) >= VI_SUCCESS;
}

bool VisaScpi::EnableServiceRequestEvent()
{
    return EnableVisaEvent(kServiceRequestEvent);
}

bool VisaScpi::DisableServiceRequestEvent()
{
    return DisableVisaEvent(kServiceRequestEvent);
}

bool VisaScpi::EnableTriggerEvent()
{
    if (SelectedInterfaceType() != VI_INTF_VXI)
        return false;
    return EnableVisaEvent(kTriggerEvent);
}

bool VisaScpi::DisableTriggerEvent()
{
    return DisableVisaEvent(kTriggerEvent);
}

bool VisaScpi::EnableExceptionEvent()
{
    return EnableVisaEvent(kExceptionEvent);
}

bool VisaScpi::DisableExceptionEvent()
{
    return DisableVisaEvent(kExceptionEvent);
}

ViStatus VisaScpi::OnServiceRequest(ViSession, ViEventType type, ViEvent, ViAddr user)
{
    if (type != VI_EVENT_SERVICE_REQ || user == nullptr)
        return VI_SUCCESS;
    auto* self = static_cast<VisaScpi*>(user);
    // Not through the virtual table: a driver being destroyed may already
    // have given up its part of the object while Close waits for this call.
    const int statusByte = self->VisaScpi::ReadStatusByte();
    self->ServiceRequestEvent.Raise(ProcessCompletionEvent(statusByte));
    return VI_SUCCESS;
}

ViStatus VisaScpi::OnTrigger(ViSession, ViEventType type, ViEvent context, ViAddr user)
{
    if (type != VI_EVENT_TRIG || user == nullptr)
        return VI_SUCCESS;
    auto* self = static_cast<VisaScpi*>(user);
    ViInt16 id = 0;
    if (viGetAttribute(context, VI_ATTR_RECV_TRIG_ID, &id) < VI_SUCCESS)
        id = 0;
    self->TriggerEvent.Raise(ProcessCompletionEvent(id));
    return VI_SUCCESS;
}

ViStatus VisaScpi::OnVisaException(ViSession session, ViEventType type, ViEvent context, ViAddr user)
{
    if (type != VI_EVENT_EXCEPTION || user == nullptr)
        return VI_SUCCESS;
    auto* self = static_cast<VisaScpi*>(user);
    char resource[256] = {};
    if (viGetAttribute(session, VI_ATTR_RSRC_NAME, resource) < VI_SUCCESS)
        resource[0] = '\0';
    resource[sizeof resource - 1] = '\0';
    char operation[256] = {};
    if (viGetAttribute(context, VI_ATTR_OPER_NAME, operation) < VI_SUCCESS)
        operation[0] = '\0';
    operation[sizeof operation - 1] = '\0';
    ViStatus status = 0;
    if (viGetAttribute(context, VI_ATTR_STATUS, &status) < VI_SUCCESS)
        status = 0;
    // The operation name follows "0x" directly: that is how the text reads.
    const std::string text = "Session 0x" + LowerHex(session) + " to resource " + resource + " caused error 0x" +
                             LowerHex(static_cast<std::uint32_t>(status)) + " in operation 0x" + operation;
    self->ExceptionTextEvent.Raise(ProcessStatusEvent(text));
    return VI_SUCCESS;
}

} // namespace Tolvex
