/*
 * Checks a repeating timer whose ticks arrive through the event loop by default or, in direct
 * mode, on the timer's own thread. A counter connected to the tick compares the thread it runs on
 * with the one that created it. The tests wait for a number of ticks instead of a fixed time, and
 * queued ticks arrive only while the loop is pumped.
 */
#include "foundation/SoftwareTimer.h"
#include "platform/os/Os.h"

#include "concurrency_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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
    // Atomic because in direct mode the timer's thread counts while the test reads.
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
        // Declared before the timer and so destroyed after it; a late tick can't reach a dead
        // counter.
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
        // Waits without pumping, since direct ticks need no event loop.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return counter.ticks.load() >= 2; }));
    }
    // Read after the timer is gone, so no tick can fall between the two loads.
    EXPECT_EQ(counter.offGuiThread.load(), counter.ticks.load());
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
    // Gives a tick still queued several chances to show itself.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.ticks.load(), delivered);
}

} // namespace
