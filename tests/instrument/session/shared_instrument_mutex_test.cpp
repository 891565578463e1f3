// The instrument mutex of VISA sessions: sessions open on one instrument, by
// any spelling of its resource name, share one lock; a reference to a
// session's mutex taken before it opened follows the session to whatever
// instrument it is open on; a thread that holds the mutex keeps the
// instrument to itself across Open and Close, and a thread that waited for
// it meanwhile gets the instrument's lock.
#include "tests/support/JoinGuard.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"
#include "tests/support/Watchdog.h"

#include "foundation/threads/Mutex.h"
#include "instrument/session/VisaScpi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

using Tolvex::Mutex;
using Tolvex::MutexLock;

const std::string kLockTestGpib = "GPIB0::5::INSTR";
const std::string kLockTestUsb = "USB0::0x1AB1::0x0588::DG1D1::INSTR";

const char* const kLockTestBench = R"({ "resources": [
  { "descriptor": "GPIB0::5::INSTR", "instrument": { "identity": "ACME,G5,SN5,1.0" } },
  { "descriptor": "USB0::0x1AB1::0x0588::DG1D1::INSTR", "instrument": { "identity": "ACME,X1,SN1,1.0" } }
] })";

class Connection : public Tolvex::VisaScpi {
public:
    using ScpiBase::InstrumentMutex;

    // Closes, then opens on the resource, by the name given.
    void OpenOn(const std::string& name, std::uint32_t type)
    {
        Close();
        ResourceRecord record;
        record.resourceName = name;
        record.interfaceType = type;
        record.model = "M";
        SetResources({record});
        SetSelectedIndex(0);
        Open();
    }

    // From now on a thread that has to wait for this session's mutex notes
    // it when its wait begins, queued for the lock, and waits plainly (as
    // a thread that is neither the GUI thread nor a scan thread does).
    void NoteWaits(std::function<void()> note)
    {
        SetInstrumentWaiting([note = std::move(note)] {
            note();
            return Tolvex::SharedInstrumentMutex::WaitStep();
        });
    }

    // From now on a waiting thread runs a step that goes on until stopped,
    // and asks whether it is still wanted once the lock comes to it.
    void WaitWhile(std::function<bool()> notStopped, std::function<bool()> wanted)
    {
        SetInstrumentWaiting([notStopped = std::move(notStopped), wanted = std::move(wanted)] {
            return Tolvex::SharedInstrumentMutex::WaitStep{notStopped, wanted};
        });
    }

    Tolvex::SharedInstrumentMutex& Shared() { return SharedMutex(); }
};

// Whether a thread other than the caller finds the mutex held (its holder
// would lock it again at once).
bool HeldForOthers(Mutex& mutex)
{
    bool held = false;
    std::thread asker([&] { held = mutex.IsLocked(); });
    asker.join();
    return held;
}

class SharedInstrumentMutexTest : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(kLockTestBench);
    }
};

TEST_F(SharedInstrumentMutexTest, SessionsShareTheLockExactlyWhenOpenOnOneInstrument)
{
    struct Row {
        const char* name;
        std::string second; // empty: the second session stays closed
        std::uint32_t secondType;
        bool shared;
    };
    const Row rows[] = {
        {"the same name", kLockTestGpib, VI_INTF_GPIB, true},
        {"another spelling of the name", "gpib::005", VI_INTF_GPIB, true},
        {"another instrument", kLockTestUsb, VI_INTF_USB, false},
        {"a closed session", "", 0, false},
    };
    for (const Row& row : rows) {
        Connection first;
        Connection second;
        first.OpenOn(kLockTestGpib, VI_INTF_GPIB);
        ASSERT_TRUE(first.IsOpen()) << row.name;
        if (!row.second.empty()) {
            second.OpenOn(row.second, row.secondType);
            ASSERT_TRUE(second.IsOpen()) << row.name;
        }
        {
            MutexLock hold(first.InstrumentMutex());
            EXPECT_EQ(row.shared, HeldForOthers(second.InstrumentMutex())) << row.name;
        }
        {
            MutexLock hold(second.InstrumentMutex());
            EXPECT_EQ(row.shared, HeldForOthers(first.InstrumentMutex())) << row.name;
        }
        EXPECT_FALSE(HeldForOthers(first.InstrumentMutex())) << row.name;
    }
}

TEST_F(SharedInstrumentMutexTest, AReferenceKeptFromConstructionFollowsTheSessionToItsInstrument)
{
    Connection onGpib;
    Connection onUsb;
    onGpib.OpenOn(kLockTestGpib, VI_INTF_GPIB);
    onUsb.OpenOn(kLockTestUsb, VI_INTF_USB);
    auto session = std::make_unique<Connection>();
    Mutex& kept = session->InstrumentMutex(); // as a driver keeps it

    // Which of the two instruments the kept reference stands for.
    auto sharedWith = [&](Connection& other) {
        MutexLock hold(other.InstrumentMutex());
        return HeldForOthers(kept);
    };
    EXPECT_FALSE(sharedWith(onGpib));
    EXPECT_FALSE(sharedWith(onUsb));
    session->OpenOn(kLockTestGpib, VI_INTF_GPIB);
    EXPECT_TRUE(sharedWith(onGpib));
    EXPECT_FALSE(sharedWith(onUsb));
    session->OpenOn(kLockTestUsb, VI_INTF_USB);
    EXPECT_FALSE(sharedWith(onGpib));
    EXPECT_TRUE(sharedWith(onUsb));
    session->Close();
    EXPECT_FALSE(sharedWith(onGpib));
    EXPECT_FALSE(sharedWith(onUsb));
}

TEST_F(SharedInstrumentMutexTest, AHolderKeepsTheInstrumentAcrossOpenAndClose)
{
    Connection other;
    other.OpenOn(kLockTestGpib, VI_INTF_GPIB);
    Connection session;
    {
        MutexLock hold(session.InstrumentMutex());
        MutexLock again(session.InstrumentMutex());
        session.OpenOn(kLockTestGpib, VI_INTF_GPIB);
        ASSERT_TRUE(session.IsOpen());
        EXPECT_TRUE(HeldForOthers(other.InstrumentMutex()));
        session.Close();
        // Still held, as a lock of the session's own now.
        EXPECT_FALSE(HeldForOthers(other.InstrumentMutex()));
        EXPECT_TRUE(HeldForOthers(session.InstrumentMutex()));
        session.OpenOn(kLockTestGpib, VI_INTF_GPIB);
        EXPECT_TRUE(HeldForOthers(other.InstrumentMutex()));
    }
    EXPECT_FALSE(HeldForOthers(other.InstrumentMutex()));
    EXPECT_FALSE(HeldForOthers(session.InstrumentMutex()));
}

TEST_F(SharedInstrumentMutexTest, AThreadThatWaitedWhileTheSessionOpenedHoldsTheInstrument)
{
    Connection other;
    other.OpenOn(kLockTestGpib, VI_INTF_GPIB);
    Connection session;
    std::atomic<int> waits{0};
    session.NoteWaits([&] { ++waits; });
    std::atomic<bool> holding{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread waiter;
    TestSupport::JoinGuard joinWaiter(waiter, [&] { release.set_value(); });
    {
        MutexLock hold(session.InstrumentMutex());
        waiter = std::thread([&session, &holding, released] {
            MutexLock waited(session.InstrumentMutex());
            holding = true;
            released.wait();
        });
        // Queued for the session's own lock before the session opens: the
        // opening hands the waiter over to the instrument's lock.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return waits.load() == 1; }));
        session.OpenOn(kLockTestGpib, VI_INTF_GPIB);
        ASSERT_TRUE(session.IsOpen());
        EXPECT_FALSE(holding);
    }
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return holding.load(); }));
    EXPECT_TRUE(other.InstrumentMutex().IsLocked());
    release.set_value();
    waiter.join();
    EXPECT_FALSE(other.InstrumentMutex().IsLocked());
}

// A wait given up while the lock was on its way (the window closed as the
// instrument came free) does not take it: the next waiter gets it.
TEST_F(SharedInstrumentMutexTest, AWaitNoLongerWantedWhenTheLockComesLeavesItToTheNext)
{
    Connection holder;
    Connection givingUp;
    Connection next;
    for (Connection* c : {&holder, &givingUp, &next}) {
        c->OpenOn(kLockTestGpib, VI_INTF_GPIB);
        ASSERT_TRUE(c->IsOpen());
    }
    std::atomic<bool> wanted{true};
    // Ends both waits, should a regression leave them waiting.
    std::atomic<bool> stopped{false};
    const auto notStopped = [&] { return !stopped.load(); };
    givingUp.WaitWhile(notStopped, [&] { return wanted.load(); });
    next.WaitWhile(notStopped, nullptr);
    const auto queued = [&] { return holder.Shared().WaitingForTest().queued; };

    std::atomic<bool> tookIt{true};
    std::atomic<bool> nextHeld{false};
    std::thread first;
    std::thread second;
    // Joined once the holder has let go, on every way out.
    TestSupport::JoinGuard joinFirst(first, [&] { stopped = true; });
    TestSupport::JoinGuard joinSecond(second, [&] { stopped = true; });
    {
        MutexLock hold(holder.InstrumentMutex());
        first = std::thread([&] {
            tookIt = givingUp.Shared().LockOrGiveUp();
            if (tookIt)
                givingUp.Shared().Unlock();
        });
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return queued() == 1; }));
        second = std::thread([&] {
            nextHeld = next.Shared().LockOrGiveUp();
            if (nextHeld)
                next.Shared().Unlock();
        });
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return queued() == 2; }));
        wanted = false;
    }
    {
        TestSupport::Watchdog watchdog([&] { stopped = true; });
        first.join();
        second.join();
    }

    EXPECT_FALSE(tookIt) << "the wait given up took the lock";
    EXPECT_TRUE(nextHeld);
    EXPECT_FALSE(HeldForOthers(holder.InstrumentMutex()));
}

} // namespace
