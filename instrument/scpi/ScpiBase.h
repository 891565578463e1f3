// Tolvex::ScpiBase: the transport-independent SCPI command layer under every
// instrument connection. It formats the IEEE 488.2 common commands and the
// SCPI commands all drivers share, serialises writes and queries under one
// recursive instrument mutex, keeps the connection's settings, owns the
// thirteen status registers and the I/O events the activity log shows.
//
// The transport (Open, Close, WriteRaw, ReadRaw) belongs to a derived class.
// Commands are written as their text plus "\n"; answers come back whole and,
// unless raw is asked for, trimmed. Nothing is written or read while the
// connection is closed: writes do nothing, reads give an empty text, numeric
// queries 0. No operation throws because of instrument I/O.
//
// Locking: Write, Query and the common queries (Identify, SelfTest,
// ReadValue, FetchValue, SystemError, IsOperationComplete) hold the
// instrument mutex from their write to the end of their read, so a command
// from a timer or support thread cannot take their answer. Read alone holds
// it for its read: two reads of one connection never run at once. A caller
// that writes and then reads as two steps, while another thread may use the
// connection, holds InstrumentMutex across both. The settings take no lock.
// The transport makes every connection to one instrument share the lock
// behind the instrument mutex while it is open (ShareInstrumentMutex), so
// all this holds between connections too.
// Write and Read look at the open flag again once they hold the lock, so
// nothing goes to a connection another thread closed meanwhile.
// A wait for the lock is the transport's to shape (SetInstrumentWaiting):
// the calling thread may run a callback while it waits, as during a pending
// read (nested calls on the connection refused the same way), and a thread
// whose owner stops it may give the wait up: the call then does nothing and
// gives the closed-connection result, and LastAnswerWhole is false.
//
// Re-entrancy: while a read is pending the transport may call back into user
// code on the reading thread (the GUI processing its events during a long
// read). From inside such a callback, Read, Query, Write and SetOpen on the
// same connection are refused and give the closed-connection result, and a
// transport's Open and Close must refuse too (IsInsideOwnRead). Deleting the
// connection from there is not possible: the read in progress still runs on
// it. Other threads are not refused, but the callback runs with the
// instrument mutex held: their calls wait for the read to end, so the
// callback must not wait for them.
#pragma once

#include "foundation/diagnostics/Trace.h"
#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"
#include "foundation/events/EventSource.h"
#include "foundation/events/MeasureEvent.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/threads/Mutex.h"
#include "instrument/scpi/ScpiPort.h"
#include "instrument/scpi/SharedInstrumentMutex.h"
#include "instrument/scpi/ScpiReadOnlyRegister.h"
#include "instrument/scpi/ScpiRegister.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace Tolvex {

class ScpiBase : public ScpiPort {
public:
    // The trigger-source codes the layer and the drivers share; each driver
    // offers its own subset.
    enum TriggerSourceCode : std::int32_t {
        TriggerImmediate = 0, // free run
        TriggerExternal = 1,
        TriggerBus = 2,
        TriggerLine = 3,
        TriggerVideo = 4,
    };

    // Construct on the GUI thread: the thunked events deliver on the thread
    // that created them. Sets the process-wide trace threshold to 5.
    ScpiBase();
    virtual ~ScpiBase();
    ScpiBase(const ScpiBase&) = delete;
    ScpiBase& operator=(const ScpiBase&) = delete;

    // Status registers, queried and set through this connection's Query and Write.
    ScpiReadOnlyRegister QuestionableConditionRegister{this, "STAT:QUES:COND?"};
    ScpiReadOnlyRegister QuestionableEventRegister{this, "STAT:QUES:EVENt?"};
    ScpiRegister QuestionableEnableRegister{this, "STAT:QUES:ENABLe"};
    ScpiReadOnlyRegister AlarmConditionRegister{this, "STAT:ALARm:COND?"};
    ScpiReadOnlyRegister AlarmEventRegister{this, "STAT:ALARm:EVENt?"};
    ScpiRegister AlarmEnableRegister{this, "STAT:ALARm:ENABle"};
    ScpiReadOnlyRegister EventStatusRegister{this, "*ESR?"};
    ScpiRegister EventStatusEnableRegister{this, "*ESE"};
    ScpiReadOnlyRegister OperationConditionRegister{this, "STAT:OPER:COND?"};
    ScpiReadOnlyRegister OperationEventRegister{this, "STAT:OPER:EVENt?"};
    ScpiRegister OperationEnableRegister{this, "STAT:OPER:ENABle"};
    ScpiReadOnlyRegister StatusByteRegister{this, "*STB?"};
    ScpiRegister ServiceRequestEnableRegister{this, "*SRE"};

private:
    mutable SharedInstrumentMutex mutex_; // the instrument mutex, recursive
    // The connection's queued events, its driver's included, arrive in the
    // order they were raised; another connection's go on in their own turns.
    EventSource eventSource_;

public:
    // Raised by measurement drivers on their own thread (no queue).
    Sylvarn::EventHandler<MeasureEvent> MeasurementEvent;
    // Raised by the transport: a read that timed out, the bytes of every
    // write, every answer read successfully. Delivered on the GUI thread.
    Sylvarn::ThunkedEventHandler<Sylvarn::NotifyEvent> ReadTimeoutEvent{eventSource_};
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> CommandTextEvent{eventSource_};
    Sylvarn::ThunkedEventHandler<ProcessStatusEvent> ResponseTextEvent{eventSource_};

    virtual void Preset();
    virtual void Reset();
    // A driver brings its instrument to a known state here.
    virtual void Initialize();
    virtual void Clear();
    // The text goes inside double quotes as it is, quotes included.
    virtual void DisplayText(const std::string& text);
    // SelfTest, ReadValue, FetchValue, IsOperationComplete and the three
    // register reads take their answer through QueryValue: an answer that is
    // not whole reads as none (false, 0).
    //
    // True when the answer to "*TST?" is the integer 1.
    virtual bool SelfTest();
    virtual void Beep();
    virtual double ReadValue();
    // "FETCH?" for an empty name, else "FETCH:<name>?".
    virtual double FetchValue(const std::string& function);
    virtual void AssertTrigger();
    virtual void Initiate();
    virtual std::string Identify();
    virtual int ReadStatusByte();
    virtual int ReadEventStatus();
    virtual int ReadQuestionableEvent();
    virtual std::string SystemError();
    virtual void RequestOperationComplete();
    // True when the answer to "*OPC?" contains a '1' anywhere.
    virtual bool IsOperationComplete();

    void Write(const std::string& command) override;
    // The last command written while open, without its line feed.
    virtual std::string LastCommand() const;
    virtual std::string Read(bool raw = false);
    std::string Query(const std::string& command, bool raw = false) override;
    // Whether the calling thread's last answer (of a Read, a Query or a
    // common query) came from this connection and is whole: the connection
    // was open and the read ended neither in a time-out nor in an error. An
    // answer cut off by a time-out can still look like a number ("1.234" of
    // "1.23456E+00"), so a driver that reports or writes back a value it
    // read asks this right after the read. Kept per thread: another thread's
    // read in between changes nothing.
    bool LastAnswerWhole() const override;
    // Whether the calling thread's last answer from this connection was no
    // answer at all: the read ended in a time-out or an error before a
    // single byte came. Neither an answer cut short (bytes without their
    // end), nor a call refused, given up or abandoned, nor a closed
    // connection: those said something, or asked nothing.
    bool LastAnswerSilent() const override;
    // Query for a value (a number, a state, a choice) that a getter parses:
    // the answer when whole, else an empty text, so that the getter gives
    // what it gives for no answer rather than the front of a cut one. A read
    // that timed out or failed writes one trace line naming the command; a
    // closed connection (or a call refused inside a read's callback) writes
    // none. Texts read as they come (identity, error strings) use Query.
    // Asks through Query, so that an override of it serves values too.
    std::string QueryValue(const std::string& command) override;

    // Stores the source, then writes "TRIG:SOUR IMM", "EXT" or "BUS" for 0, 1
    // and 2; any other source (line and video included, which only some
    // drivers offer) is stored and nothing is written.
    virtual void SetTriggerSource(std::int32_t source);
    // The stored source. Not const: a driver's override asks its instrument.
    virtual std::int32_t TriggerSource();
    // The transport opens this entry of its resource list at the next Open.
    virtual void SetSelectedIndex(std::int32_t index);
    virtual std::int32_t SelectedIndex() const;
    virtual void SetOpen(bool open);
    virtual bool IsOpen() const;
    virtual void SetRemote(bool remote);
    virtual bool IsRemote() const;
    // Stored here; the transport applies it.
    virtual void SetTimeout(std::int32_t milliseconds);
    virtual std::int32_t Timeout() const;
    // A driver sends its stored settings to the instrument here.
    virtual void Configure();
    // Called at the end of every Write, with the instrument mutex held.
    virtual void AfterWrite();

    // The transport. Open and Close set the open flag; WriteRaw sends the
    // bytes as they are and raises CommandTextEvent first; ReadRaw reads one
    // whole answer and raises ResponseTextEvent or ReadTimeoutEvent. None of
    // them checks the open flag or locks: Write, Read and Query do.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void WriteRaw(const std::string& bytes) = 0;
    virtual std::string ReadRaw() = 0;
    // Whether the last ReadRaw ended neither in a time-out nor in an error.
    // Asked by Read right after ReadRaw, with the instrument mutex held.
    virtual bool LastReadWhole() const = 0;
    // Whether the last ReadRaw was ended on this side (its wait abandoned)
    // rather than by the instrument or the library. Asked like LastReadWhole.
    virtual bool LastReadAbandoned() const { return false; }

    // Non-virtual forms of IsRemote and Timeout.
    bool GetRemote() const { return remote_; }
    std::int32_t GetTimeout() const { return timeout_; }

protected:
    void SetOpenFlag(bool open) { open_ = open; }
    // Stores the remote flag without sending "SYST:REM"/"SYST:LOC", for
    // transports that switch remote by other means (GPIB lines).
    void SetRemoteFlag(bool remote) { remote_ = remote; }
    // One object for the connection's life: a reference kept from the
    // construction on always stands for the instrument the connection is
    // open on.
    Mutex& InstrumentMutex() { return mutex_; }
    // While open on an instrument, the transport makes the instrument mutex
    // the lock of the instrument with this canonical resource name, which
    // every connection to it shares; an empty name gives it back a lock of
    // its own, as when closed. The calling thread keeps its holds.
    void ShareInstrumentMutex(const std::string& instrumentName) { mutex_.Share(instrumentName); }
    // What a thread does while it waits for the instrument another
    // connection holds (see SharedInstrumentMutex); set by the transport's
    // constructor.
    void SetInstrumentWaiting(SharedInstrumentMutex::StepForThread stepForThread)
    {
        mutex_.SetWaiting(std::move(stepForThread));
    }
    // The instrument mutex as the transport needs it beyond locking: to
    // close, and to keep the instrument for a read it abandoned.
    SharedInstrumentMutex& SharedMutex() { return mutex_; }
    Trace& GetTrace() { return trace_; }
    // The source a derived class's queued events belong to (its handlers
    // are made with it), so that they keep their order with the connection's.
    const EventSource& GetEventSource() const { return eventSource_; }
    // What a read of this connection in progress on the calling thread was
    // opened for: Read without the raw flag (a text answer), Read with it
    // (bytes as they come), or the transport's own read (ReadRaw).
    enum class ReadKind { Text, Raw, Transport };

    // Marks a read of this connection as in progress on the calling thread
    // for the scope's life. Kept per thread, so that only a call nested in
    // the read (from a callback it makes) is refused, never another thread
    // that uses the same connection.
    class ReadScope {
    public:
        ReadScope(const ScpiBase* connection, ReadKind kind);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        const ScpiBase* connection_;
        ReadKind kind_;
    };

    // Whether the calling thread's last Read or Query of this connection
    // gave its wait for the instrument up (SetInstrumentWaiting) and so
    // read nothing.
    bool LastCallGivenUp() const;
    // What became of the calling thread's last command on this connection,
    // until the thread's next command on it, or it opens or closes it:
    // - given up: it was not written (its wait for the instrument was given
    //   up, Write and Query mark that, or the transport refused it); the
    //   transport's reads on that thread have no answer to wait for;
    // - abandoned: its call was abandoned while the command was written;
    //   the read of its answer is no longer waited for.
    void MarkCommandGivenUp();
    bool CommandGivenUp() const;
    void MarkCommandAbandoned();
    bool CommandAbandoned() const;
    void ForgetCommandMarks();

    // A call of this connection on the calling thread (Write, Read, Query,
    // a common query, or the transport's own write or read) for the
    // scope's life; calls nested in it belong to it.
    class CallScope {
    public:
        explicit CallScope(const ScpiBase* connection);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        const std::uint64_t connection_;
    };
    // Ends every call of this connection under way now, on any thread,
    // whatever its step: each one asks CallAbandoned. Calls made later are
    // not touched.
    void AbandonCallsUnderWay();
    // The calling thread's call of this connection was under way when
    // AbandonCallsUnderWay was last called.
    bool CallAbandoned() const;
    // True on the thread that is inside a read of this connection (Read or
    // the transport's ReadRaw), that is inside a callback the pending read
    // makes.
    bool IsInsideOwnRead() const;
    // True on the thread that is inside the transport's ReadRaw of this
    // connection: a second one from there would overwrite the first.
    bool IsInsideOwnTransportRead() const;
    // True on the thread whose ReadRaw runs for Read without the raw flag:
    // the caller wants a text answer. A raw Read, or a ReadRaw made
    // directly, is for bytes as they come (binary data).
    bool IsTextRead() const;

private:
    // Write, then Read (trimmed), under the mutex held across both.
    std::string Ask(const std::string& command);
    bool Refused() const { return !IsOpen() || IsInsideOwnRead(); }

    std::atomic<std::int32_t> selectedIndex_{0};
    std::atomic<bool> remote_{true};
    std::atomic<bool> open_{false};
    std::atomic<std::int32_t> timeout_{5000};
    std::string lastCommand_; // under mutex_
    std::atomic<std::int32_t> triggerSource_{TriggerImmediate};
    // Tells this connection apart from one created later at the same
    // address, in the per-thread records of the last answer and the calls.
    const std::uint64_t serial_;
    // Counts AbandonCallsUnderWay: a call remembers the count it began with.
    std::atomic<std::uint64_t> abandons_{0};
    Trace trace_{true, 5};
};

} // namespace Tolvex
