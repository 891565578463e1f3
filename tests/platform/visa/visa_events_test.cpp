// Service-request, trigger and exception events: where handlers run, what
// their event contexts carry, and that disabling, uninstalling or closing
// leaves no handler running.
#include "tests/support/KernelThreadId.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

using Visa::SimBench;

// Both names must match the descriptors in the bench text of SetUp, or opening them fails.
const std::string kEventsDmm = "USB0::0x0957::0x1A07::MY53000001::INSTR";
const std::string kVxi = "GPIB-VXI0::128::INSTR";

using TestSupport::KernelThreadId;

// What a handler saw, shared between the thread that runs it and the test. The fields are atomic
// because the test polls them while a handler may still write; the text can't be, so it has the
// mutex. The starting values -1 and -100 stay when a handler could not read a status byte or a
// trigger id.
struct Recorder {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> thread{0};
    std::atomic<ViSession> session{0};
    std::atomic<int> stb{-1};
    std::atomic<int> triggerId{-100};
    std::atomic<ViStatus> status{0};
    std::atomic<bool> entered{false};
    // True from the start, so a handler passes straight through; a test that wants to catch one in
    // the middle sets it to false before it raises the request.
    std::atomic<bool> release{true};
    std::atomic<bool> done{false};
    std::atomic<bool> closeSelf{false};
    std::atomic<bool> uninstallSelf{false};
    std::mutex m;
    std::string operation;
};

// Reports that it has entered, reads the status byte, waits until the test releases it and then,
// if asked, closes its session or uninstalls itself. The order lets a test act while the handler
// is known to be running.
ViStatus OnServiceRequest(ViSession vi, ViEventType type, ViEvent event, ViAddr user)
{
    auto* r = static_cast<Recorder*>(user);
    r->entered = true;
    r->thread = KernelThreadId();
    r->session = vi;
    ViEventType readType = 0;
    // The status byte is read only if the event context names the same type as the argument;
    // otherwise it stays at -1 and the test's comparison fails.
    if (type == VI_EVENT_SERVICE_REQ && viGetAttribute(event, VI_ATTR_EVENT_TYPE, &readType) == VI_SUCCESS &&
        readType == VI_EVENT_SERVICE_REQ) {
        ViUInt16 stb = 0;
        if (viReadSTB(vi, &stb) == VI_SUCCESS)
            r->stb = stb;
    }
    TestSupport::WaitUntil([&] { return r->release.load(); });
    // The layer must not wait here for the running handler to end, since that handler is the
    // caller and the wait would never finish.
    if (r->closeSelf)
        r->status = viClose(vi);
    if (r->uninstallSelf)
        r->status = viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, OnServiceRequest, user);
    // Counted after the results are stored, so a test that waits for the count finds them
    // complete.
    ++r->calls;
    // Last touch of the recorder: a test may drop it as soon as it sees this
    // (a handler that closed its own session is not waited for).
    r->done = true;
    return VI_SUCCESS;
}

ViStatus OnTrigger(ViSession vi, ViEventType, ViEvent event, ViAddr user)
{
    auto* r = static_cast<Recorder*>(user);
    ViInt16 id = -100;
    r->session = vi;
    r->thread = KernelThreadId();
    if (viGetAttribute(event, VI_ATTR_RECV_TRIG_ID, &id) == VI_SUCCESS)
        r->triggerId = id;
    ++r->calls;
    return VI_SUCCESS;
}

// Copies status and operation name out of the event context while the call runs, then makes a
// failing call of its own. If that raised a further event, the test's exact count of calls would
// not hold.
ViStatus OnException(ViSession vi, ViEventType, ViEvent event, ViAddr user)
{
    auto* r = static_cast<Recorder*>(user);
    r->thread = KernelThreadId();
    r->session = vi;
    ViStatus st = 0;
    char name[VI_FIND_BUFLEN] = "";
    viGetAttribute(event, VI_ATTR_STATUS, &st);
    viGetAttribute(event, VI_ATTR_OPER_NAME, name);
    r->status = st;
    {
        std::lock_guard<std::mutex> lock(r->m);
        r->operation = name;
    }
    // A failure in here must not raise another exception event.
    unsigned char buf[4];
    viRead(0, buf, sizeof buf, nullptr);
    ++r->calls;
    return VI_SUCCESS;
}

// A storm without pause: every call reads the status byte, as a driver
// does, and the instrument asks again before the call returns.
struct Storm {
    std::string descriptor;
    // Counted on entry, so a call that begins too late shows up even if it has not finished.
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
};

// Keeps itself going: one request from outside starts it and each call raises the next. The poll
// comes first because it clears the request bit; after the raise it would take away the new
// request.
ViStatus OnStormRequest(ViSession vi, ViEventType, ViEvent, ViAddr user)
{
    auto* storm = static_cast<Storm*>(user);
    ++storm->started;
    ViUInt16 stb = 0;
    viReadSTB(vi, &stb);
    if (!storm->stop)
        SimBench::RaiseServiceRequest(storm->descriptor);
    return VI_SUCCESS;
}

class VisaEvents : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(R"({"resources":[
            {"descriptor":"USB0::0x0957::0x1A07::MY53000001::INSTR","instrument":{"identity":"A,B,C,D"}},
            {"descriptor":"GPIB-VXI0::128::INSTR","instrument":{"identity":"ACME,VX1,1,1"}}]})");
        rm_ = OpenRM();
    }
    void TearDown() override
    {
        // Closing the resource manager closes the sessions the test opened through it, so tests
        // need not close them one by one.
        viClose(rm_);
        SimBenchFixture::TearDown();
    }

    // Installs before it enables, because enabling an event without a handler is refused with
    // VI_ERROR_HNDLR_NINSTALLED.
    ViSession Listen(const std::string& name, ViEventType type, ViHndlr handler, ViAddr user)
    {
        const ViSession vi = OpenSession(rm_, name);
        EXPECT_EQ(VI_SUCCESS, viInstallHandler(vi, type, handler, user));
        EXPECT_EQ(VI_SUCCESS, viEnableEvent(vi, type, VI_HNDLR, VI_NULL));
        return vi;
    }
    ViSession Listen(const std::string& name, ViEventType type, ViHndlr handler, Recorder& r)
    {
        // The cast selects the overload that takes a plain address, and the handlers cast the same
        // address back to a Recorder.
        return Listen(name, type, handler, static_cast<ViAddr>(&r));
    }

    ViSession rm_ = 0;
};

TEST_F(VisaEvents, ServiceRequestRunsOnALayerThreadWithTheStatusByte)
{
    Recorder r;
    const ViSession vi = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, r);
    // Operation complete -> ESB -> request for service.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*ESE 1;*SRE 32\n"));
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*OPC\n"));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.calls == 1; }));
    EXPECT_EQ(vi, r.session.load());
    EXPECT_NE(KernelThreadId(), r.thread.load());
    EXPECT_EQ(0x60, r.stb.load());
    ViUInt16 stb = 0;
    ASSERT_EQ(VI_SUCCESS, viReadSTB(vi, &stb));
    EXPECT_EQ(0x20, stb); // the handler's poll cleared the request

    // A request raised from outside adds 0x40 to the summary bit that is still set, so the handler
    // reads 0x60 again.
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.calls == 2; }));
    EXPECT_EQ(0x60, r.stb.load());
}

TEST_F(VisaEvents, TriggerEventsCarryTheTriggerIdOnModularResourcesOnly)
{
    Recorder r;
    const ViSession vi = Listen(kVxi, VI_EVENT_TRIG, OnTrigger, r);
    ASSERT_TRUE(SimBench::RaiseTrigger(kVxi, 3));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.calls == 1; }));
    EXPECT_EQ(3, r.triggerId.load());
    EXPECT_EQ(vi, r.session.load());
    EXPECT_NE(KernelThreadId(), r.thread.load());

    const ViSession usb = OpenSession(rm_, kEventsDmm);
    // A USB session refuses trigger events both on install and on enable, before the question of a
    // missing handler comes up.
    EXPECT_EQ(VI_ERROR_INV_EVENT, viInstallHandler(usb, VI_EVENT_TRIG, OnTrigger, &r));
    EXPECT_EQ(VI_ERROR_INV_EVENT, viEnableEvent(usb, VI_EVENT_TRIG, VI_HNDLR, VI_NULL));
    EXPECT_EQ(VI_ERROR_HNDLR_NINSTALLED, viEnableEvent(usb, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL));
    EXPECT_EQ(VI_ERROR_INV_HNDLR_REF, viInstallHandler(usb, VI_EVENT_SERVICE_REQ, nullptr, &r));
    // The function was never installed for this event, so there is no such pair of handler and
    // user value to remove.
    EXPECT_EQ(VI_ERROR_INV_HNDLR_REF, viUninstallHandler(usb, VI_EVENT_SERVICE_REQ, OnTrigger, &r));
    EXPECT_EQ(VI_ERROR_NSUP_MECH, viEnableEvent(vi, VI_EVENT_TRIG, VI_QUEUE, VI_NULL));
    EXPECT_EQ(VI_ERROR_INV_MECH, viEnableEvent(vi, VI_EVENT_TRIG, 0x40, VI_NULL));
    // Enabling twice and disabling twice both succeed, but with codes of their own that tell the
    // caller nothing changed.
    EXPECT_EQ(VI_SUCCESS_EVENT_EN, viEnableEvent(vi, VI_EVENT_TRIG, VI_HNDLR, VI_NULL));
    EXPECT_EQ(VI_SUCCESS, viDisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH));
    EXPECT_EQ(VI_SUCCESS_EVENT_DIS, viDisableEvent(vi, VI_EVENT_TRIG, VI_HNDLR));
}

TEST_F(VisaEvents, ExceptionHandlerRunsOnTheFailingThreadBeforeTheCallReturns)
{
    Recorder r;
    const ViSession vi = Listen(kEventsDmm, VI_EVENT_EXCEPTION, OnException, r);
    std::string got;
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got));
    // Already there, no waiting: the handler ran before viRead returned.
    EXPECT_EQ(1, r.calls.load());
    EXPECT_EQ(KernelThreadId(), r.thread.load());
    EXPECT_EQ(vi, r.session.load());
    EXPECT_EQ(VI_ERROR_TMO, r.status.load());
    {
        std::lock_guard<std::mutex> lock(r.m);
        EXPECT_EQ("viRead", r.operation);
    }
    // 999 does not fit a one-byte character. A refused attribute raises the event just as a failed
    // read does, so the count goes from 1 to 2.
    EXPECT_EQ(VI_ERROR_NSUP_ATTR_STATE, viSetAttribute(vi, VI_ATTR_TERMCHAR, 999));
    EXPECT_EQ(2, r.calls.load());
    // Warnings and successes raise nothing.
    EXPECT_EQ(VI_SUCCESS_EVENT_EN, viEnableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL));
    EXPECT_EQ(2, r.calls.load());
    EXPECT_EQ(VI_SUCCESS, viDisableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR));
    // The read fails as before, but with the event disabled the count stays at 2.
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(vi, got));
    EXPECT_EQ(2, r.calls.load());
}

// Holds a handler in the middle, ends its events from another thread and checks that the ending
// call came back only after the handler was done. A second session then shows that later requests
// no longer reach the first.
TEST_F(VisaEvents, NoHandlerRunsAfterDisableUninstallOrCloseHasReturned)
{
    enum class Stop { Disable, Uninstall, Close };
    for (Stop stop : {Stop::Disable, Stop::Uninstall, Stop::Close}) {
        Recorder r, barrier;
        const ViSession vi = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, r);
        r.release = false;
        ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.entered.load(); }));
        std::atomic<bool> doneWhenReturned{false};
        std::thread stopper([&] {
            if (stop == Stop::Disable)
                EXPECT_EQ(VI_SUCCESS, viDisableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR));
            else if (stop == Stop::Uninstall)
                EXPECT_EQ(VI_SUCCESS, viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, OnServiceRequest, &r));
            else
                EXPECT_EQ(VI_SUCCESS, viClose(vi));
            // Taken right after the call returns; a call that did not wait would see false while
            // the handler is still held.
            doneWhenReturned = r.done.load();
        });
        // If the test leaves early, the guard lets the handler go before it joins, so neither
        // thread is left waiting for the other.
        TestSupport::JoinGuard joinStopper(stopper, [&] { r.release = true; });
        r.release = true;
        stopper.join();
        EXPECT_TRUE(doneWhenReturned.load()) << static_cast<int>(stop);

        // A later request reaches a second session but not the stopped one; the
        // layer delivers in order, so once the second has run the first had its turn.
        const ViSession other = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, barrier);
        ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return barrier.calls == 1; }));
        EXPECT_EQ(1, r.calls.load());
        viClose(other);
        viClose(vi);
    }
}

// Ending the events of a session in a storm of its requests: the call stops
// the new handler calls first and waits only for the one running, so it
// returns while the storm goes on, and no call starts after it. The other
// events go first (as a session's close does), while the requests still
// come.
TEST_F(VisaEvents, DisablingOrClosingReturnsDuringAStormAndNoHandlerStartsAfterIt)
{
    enum class Stop { DisableOthersThenRequests, Uninstall, Close };
    for (Stop stop : {Stop::DisableOthersThenRequests, Stop::Uninstall, Stop::Close}) {
        SCOPED_TRACE(static_cast<int>(stop));
        Storm storm;
        storm.descriptor = kEventsDmm;
        Recorder exceptions, barrier;
        const ViSession vi = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnStormRequest, &storm);
        ASSERT_EQ(VI_SUCCESS, viInstallHandler(vi, VI_EVENT_EXCEPTION, OnException, &exceptions));
        ASSERT_EQ(VI_SUCCESS, viEnableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL));
        ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
        // Only one request came from outside, so more than three calls prove that the handler
        // feeds itself and the storm is running.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return storm.started > 3; }));

        std::atomic<bool> returned{false};
        std::atomic<int> startedWhenReturned{0};
        std::thread stopper([&] {
            if (stop == Stop::DisableOthersThenRequests) {
                EXPECT_EQ(VI_SUCCESS, viDisableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR));
                EXPECT_EQ(VI_SUCCESS, viDisableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR));
            } else if (stop == Stop::Uninstall) {
                EXPECT_EQ(VI_SUCCESS, viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, OnStormRequest, &storm));
            } else {
                EXPECT_EQ(VI_SUCCESS, viClose(vi));
            }
            // Read before the flag is set, so the count belongs to the moment of return; any later
            // start makes the comparison below fail.
            startedWhenReturned = storm.started.load();
            returned = true;
        });
        // The watchdog: a stopper that waits for the storm to end gets it ended.
        TestSupport::JoinGuard joinStopper(stopper, [&] { storm.stop = true; });
        // Kept before the storm is stopped: once it ends, even a call that had waited for the end
        // would return, and the difference would be lost.
        const bool returnedDuringTheStorm = TestSupport::WaitUntil([&] { return returned.load(); });
        storm.stop = true;
        stopper.join();
        EXPECT_TRUE(returnedDuringTheStorm);

        // In order of delivery, a request that reaches a second session comes
        // after every one queued for the first.
        const ViSession other = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, barrier);
        ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return barrier.calls == 1; }));
        EXPECT_EQ(startedWhenReturned.load(), storm.started.load()) << "handler calls started after the call returned";
        viClose(other);
        viClose(vi);
    }
}

TEST_F(VisaEvents, AHandlerMayCloseOrUninstallItsOwnSession)
{
    for (bool close : {true, false}) {
        Recorder r;
        r.closeSelf = close;
        r.uninstallSelf = !close;
        const ViSession vi = Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, r);
        ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
        // Waits for the handler's last write and not for the count, because the recorder goes out
        // of scope at the end of the round.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.done.load(); }));
        EXPECT_EQ(VI_SUCCESS, r.status.load());
        // After closing itself the session's handle is invalid. After uninstalling, only the
        // handler is gone and the session can still be closed.
        if (close) {
            EXPECT_EQ(VI_ERROR_INV_OBJECT, viClose(vi));
        } else {
            EXPECT_EQ(VI_ERROR_INV_HNDLR_REF, viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, OnServiceRequest, &r));
            EXPECT_EQ(VI_SUCCESS, viClose(vi));
        }
    }
}

TEST_F(VisaEvents, ClosingTheResourceManagerWaitsForRunningHandlers)
{
    Recorder r;
    Listen(kEventsDmm, VI_EVENT_SERVICE_REQ, OnServiceRequest, r);
    r.release = false;
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kEventsDmm));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return r.entered.load(); }));
    std::atomic<bool> doneWhenReturned{false};
    std::thread closer([&] {
        EXPECT_EQ(VI_SUCCESS, viClose(rm_));
        doneWhenReturned = r.done.load();
    });
    TestSupport::JoinGuard joinCloser(closer, [&] { r.release = true; });
    r.release = true;
    closer.join();
    EXPECT_TRUE(doneWhenReturned.load());
    // The manager is closed already; with 0 here, TearDown's viClose gets the null object, which
    // does no more than return a warning.
    rm_ = 0;
}

} // namespace
