// The delay line's support thread against other threads: a caller waiting in
// SetDelay while the driver is destroyed leaves before the members it waits
// on go, and an offset set on one thread while another sets delays gives
// every delay one offset.
#include "drivers/measurement/delayline/Pdl10.h"

#include "platform/visa/sim/SimSync.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TestSupport::Bus;
using TestSupport::kWaitBound;
using TestSupport::SimulatedInstrument;

// A PDL 10A whose test can see its destruction begin.
class WatchedPdl10 : public Tolvex::Pdl10 {
public:
    const Tolvex::Thread& Support() const { return SupportThread(); }
};

class DelayLineThreads : public TestSupport::DriverFixture<WatchedPdl10> {
protected:
    SimulatedInstrument Instrument() const override { return {Bus::Gpib, "Colby Instruments,PDL 10A,A1234,2.0"}; }

    std::unique_ptr<WatchedPdl10> OpenedLine()
    {
        auto line = std::make_unique<WatchedPdl10>();
        line->SetResources({TestSupport::RecordOf(instrument())});
        line->Open();
        return line;
    }
};

// The calling thread runs only when nothing else wants the processor, so
// that it wakes as late as it can.
void RunAtIdlePriority()
{
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

// A caller waits in SetDelay for its own delay, which the support thread is
// writing, when the driver is destroyed. The destructor finishes the write,
// ends the thread and returns only once the caller, woken at idle priority,
// has left: before, it freed the lock and the condition the caller still
// had to take on its way out (a use after free under AddressSanitizer).
TEST_F(DelayLineThreads, ADestructionWaitsForTheCallerWaitingInSetDelay)
{
    constexpr int kRounds = 100;
    const std::string command = "DEL 1.000000e-10";
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<WatchedPdl10> line = OpenedLine();
        ASSERT_TRUE(line->IsOpen());
        Visa::HeldLine held(Descriptor(), command);
        double applied = 0.0;
        std::atomic<bool> stopRequested{false};
        {
            // On a way out before the destruction, the caller's delay goes
            // through and the line outlives the caller.
            std::vector<std::thread> threads;
            TestSupport::JoinGuard joined(threads, [&] { held.Release(); });
            WatchedPdl10* const caller = line.get();
            threads.emplace_back([&applied, caller] {
                RunAtIdlePriority();
                applied = caller->SetDelay(1e-10, true);
            });
            // The support thread is writing the caller's delay: the caller
            // waits for it.
            ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
            const Tolvex::Thread& support = line->Support();
            threads.emplace_back([&] {
                stopRequested = TestSupport::WaitUntil([&] { return support.IsStopRequested(); });
                held.Release();
            });
            line.reset();
        }
        EXPECT_TRUE(stopRequested);
        EXPECT_EQ(1e-10, applied);
    }
}

// Counts the completions delivered on the GUI thread.
struct Completions {
    void OnCompletion(Tolvex::ProcessCompletionEvent&) { ++count; }
    int count = 0;
};

// Offsets set on one thread while delays are set on another: each delay is
// clamped to the offset it was given and sent relative to that same offset,
// so a delay below the range always sends "DEL 0", whichever offset it met.
TEST_F(DelayLineThreads, EachDelayUsesOneOffsetWhileAnotherThreadSetsIt)
{
    constexpr int kDelays = 200;
    WatchedPdl10& line = driver();
    std::atomic<bool> stop{false};
    std::atomic<int> offsetsSet{0};
    std::vector<double> applied;
    Completions completions;
    line.CompletionHandler.Connect(&completions, &Completions::OnCompletion);
    {
        std::vector<std::thread> threads;
        TestSupport::JoinGuard joined(threads, [&] { stop = true; });
        threads.emplace_back([&] {
            for (int i = 0; !stop; ++i) {
                line.SetOffset(i % 2 == 0 ? 1e-9 : 2e-9);
                ++offsetsSet;
            }
        });
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return offsetsSet > 0; }));
        for (int i = 0; i < kDelays; ++i)
            applied.push_back(line.SetDelay(-1.0, false));
    }
    // Every delay served: the support thread is done with the driver when the test ends.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return completions.count == kDelays; }));
    EXPECT_EQ(std::size_t(kDelays), Visa::ReceivedCount(Descriptor(), "DEL 0.000000e+00"));
    for (double delay : applied)
        EXPECT_TRUE(delay == 1e-9 || delay == 2e-9) << delay;
}

} // namespace
