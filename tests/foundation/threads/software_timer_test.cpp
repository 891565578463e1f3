#include "foundation/threads/SoftwareTimer.h"
#include "platform/os/Os.h"

#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using TestSupport::PumpUntil;

class TickCounter {
public:
    void OnTick(Sylvarn::NotifyEvent&)
    {
        ++ticks;
        if (Platform::CurrentThreadId() != guiThread)
            ++offGuiThread;
    }

    const uint32_t guiThread = Platform::CurrentThreadId();
    std::atomic<int> ticks{0};
    std::atomic<int> offGuiThread{0};
};

TEST(SoftwareTimerTest, StartsDisabledWithAOneSecondPeriod)
{
    Tolvex::SoftwareTimer timer(false);
    EXPECT_FALSE(timer.IsEnabled());
    EXPECT_EQ(timer.Period(), 1000);
    EXPECT_EQ(timer.Name(), "SoftwareTimer");
    EXPECT_EQ(timer.tick.Mode(), 1);
    timer.SetPeriod(25);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.Period(), 25);
    EXPECT_TRUE(timer.IsEnabled());
}

TEST(SoftwareTimerTest, TicksRepeatedlyOnTheGuiThreadWhileEnabled)
{
    for (bool skipFirst : {false, true}) {
        TickCounter counter;
        Tolvex::SoftwareTimer timer(skipFirst);
        timer.tick.Connect(&counter, &TickCounter::OnTick);
        timer.SetPeriod(5);
        timer.SetEnabled(true);
        ASSERT_TRUE(PumpUntil([&] { return counter.ticks.load() >= 3; })) << skipFirst;
        EXPECT_EQ(counter.offGuiThread.load(), 0);
    }
}

TEST(SoftwareTimerTest, DirectModeTicksOnTheTimerThread)
{
    TickCounter counter;
    {
        Tolvex::SoftwareTimer timer(false);
        timer.tick.SetMode(0);
        EXPECT_EQ(timer.tick.Queue(), nullptr);
        timer.tick.Connect(&counter, &TickCounter::OnTick);
        timer.SetPeriod(1);
        timer.SetEnabled(true);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return counter.ticks.load() >= 2; }));
    }
    EXPECT_EQ(counter.offGuiThread.load(), counter.ticks.load());
}

// Direct mode: each tick notes, on the timer thread, how many enabled periods
// had elapsed when it was raised.
class PeriodLog {
public:
    void OnTick(Sylvarn::NotifyEvent&)
    {
        std::lock_guard<std::mutex> guard(lock_);
        periods_.push_back(timer->ElapsedPeriods());
    }
    std::vector<std::uint64_t> Periods() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return periods_;
    }
    std::size_t Ticks() const { return Periods().size(); }

    const Tolvex::SoftwareTimer* timer = nullptr; // set before the timer is enabled

private:
    mutable std::mutex lock_;
    std::vector<std::uint64_t> periods_;
};

// Waits until the timer's loop has run `count` more full waits than now.
bool WaitForLoopWaits(const Tolvex::SoftwareTimer& timer, std::uint64_t count)
{
    const std::uint64_t target = timer.ElapsedWaits() + count;
    return TestSupport::WaitUntil([&] { return timer.ElapsedWaits() >= target; });
}

TEST(SoftwareTimerTest, TicksOncePerEnabledPeriodAndNeverWhileDisabled)
{
    for (bool skipFirst : {false, true}) {
        SCOPED_TRACE(skipFirst ? "skip first" : "no skip");
        PeriodLog log;
        Tolvex::SoftwareTimer timer(skipFirst);
        log.timer = &timer;
        timer.tick.SetMode(0);
        timer.tick.Connect(&log, &PeriodLog::OnTick);
        timer.SetPeriod(1);

        // Disabled from the start: the loop polls, nothing elapses, nothing ticks.
        ASSERT_TRUE(WaitForLoopWaits(timer, 20));
        EXPECT_EQ(log.Ticks(), 0u);
        EXPECT_EQ(timer.ElapsedPeriods(), 0u);

        timer.SetEnabled(true);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return log.Ticks() >= 3; }));

        // A pass that saw the timer enabled just before it was disabled still
        // ticks; the next full wait comes after that tick.
        timer.SetEnabled(false);
        ASSERT_TRUE(WaitForLoopWaits(timer, 1));
        const std::size_t ticksWhenDisabled = log.Ticks();
        const std::uint64_t periodsWhenDisabled = timer.ElapsedPeriods();
        ASSERT_TRUE(WaitForLoopWaits(timer, 20));
        EXPECT_EQ(log.Ticks(), ticksWhenDisabled);
        EXPECT_EQ(timer.ElapsedPeriods(), periodsWhenDisabled);

        timer.SetEnabled(true);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return log.Ticks() >= ticksWhenDisabled + 3; }));
        timer.SetEnabled(false);
        ASSERT_TRUE(WaitForLoopWaits(timer, 1));

        // Every enabled period ticked, in order, except the very first one of a
        // skip-first timer; re-enabling does not skip again.
        const std::vector<std::uint64_t> periods = log.Periods();
        const std::uint64_t skipped = skipFirst ? 1 : 0;
        for (std::size_t i = 0; i < periods.size(); ++i)
            EXPECT_EQ(periods[i], i + 1 + skipped) << "tick " << i;
        EXPECT_EQ(timer.ElapsedPeriods(), periods.size() + skipped);
    }
}

TEST(SoftwareTimerTest, NoTickIsDeliveredAfterTheTimerIsDestroyed)
{
    TickCounter counter;
    auto timer = std::make_unique<Tolvex::SoftwareTimer>(false);
    timer->tick.Connect(&counter, &TickCounter::OnTick);
    timer->SetPeriod(1);
    timer->SetEnabled(true);
    // Ticks pile up while the loop does not run; the first pump delivers them.
    ASSERT_TRUE(PumpUntil([&] { return counter.ticks.load() >= 1; }));
    timer.reset();
    const int delivered = counter.ticks.load();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.ticks.load(), delivered);
}

} // namespace
