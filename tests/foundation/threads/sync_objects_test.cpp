/*
 * Checks how events, semaphores, the recursive mutex and sets of waitable objects signal, count
 * and wake, on one thread and across several. A wait takes milliseconds: 0 asks without blocking
 * and -1 waits without a bound. A set answers with the code its member was added under, with 0 on
 * a time-out and with -1 once it is disarmed. Join guards are declared after the objects and
 * threads they use, so on an early exit they release and join before those are destroyed.
 */
#include "foundation/threads/MultipleObjects.h"
#include "foundation/threads/Mutex.h"
#include "foundation/threads/Semaphore.h"
#include "foundation/threads/WaitableEvent.h"

#include "tests/support/JoinGuard.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Tolvex::Event;
using Tolvex::MultipleObjects;
using Tolvex::Semaphore;
using TestSupport::kWaitBoundMs;

TEST(SyncEvent, AutoResetLetsOneWaitThroughPerSignal)
{
    Event event(false, false);
    EXPECT_FALSE(event.IsSignalled());
    EXPECT_FALSE(event.Wait(0));
    // The failed waits must leave nothing behind: the signal set next is still there to be taken.
    EXPECT_FALSE(event.Wait(20));

    // Two sets before a wait count as one signal.
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.IsSignalled());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSignalled());
    EXPECT_FALSE(event.Wait(0));

    // Probe looks without consuming.
    event.Set();
    EXPECT_TRUE(event.Probe());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Probe());
}

TEST(SyncEvent, ManualResetLetsEveryWaitThroughUntilReset)
{
    // The first argument selects manual reset, the second the starting state.
    Event event(true, true);
    EXPECT_TRUE(event.IsSignalled());
    // One wait would pass on an auto-reset event too; the second and third show that the signal is
    // not consumed.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Probe());
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSignalled());
    EXPECT_FALSE(event.Wait(0));
}

TEST(SyncEvent, ManualResetReleasesEveryBlockedWaiter)
{
    Event event(true, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    // The waiters have no time limit, so the guard has to set the event before it can join them.
    // Setting it once more does no harm, as it stays signalled.
    TestSupport::JoinGuard joinWaiters(waiters, [&] { event.Set(); });
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(-1))
                ++passed;
        });
    // There is no need to wait until the threads block: the event stays set, so a thread that
    // reaches its wait later passes as well.
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(passed.load(), 4);
}

TEST(SyncEvent, AutoResetHandsEachSignalToExactlyOneWaiter)
{
    // Waiters consume signals one at a time; none is lost or duplicated.
    Event event(false, false);
    constexpr int waiterCount = 4;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    // A waiter left without a signal gives up at its bound.
    TestSupport::JoinGuard joinWaiters(waiters);
    for (int i = 0; i < waiterCount; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(kWaitBoundMs))
                ++passed;
        });
    for (int i = 1; i <= waiterCount; ++i) {
        event.Set();
        // The next signal must wait until this one is taken, because two sets before a wait merge
        // into one. Without this pause four sets could let three waiters through and leave the
        // fourth to time out. Comparing for equality also catches a signal that let two waiters
        // pass.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return passed.load() == i; }));
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(passed.load(), waiterCount);
    EXPECT_FALSE(event.IsSignalled());
}

TEST(SyncEvent, TimedWaitEndsWhenSetFromAnotherThread)
{
    Event event(false, false);
    // The set may come before or after this thread starts waiting. An auto-reset event keeps its
    // signal until a wait takes it, so both orders give true.
    auto waiter = std::async(std::launch::async, [&] { return event.Wait(kWaitBoundMs); });
    event.Set();
    EXPECT_TRUE(waiter.get());
}

TEST(SyncSemaphore, CountIsCappedAtTheMaximum)
{
    Semaphore semaphore(2, 2);
    EXPECT_EQ(semaphore.Count(), 2u);
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.IsSignalled());

    // A release beyond the maximum still succeeds: of 5 units 2 fit and the rest are dropped. A
    // release of 0 is refused and leaves the count alone.
    EXPECT_TRUE(semaphore.Release(5));
    EXPECT_EQ(semaphore.Count(), 2u);
    EXPECT_FALSE(semaphore.Release(0));
    EXPECT_EQ(semaphore.Count(), 2u);

    semaphore.Clear();
    EXPECT_EQ(semaphore.Count(), 0u);
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(SyncSemaphore, ConstructionTakesTheSmallerCountAsUnsigned)
{
    struct Case {
        int initial;
        int maximum;
        uint32_t count;
    };
    // Read as unsigned, -1 is 4294967295, the largest count, and so sets no practical limit: 7
    // with -1 starts at 7, while 5 with 3 starts at 3.
    const Case cases[] = {{5, 3, 3u}, {0, 3, 0u}, {7, -1, 7u}, {-1, -1, 4294967295u}};
    for (const auto& c : cases) {
        Semaphore semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore.Count(), c.count) << c.initial << "/" << c.maximum;
        EXPECT_EQ(semaphore.IsSignalled(), c.count != 0);
    }
    // One below the limit, adding 10 in 32 bits would wrap round to 8. The count has to stop at
    // 4294967295 instead.
    Semaphore unlimited(4294967294u, -1);
    unlimited.Release(10);
    EXPECT_EQ(unlimited.Count(), 4294967295u);
}

TEST(SyncSemaphore, ProducersAndConsumersAgreeOnTheCount)
{
    // With a low maximum, releases that run ahead of the consumers would be dropped and the totals
    // could not match. Here 4 producers release 500 units each and 4 consumers take 500 each, so
    // 2000 are taken and 0 remain.
    Semaphore semaphore(0, -1);
    constexpr int perThread = 500;
    constexpr int threads = 4;
    std::atomic<int> taken{0};
    std::vector<std::thread> workers;
    // A consumer short of releases would otherwise wait out its bound at every take.
    TestSupport::JoinGuard joinWorkers(workers, [&] { semaphore.Release(threads * perThread); });
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (int n = 0; n < perThread; ++n)
                semaphore.Release(1);
        });
        workers.emplace_back([&] {
            for (int n = 0; n < perThread; ++n)
                if (semaphore.Wait(kWaitBoundMs))
                    ++taken;
        });
    }
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(taken.load(), threads * perThread);
    EXPECT_EQ(semaphore.Count(), 0u);
}

TEST(SyncMultipleObjects, FirstAddedSignalledMemberWins)
{
    struct Case {
        bool manualStop;
        std::vector<int> codes; // answers of consecutive waits
    };
    // A wait consumes the signal of the member it reports. The auto-reset stop therefore answers
    // once, then the other event, then nothing (0). The manual-reset stop stays signalled and
    // keeps hiding the other event.
    const Case cases[] = {
        {false, {1000, 1001, 0}},
        {true, {1000, 1000}},
    };
    for (const auto& c : cases) {
        Event stop(c.manualStop, false);
        Event other(false, false);
        MultipleObjects set;
        ASSERT_TRUE(set.Add(&stop, 1000));
        ASSERT_TRUE(set.Add(&other, 1001));
        // The later member is signalled first, so the expected answers show that the order of
        // adding decides, not the order of signalling.
        other.Set();
        stop.Set();
        for (int code : c.codes)
            EXPECT_EQ(set.WaitAny(0), code) << "manual " << c.manualStop;
    }
}

TEST(SyncMultipleObjects, MemberSignalledBeforeAddingAnswersAtOnce)
{
    Semaphore work(1, 5);
    MultipleObjects set;
    // A null member is refused, and the refusal does not disarm the set: the waits below still
    // answer.
    EXPECT_FALSE(set.Add(nullptr, 5));
    ASSERT_TRUE(set.Add(&work, 1003));
    EXPECT_EQ(set.WaitAny(0), 1003);
    // The set's wait took the single unit itself, so the caller must not wait on the semaphore
    // again for the same work.
    EXPECT_EQ(work.Count(), 0u);
    EXPECT_EQ(set.WaitAny(0), 0);
}

TEST(SyncObjects, TimedWaitWithNothingSignalledLastsAtLeastItsTime)
{
    // A time-out may come late on a loaded machine, never early: a wait that
    // ends at once makes every caller polling in 1 ms steps spin.
    Event event(false, false);
    Semaphore semaphore(0, 1);
    Event member(false, false);
    MultipleObjects set;
    ASSERT_TRUE(set.Add(&member, 1000));
    // The lambdas bring three kinds of wait to one form in which false means time-out. For the set
    // that is the code 0; a -1 from a disarmed set would turn into true and fail the check.
    const std::pair<const char*, std::function<bool(int)>> waits[] = {
        {"event", [&](int ms) { return event.Wait(ms); }},
        {"semaphore", [&](int ms) { return semaphore.Wait(ms); }},
        {"set", [&](int ms) { return set.WaitAny(ms) != 0; }},
    };
    for (const auto& [name, wait] : waits) {
        for (int milliseconds : {1, 2, 5}) {
            // The start is read before the call, so the measured span covers the whole wait, and
            // the steady clock is not moved by changes to the system time.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(wait(milliseconds)) << name;
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(milliseconds))
                << name << ", " << milliseconds << " ms";
        }
    }
}

TEST(SyncMultipleObjects, WakesWhenAnotherThreadSignals)
{
    Event stop(true, false);
    Semaphore work(0, -1);
    MultipleObjects set;
    set.Add(&stop, 1000);
    set.Add(&work, 1003);
    // Whether the release comes before or during the wait, the answer is 1003, since the semaphore
    // holds its unit and stop is never signalled.
    auto waiter = std::async(std::launch::async, [&] { return set.WaitAny(-1); });
    work.Release(1);
    EXPECT_EQ(waiter.get(), 1003);
}

TEST(SyncMultipleObjects, EmptyRemovedOrDestroyedMemberDisarmsForGood)
{
    MultipleObjects empty;
    // An unbounded wait on an empty set returns -1 at once, as no member could ever end it.
    EXPECT_EQ(empty.WaitAny(-1), -1);

    Event kept(false, true);
    MultipleObjects removed;
    removed.Add(&kept, 1);
    removed.Remove(&kept);
    EXPECT_EQ(removed.WaitAny(-1), -1);
    // Adding the event again does not revive the set. The event has been signalled since its
    // construction, so a working set would answer 2 here.
    removed.Add(&kept, 2);
    EXPECT_EQ(removed.WaitAny(-1), -1);

    MultipleObjects destroyed;
    {
        Event member(false, false);
        destroyed.Add(&kept, 1);
        destroyed.Add(&member, 2);
    }
    // The event that remains is signalled, yet losing one member disarms the whole set. The second
    // call shows that -1 is a lasting state, not a notice given once.
    EXPECT_EQ(destroyed.WaitAny(-1), -1);
    EXPECT_EQ(destroyed.WaitAny(-1), -1);
}

TEST(SyncMultipleObjects, DestroyingAMemberReleasesABlockedWaiter)
{
    MultipleObjects set;
    auto member = std::make_unique<Event>(false, false);
    set.Add(member.get(), 1);
    std::atomic<bool> waiting{false};
    auto waiter = std::async(std::launch::async, [&] {
        // Raised just before the wait, so it shows that the thread has started, not that it is
        // blocked. If the member goes first, the waiter finds the set disarmed and still gets -1.
        waiting = true;
        return set.WaitAny(-1);
    });
    TestSupport::JoinGuard joinWaiter(waiter, [&] { member.reset(); });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return waiting.load(); }));
    member.reset();
    // The bounded wait comes first because get() on a waiter that was not released would block
    // without limit.
    ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(kWaitBoundMs)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), -1);
}

TEST(SyncMultipleObjects, SetDestroyedBeforeItsMembersLeavesThemUsable)
{
    Event event(false, false);
    {
        MultipleObjects twice;
        twice.Add(&event, 1);
        // The same event is registered under two codes but removed with one call, so the set's
        // destructor has to cope with whatever that call leaves.
        twice.Add(&event, 2);
        twice.Remove(&event);
        MultipleObjects removed;
        removed.Add(&event, 1);
        removed.Remove(&event);
    }
    // A set that forgot to unregister would be called here after it is gone.
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(0));
}

TEST(SyncMultipleObjects, DrainDiscardsPendingNotifications)
{
    Event event(false, false);
    MultipleObjects set;
    set.Add(&event, 1);
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait(0)); // consumed behind the set's back
    set.Drain();
    // The answer is 0 and not -1: draining drops old notifications but leaves the set armed.
    EXPECT_EQ(set.WaitAny(0), 0);
}

TEST(SyncMutex, IsLockedOnlyForOtherThreads)
{
    Tolvex::Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    mutex.Lock(); // recursive
    EXPECT_FALSE(mutex.IsLocked());
    // The launch policy matters: a deferred call would run inside get() on the owning thread and
    // answer false.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return mutex.IsLocked(); }).get());
    mutex.Unlock();
    // Two locks need two unlocks: after the first the depth is 1, and other threads still see the
    // mutex as held.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return mutex.IsLocked(); }).get());
    mutex.Unlock();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.IsLocked(); }).get());
}

} // namespace
