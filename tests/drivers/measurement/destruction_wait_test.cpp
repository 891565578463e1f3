// A session or driver destroyed on the GUI thread while another session's
// question holds its instrument: the destructor's close (and a driver's last
// command) waits for the question, and that wait calls nothing out: no wait
// callback, no event processing inside the destructor, where a handler could
// reach the half-destroyed driver.
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/spectrum/E444x.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/sim/SimSync.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/NotifyCall.h"
#include "tests/support/ObservedSession.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::kWaitBound;
using Visa::Answer;
using Visa::SimBench;
using Lines = std::vector<std::string>;

const std::string kInstrument = "GPIB0::18::INSTR";
// Fifty of the wait's 1 ms bounds: time for a wait that calls out to do so.
constexpr std::chrono::milliseconds kStepWindow{50};

class DestructionWait : public TestSupport::SimBenchFixture {};

TEST_F(DestructionWait, ADestructorWaitsForTheInstrumentWithoutCallingOut)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Tolvex::VisaScpi>()> make;
        Lines sentByTheDestructor;
    };
    const std::vector<Row> rows = {
        {"a session", [] { return std::make_unique<Tolvex::VisaScpi>(); }, {}},
        {"a 34401A driver", [] { return std::make_unique<Tolvex::Hp34401>(); }, {}},
        {"an E4440A driver, whose close writes", [] { return std::make_unique<Tolvex::E444x>(); },
         {"DISP:FSCR OFF"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Bench(R"({"resources": [{"descriptor": "GPIB0::18::INSTR", "instrument": {"identity": "ACME,M18,SN18,1.0"}}]})");
        TestSupport::ObservedSession holder;
        TestSupport::OpenOn(holder, kInstrument, VI_INTF_GPIB);
        std::unique_ptr<Tolvex::VisaScpi> going = row.make();
        TestSupport::OpenOn(*going, kInstrument, VI_INTF_GPIB);
        ASSERT_TRUE(holder.IsOpen());
        ASSERT_TRUE(going->IsOpen());
        std::atomic<int> callbacks{0};
        TestSupport::NotifyCall counting([&] { ++callbacks; });
        counting.Attach(going->IoWaitEvent);

        Visa::HeldLine held(kInstrument, "READ?", Answer::Text("+1.5"));
        ASSERT_TRUE(held.Installed());
        std::thread asking([&] { holder.Query("READ?"); });
        TestSupport::JoinGuard joinAsking(asking, [&] { held.Release(); });
        ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));

        // Lets the question go once the destructor has waited for the
        // instrument long enough that a wait calling out would have raised
        // the callback (it does after each millisecond without the
        // instrument), or as soon as it has.
        Tolvex::SharedInstrumentMutex::WaitsForTest seen;
        bool queued = false;
        std::thread releaser([&] {
            queued = TestSupport::WaitUntil([&] { return holder.Waits().queued == 1; });
            seen = holder.Waits();
            TestSupport::WaitUntil([&] { return callbacks > 0; }, kStepWindow);
            held.Release();
        });
        TestSupport::JoinGuard joinReleaser(releaser, [&] { held.Release(); });
        going.reset();
        releaser.join();
        asking.join();

        EXPECT_TRUE(queued) << "the destructor did not wait for the question";
        EXPECT_EQ(0u, seen.withStep) << "the destructor's wait runs the wait callback";
        EXPECT_EQ(0, callbacks.load()) << "the destructor's wait raised the wait callback";
        const Lines received = SimBench::ReceivedLines(kInstrument);
        const auto question = std::find(received.begin(), received.end(), "READ?");
        ASSERT_NE(received.end(), question);
        EXPECT_EQ(row.sentByTheDestructor, Lines(question + 1, received.end()));
    }
}

} // namespace
