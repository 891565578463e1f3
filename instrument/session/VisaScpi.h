// Tolvex::VisaScpi: the SCPI connection over a VISA instrument session, and
// the base of every typed driver.
//
// It keeps one VISA resource manager for its whole life and at most one
// instrument session, opened on the entry of its resource list that the
// selected index names. Every blocking viRead runs on the session's own
// VisaIoThread; the calling thread waits for it in 1 ms bounds and raises
// IoWaitEvent after each bound that passed without the read completing, so
// that a GUI thread can process its events during a read of up to the whole
// time-out. VISA's asynchronous events (service request, trigger, exception)
// become thunked events delivered on the GUI thread.
//
// Construct the object on the GUI thread (the thunked events deliver on the
// thread that created them). Write, Read and Query take the instrument mutex
// (see ScpiBase); Open and Close take it while they set up or close the
// session, so that they wait for another thread's request in flight and a
// request made meanwhile finds the session closed. ReadStatusByte takes no
// lock: it runs in the VISA service-request callback, and Close waits for
// that callback to end. The other operations take no lock and are called
// from one thread at a time.
//
// One instrument, several sessions: while open, the instrument mutex is the
// lock of the instrument that every session of the process open on it
// shares, a discovery's probe sessions included, so no session's command or
// read lands between another's write and read on that instrument. The
// instrument is known by its canonical resource name, which the VISA
// library gives for the open session (VI_ATTR_RSRC_NAME), so any spelling
// of the name that opens it counts as the same instrument. Open shares the
// lock before the session is used; Close gives it back after the session is
// gone. Lock order: the instrument mutex before the resource list's lock.
//
// Waiting for an instrument another session holds: the lock goes to its
// waiters in the order they came. A discovery's probe holds it per question
// (a write and its read, at most the pass's 1000 ms time-out), not across
// its pass, so a call of another session waits at most for one question of
// a probe. On the GUI thread such a wait (a Write, Read or Query, a driver's
// own hold of the instrument mutex, Open, Close) stays live as a pending read
// does: IoWaitEvent after every 1 ms without the lock, nested calls on this
// session refused the same way. While the GUI thread is inside that
// callback, another waiter may take the instrument first (the callback may
// need what that waiter holds); the GUI thread keeps its place. An
// AbandonRead during such a wait ends it, also one that comes as the
// instrument comes free: the call gives up (a Write writes nothing, a Read
// or Query reads nothing: the closed-session result, LastAnswerWhole is
// false and LastReadStatus VI_ERROR_ABORT). Until that thread's next
// command on the session, Open or Close, its reads of the session (and its
// waits for the instrument) end the same way at once, so that the read that
// follows a command given up does not wait for its answer. Another thread
// waits plainly, without a callback, but an abandon ends its wait at once
// the same way (see below). Inside a destructor
// (BeginDestruction) no wait calls anything out: the session waits plainly,
// without IoWaitEvent. On a scan thread the wait ends when the thread's
// owner stops it (the session is destroyed): the probe gives the instrument
// up, the pass lists it not and leaves the cache as it was, and the
// destructor does not wait for the other session's work.
//
// Re-entrancy: IoWaitEvent's callback runs on the reading thread in the
// middle of ReadRaw, or on the GUI thread while it waits for the
// instrument. From inside it, Read, Query, Write, WriteRaw, ReadRaw, Open,
// Close and SetOpen on the same session are refused: they do nothing and
// give the closed-session result (empty text). The session must not be
// destroyed from there either: the read still runs on it and returns into
// it. Other threads are not affected by the refusal.
//
// Selected record: Open, AssertTrigger, SetRemote, EnableTriggerEvent and
// SelectedResource check the selected index against the resource list. With
// an empty list or an index outside it, SelectedResource gives a default
// record and Open leaves the session closed without calling viOpen.
//
// Serial answers: a serial line has no END indicator, so on a serial port
// the termination character (line feed) ends a text answer (Read without the
// raw flag). An answer that begins with a block header whose length is
// announced ("#" with a digit count, "#A", "#T") is read until its data are
// in, whatever the line feeds inside them; the line feed after the data
// ends it. Anything else read for binary data (a raw Read, a ReadRaw of its
// own, a "#0" or "#I" block) is read on until the instrument stops sending,
// that is until the time-out. Other interfaces read on after a termination
// character or a full buffer until a read ends otherwise (END).
//
// Abandoning: an owner that goes away during a read (a window closed from
// inside the read's wait) ends it with AbandonRead instead of waiting the
// time-out out. The abandon ends every call of the session under way at
// that moment, on any thread, whatever its step: waiting for the instrument
// (nothing is written), writing its command or between the write and the
// read (the command has gone out), or reading. Calls made later are not
// touched. The caller returns at once, with an aborted read
// (LastReadStatus VI_ERROR_ABORT); a Write whose command went out as it was
// abandoned leaves the Read that follows it on that thread aborted the same
// way. An exception out of the read's wait callback leaves the read as an
// abandon does, then reaches the caller.
//
// A read its caller left still runs on the I/O thread, to the end of its
// answer (every piece of it, dropped), its time-out or an error; Close, and
// so the destructor, end it by closing the session, and wait until it has
// ended and let the instrument go (a library that lets a read run on after
// its session closed makes them wait its time-out out), so that the
// session opened again sends its first command. Until then the read keeps
// the instrument, so that the answer it takes is no other's: other sessions
// wait for it as for a question in flight, and no command text goes to the
// instrument (a write made meanwhile, by this session or by a thread that
// held the instrument across the abandon, writes nothing, and the read
// after it ends at once). This session's own calls do not wait for it:
// their reads end at once while it runs. Nor does a close of any session
// of the instrument wait for it as for a question in flight (it sends
// nothing to the instrument; the session's own close ends the read), nor
// any call of a session being destroyed, so that the program's end never
// waits out its time-out.
//
// Refused writes: when the VISA library reports that the instrument did not
// take a command (no listeners, a time-out or an I/O error of the write),
// the next read does not wait for an answer that can't come. It reads
// nothing and ends as a read that timed out without a byte: an empty text,
// ReadTimeoutEvent. Any later write, Open and Close forget the refusal.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/text/StringList.h"
#include "foundation/threads/Mutex.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"
#include "instrument/discovery/ResourceList.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/scpi/ScpiBase.h"
#include "platform/visa/visa.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolvex {

class VisaIoThread;
class VisaScanThread;

class VisaScpi : public ScpiBase {
public:
    // Every viRead goes into one buffer of this size; longer answers take
    // further reads, never a larger buffer.
    static constexpr std::uint32_t kReadBufferSize = 524288;
    static constexpr ViUInt32 kOpenTimeoutMs = 500;

    // Opens the VISA default resource manager (a failure leaves it 0, and no
    // Open succeeds) and starts the I/O and scan threads.
    VisaScpi();
    // Stops and joins the scan thread (a running discovery pass finishes
    // first, but gives up at once an instrument it waits for: see below),
    // closes the instrument session, closes the resource manager, stops the
    // I/O thread, then releases the list and the events.
    ~VisaScpi() override;

    // Text of each VISA exception event of the instrument session.
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> ExceptionTextEvent{GetEventSource()};
    // One per VISA service request; the value is the status byte.
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> ServiceRequestEvent{GetEventSource()};
    // Direct: raised on the reading thread after every 1 ms bound that passed
    // while a read is pending, and on the GUI thread while it waits for the
    // instrument another session holds. See the re-entrancy note above.
    Sylvarn::EventHandler<Sylvarn::NotifyEvent> IoWaitEvent;
    // One per VISA trigger event (VXI resources); the value is the trigger id.
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> TriggerEvent{GetEventSource()};
    // At the end of every successful Open.
    Sylvarn::ThunkedEventHandler<Sylvarn::NotifyEvent> OpenedEvent{GetEventSource()};
    // At the start of every Close, also on a closed session.
    Sylvarn::ThunkedEventHandler<Sylvarn::NotifyEvent> ClosingEvent{GetEventSource()};
    // One per new record a discovery lists.
    Sylvarn::ThunkedEventHandler<InstrumentDiscoveryEvent> ResourceFoundEvent{GetEventSource()};
    // End of a scan, with the number of records in the list.
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> ScanCompletionEvent{GetEventSource()};

    // viClear, then "*CLS".
    void Clear() override;
    // Protocol VI_TRIG_PROT_RESERVE for a PXI resource, the default otherwise.
    void AssertTrigger() override;
    // viReadSTB; 0 when it fails.
    int ReadStatusByte() override;
    // On GPIB through viGpibControlREN (no SCPI text), elsewhere "SYST:REM"/"SYST:LOC".
    void SetRemote(bool remote) override;
    // Stored, and applied to an open session.
    void SetTimeout(std::int32_t milliseconds) override;

    void Open() override;
    void Close() override;
    // Raises CommandTextEvent with the bytes, writes them unchanged, flushes.
    void WriteRaw(const std::string& bytes) override;
    // One whole answer; raises ReadTimeoutEvent when the last read timed out,
    // ResponseTextEvent with the whole text after any other success.
    std::string ReadRaw() override;
    // Ends every call of the session under way, from any thread (or from a
    // read's own I/O-wait callback), whatever its step (see above): its
    // ReadRaw returns nothing, as a read that failed with VI_ERROR_ABORT,
    // and raises neither event. Until the abandoned VISA read has ended it
    // keeps the instrument, and every read of the session ends that way at
    // once.
    void AbandonRead();
    // The VISA status the last ReadRaw of the session ended with (VI_ERROR_TMO
    // for a read skipped after a refused write; VI_SUCCESS before the first);
    // VI_ERROR_ABORT when the calling thread's last Read or Query gave its
    // wait for the instrument up. Meant for the thread that made the read,
    // right after it.
    ViStatus LastReadStatus() const;
    // LastReadStatus is a success status.
    bool LastReadWhole() const override;
    // LastReadStatus is VI_ERROR_ABORT.
    bool LastReadAbandoned() const override;
    // The session's interface is a serial port, which has no END indicator
    // (asked of VISA; false while closed).
    bool IsSerialSession();

    virtual bool SetSendEnd(bool enabled);
    virtual bool SendEnd();
    // The VISA status of the attribute call.
    virtual ViStatus SetTermCharEnabled(bool enabled);
    virtual bool TermCharEnabled();

    // --- discovery: begin
public:
    // Empties the list, then scans: on the scan thread when the process-wide
    // cache is empty, else at once from the cache on the calling thread.
    bool Rescan(const std::string& expression);
    // One scan (a discovery pass, or a copy of the cache), then ScanCompletionEvent.
    bool Scan(const std::string& expression);
    // One discovery pass; true when it listed at least one new record.
    bool Discover(const std::string& expression);
    // Empties the process-wide resource cache.
    static void ClearCache();
    // "GPIB", "VXI", ... for a VISA interface type; "Unknown" otherwise.
    static std::string InterfaceName(std::uint32_t interfaceType);

    // Keep the records whose model contains one of the names (ignoring case)
    // and whose serial number contains the serial text.
    virtual bool FilterByModels(const StringList& models, const std::string& serial);
    virtual bool FilterByModel(const std::string& model, const std::string& serial);
    virtual bool SelectRecord(const ResourceRecord& record);
    virtual bool AdoptResources(VisaScpi& other, std::int32_t index);

    // Asks the instrument who it is and fills the identity fields.
    bool NormalizeIdentity(ResourceRecord& record);
    // Repairs of the identity answers of a few instrument families.
    bool ApplyModelQuirks(ResourceRecord& record);
    static std::string Trimmed(const std::string& text);

private:
    // Opens, describes and identifies one resource of a pass; false when
    // the probe gave the instrument up (its scan thread was stopped while it
    // waited for another session's question).
    bool ProbeResource(const std::string& descriptor, bool& listedAny);
    // The part of a probe with the probe session open; false when the
    // resource could not be opened.
    bool DescribeResource(const std::string& descriptor, ResourceRecord& record);
    // The resource the instrument session is open on, by the name the VISA
    // library gives it, in upper case (resource names ignore case); the name
    // it was opened by when the library does not tell.
    std::string InstrumentName(const std::string& openedName);
    // --- discovery: end

public:
    // Applies the stored line settings of the record's serial port to the
    // instrument session; true when settings are stored for the port.
    virtual bool ConfigureSerial(const ResourceRecord& record);

    // Resource list. Readers get copies; the lock is never held during a VISA
    // call or while an event is raised.
    std::vector<ResourceRecord> Resources() const;
    // The record at the selected index; a default record when the index lies
    // outside the list.
    ResourceRecord SelectedResource() const;
    // Replaces the list; the selected index stays as it is.
    void SetResources(const std::vector<ResourceRecord>& resources);

    // A text attribute of the instrument session, trimmed; empty on failure.
    std::string AttributeText(ViAttr attribute);
    // A 32-bit (or narrower, zero-extended) attribute; 0 on failure.
    std::uint32_t AttributeValue(ViAttr attribute);
    // Bit 6 (request service) of the status byte; false when it can't be read.
    bool IsRequestingService();

    // The AND of the three enable results (so false unless VXI).
    bool EnableEvents();
    // The result of the last call (viDisableEvent on every enabled event).
    bool DisableEvents();
    bool EnableServiceRequestEvent();
    bool DisableServiceRequestEvent();
    // Only for VXI resources.
    bool EnableTriggerEvent();
    bool DisableTriggerEvent();
    bool EnableExceptionEvent();
    bool DisableExceptionEvent();

    // VISA event handlers; the user handle is the VisaScpi.
    static ViStatus OnServiceRequest(ViSession session, ViEventType type, ViEvent context, ViAddr user);
    static ViStatus OnTrigger(ViSession session, ViEventType type, ViEvent context, ViAddr user);
    static ViStatus OnVisaException(ViSession session, ViEventType type, ViEvent context, ViAddr user);

protected:
    // The instrument session (0 while closed) and the resource manager. A
    // discovery pass opens its probe sessions into session_.
    ViSession ResourceManager() const { return resourceManager_; }
    ViSession InstrumentSession() const { return session_; }
    // Called first by a destructor that still uses the session (its Close,
    // a last command): from here on no wait of the session, for the
    // instrument another session holds or for an answer, calls anything out
    // (no IoWaitEvent, no event processing), so that no application code
    // runs inside the destructor and reaches the half-destroyed object.
    void BeginDestruction();

private:

    struct VisaEventKind;
    static const VisaEventKind kServiceRequestEvent;
    static const VisaEventKind kTriggerEvent;
    static const VisaEventKind kExceptionEvent;
    // Installs the kind's handler and enables its event; true when both
    // went through.
    bool EnableVisaEvent(const VisaEventKind& kind);
    // When the kind is enabled: disables its event and, for the kinds that
    // ask for it, uninstalls its handler; true when every call went through.
    bool DisableVisaEvent(const VisaEventKind& kind);

    // Reads one whole answer of the session, on the I/O thread, into the
    // read buffer piece by piece (see the serial answers above).
    ViStatus ReadAnswer(ViSession session, bool text, std::string& answer);

    // What the calling thread does while it waits for the instrument another
    // session holds: the GUI thread raises IoWaitEvent and gives up after an
    // abandon, a scan thread gives up once stopped, any other thread (and
    // any thread inside a destructor) just waits.
    SharedInstrumentMutex::WaitStep InstrumentWaitStep();

    // Copy of the record at the selected index; false (and a default record)
    // when the index lies outside the list.
    bool CopySelected(ResourceRecord& record) const;
    std::uint32_t SelectedInterfaceType() const;

    ViSession resourceManager_ = 0;
    // Changed by Open and Close under the instrument mutex (and by a
    // discovery pass on the scan thread); read without it by the status-byte
    // poll of the service-request callback.
    std::atomic<ViSession> session_{VI_NULL};
    std::vector<unsigned char> readBuffer_;
    // The session whose last write was refused, so that its next read has
    // nothing to wait for; VI_NULL when the last write went through. Kept
    // by handle: a discovery pass changes the session without Open or Close.
    std::atomic<ViSession> unansweredWrite_{VI_NULL};
    std::atomic<ViStatus> lastReadStatus_{VI_SUCCESS};
    // Set by BeginDestruction.
    std::atomic<bool> destroying_{false};
    // Set by a probe's wait that gave its instrument up; scan thread only.
    bool probeGaveUp_ = false;
    std::unique_ptr<VisaIoThread> ioThread_;
    std::unique_ptr<VisaScanThread> scanThread_;
    ResourceList resources_; // under resourcesLock_
    mutable Mutex resourcesLock_;
    // Set by Open under the instrument mutex, cleared by Close before it
    // takes the mutex (disabling waits for a running handler, which may need
    // it) and again once the session is gone.
    std::atomic<bool> exceptionEventEnabled_{false};
    std::atomic<bool> triggerEventEnabled_{false};
    std::atomic<bool> serviceRequestEventEnabled_{false};
};

} // namespace Tolvex
