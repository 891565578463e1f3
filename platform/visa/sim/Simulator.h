// The simulated backend: resource managers, sessions, find lists and event
// contexts in one handle table, the benches per host, and the threads that
// deliver service-request and trigger events.
//
// Locking: one mutex guards all state. It is released while a read waits for
// data, while an open or a status poll waits, while a scripted answer
// callback runs, while any handler runs and while a find matches.
#pragma once

#include "platform/visa/VisaBackend.h"
#include "platform/visa/sim/SimControl.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Visa {

class Simulator final : public Backend, public SimControl {
public:
    Simulator();
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The process' simulator (one per copy of this code).
    static Simulator& Instance();

    // Backend
    ViStatus OpenDefaultRM(ViPSession vi) override;
    ViStatus FindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) override;
    ViStatus FindNext(ViFindList vi, ViChar desc[]) override;
    ViStatus Open(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) override;
    ViStatus Close(ViObject vi) override;
    ViStatus SetAttribute(ViObject vi, ViAttr attr, ViAttrState value) override;
    ViStatus GetAttribute(ViObject vi, ViAttr attr, void* value) override;
    ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus Flush(ViSession vi, ViUInt16 mask) override;
    ViStatus ReadSTB(ViSession vi, ViPUInt16 status) override;
    ViStatus Clear(ViSession vi) override;
    ViStatus AssertTrigger(ViSession vi, ViUInt16 protocol) override;
    ViStatus GpibControlREN(ViSession vi, ViUInt16 mode) override;
    ViStatus InstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) override;
    ViStatus UninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) override;
    ViStatus EnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context) override;
    ViStatus DisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism) override;

    // SimControl
    void Reset() override;
    void Load(const BenchDefinition& bench) override;
    bool LoadText(const std::string& json, const std::string& baseDirectory, std::string& error) override;
    bool LoadFile(const std::string& path, std::string& error) override;
    void SetTimeScale(double scale) override;
    double TimeScale() const override;
    bool SetAnswer(const std::string& descriptor, const std::string& line, const std::optional<Answer>& answer) override;
    bool QueueAnswer(const std::string& descriptor, const std::string& line, const Answer& answer) override;
    bool SetAnswerCallback(const std::string& descriptor, const std::string& line, AnswerCallback callback) override;
    bool SetSilent(const std::string& descriptor, bool silent) override;
    bool SetOpenBehaviour(const std::string& descriptor, int32_t status, uint32_t delayMs) override;
    bool RaiseServiceRequest(const std::string& descriptor) override;
    bool RaiseTrigger(const std::string& descriptor, int16_t triggerId) override;
    bool ScriptStatusBytes(const std::string& descriptor, const std::vector<uint8_t>& bytes, bool repeatLast) override;
    size_t ScriptedStatusBytesLeft(const std::string& descriptor) const override;
    std::vector<JournalEntry> Journal() const override;
    void ClearJournal() override;
    std::string Received(const std::string& descriptor) const override;
    size_t OpenObjectCount() const override;
    size_t PendingReadCount() const override;

    // Tests: runs on the thread of each viFindRsrc that got as far as matching,
    // after the bench's descriptors are taken and before they are matched, with
    // no lock held.
    void SetFindHook(std::function<void()> hook);

private:
    struct Resource;
    struct Object;
    using ObjectPtr = std::shared_ptr<Object>;
    using Lock = std::unique_lock<std::mutex>;

    struct PendingEvent {
        ViSession session;
        ViEventType type;
        int16_t triggerId;
    };

    ObjectPtr Find(ViObject handle, int kind) const;
    ViStatus NewHandle(ViObject& handle);
    // VI_SUCCESS with the resource and the name it is opened under (the
    // caller's "visa://host/" prefix and the listed descriptor),
    // VI_ERROR_RSRC_NFOUND, or VI_ERROR_INV_RSRC_NAME for a malformed name.
    ViStatus Lookup(const std::string& name, std::shared_ptr<Resource>& resource, std::string& canonical) const;
    std::shared_ptr<Resource> Lookup(const std::string& name) const;
    void InitAttributes(Object& session, const Resource& resource) const;
    SimClock::duration Scaled(uint32_t ms) const;
    SimClock::time_point Deadline(uint32_t ms) const;

    ViStatus DoRead(const ObjectPtr& s, ViPBuf buf, ViUInt32 cnt, ViUInt32& count, Lock& lock);
    void Deliver(ObjectPtr session, ViEventType type, int16_t triggerId, int32_t status, const char* operation,
                 Lock& lock);
    void QueueServiceRequests(const Resource& resource);
    // Hands an event to the dispatch thread.
    void QueueEvent(const PendingEvent& event);
    void CloseObject(const ObjectPtr& obj, Lock& lock);
    // Waits until the session's handler calls that run now (those of other
    // threads) have returned; calls that start meanwhile are not waited for.
    void WaitHandlersIdle(const ObjectPtr& session, Lock& lock);
    ViStatus Finish(const char* function, ViObject object, std::string arguments, ViStatus status);
    // The frame of the four event calls: locks, finds the session and checks
    // the event type for its interface (VI_ALL_ENABLED_EVENTS passes when
    // allowed), runs the call's own part on the session and journals the
    // result.
    ViStatus EventCall(const char* function, ViSession vi, ViEventType type, const std::string& arguments,
                       bool allowAllEnabled, const std::function<ViStatus(const ObjectPtr&, Lock&)>& body);
    void Record(const char* function, ViObject object, std::string arguments, ViStatus status);
    void DispatchLoop();

    mutable std::mutex mutex_;
    // What threads that wait inside a call sleep on: a read for data, an
    // open or a poll for its time, a close for the handlers still running.
    std::condition_variable changed_;
    // Where the dispatch thread sleeps until an event is queued (or the
    // simulator stops): nothing else wakes it.
    std::condition_variable dispatch_;
    std::map<ViObject, ObjectPtr> objects_;
    ViObject nextHandle_ = 0;
    // Per bench, the local one first and then the remote hosts: the
    // descriptors in find order. Never changed once loaded, so that a find
    // can match them without the lock.
    std::vector<std::shared_ptr<const std::vector<std::string>>> findOrder_;
    // Upper-case host name ("" for the local bench) to its bench's index.
    std::unordered_map<std::string, size_t> hostIndex_;
    // "<host index>/<resource name key>" to the resource: every spelling of a
    // name finds its resource in one step.
    std::unordered_map<std::string, std::shared_ptr<Resource>> byName_;
    std::function<void()> findHook_;
    double timeScale_ = 1.0;
    std::deque<JournalEntry> journal_;
    std::deque<PendingEvent> pending_;
    bool stopping_ = false;
    size_t pendingReads_ = 0;
    std::thread dispatcher_;
};

} // namespace Visa
