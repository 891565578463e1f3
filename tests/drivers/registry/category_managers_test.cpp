// The ten category managers themselves: one object each, their exact
// messages, their deletion at process exit after the VISA layer's last use
// and in the reverse order of their creation, and the GUI-thread rule.
#include "drivers/registry/ArbInstrument.h"
#include "drivers/registry/AttenuatorInstrument.h"
#include "drivers/registry/CounterInstrument.h"
#include "drivers/registry/DaqInstrument.h"
#include "drivers/registry/DelayLineInstrument.h"
#include "drivers/registry/DvmInstrument.h"
#include "drivers/registry/GuiThreadCheck.h"
#include "drivers/registry/MuxInstrument.h"
#include "drivers/registry/PowerMeterInstrument.h"
#include "drivers/registry/RfArbInstrument.h"
#include "drivers/registry/SpectrumInstrument.h"
#include "instrument/discovery/ResourceCache.h"
#include "platform/visa/sim/SimSync.h"
#include "tests/drivers/registry/RegistryBench.h"
#include "tests/drivers/registry/TestDrivers.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace RegistryTest {
namespace {

template <class M>
struct Messages;
#define REGISTRY_MESSAGES(Manager, Empty)                                                                           \
    template <>                                                                                                     \
    struct Messages<Tolvex::Manager> {                                                                              \
        static constexpr const char* kEmpty = Empty;                                                                \
    }
REGISTRY_MESSAGES(ArbInstrument, "No Arbs detected");
REGISTRY_MESSAGES(RfArbInstrument, "No RfArbs detected");
REGISTRY_MESSAGES(DvmInstrument, "No Dvms detected");
REGISTRY_MESSAGES(CounterInstrument, "No Counters detected");
REGISTRY_MESSAGES(AttenuatorInstrument, "No Attenuators detected");
REGISTRY_MESSAGES(PowerMeterInstrument, "No power meters detected");
REGISTRY_MESSAGES(DaqInstrument, "No Daqs detected");
REGISTRY_MESSAGES(SpectrumInstrument, "No spectrum analyzers detected");
REGISTRY_MESSAGES(MuxInstrument, "No multiplexers detected");
REGISTRY_MESSAGES(DelayLineInstrument, "No delay lines detected");
#undef REGISTRY_MESSAGES

std::string Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

template <class Manager>
class CategoryManagersTest : public RegistryBench {};

using Managers = ::testing::Types<Tolvex::ArbInstrument, Tolvex::RfArbInstrument, Tolvex::DvmInstrument,
                                  Tolvex::CounterInstrument, Tolvex::AttenuatorInstrument,
                                  Tolvex::PowerMeterInstrument, Tolvex::DaqInstrument, Tolvex::SpectrumInstrument,
                                  Tolvex::MuxInstrument, Tolvex::DelayLineInstrument>;
TYPED_TEST_SUITE(CategoryManagersTest, Managers);

TYPED_TEST(CategoryManagersTest, InstanceIsOneObjectForEveryCallerAndEveryThread)
{
    TypeParam& manager = TypeParam::Instance();
    EXPECT_EQ(&manager, &TypeParam::Instance());

    // Once the GUI thread has it, any thread may take it.
    std::vector<TypeParam*> seen(4, nullptr);
    std::vector<std::thread> threads;
    TestSupport::JoinGuard joinThreads(threads);
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &TypeParam::Instance(); });
    for (auto& t : threads)
        t.join();
    for (TypeParam* other : seen)
        EXPECT_EQ(&manager, other);
}

TYPED_TEST(CategoryManagersTest, WithNothingDiscoveredEveryRequestGivesTheEmptyListText)
{
    TypeParam& manager = TypeParam::Instance();
    ResourceRecord record;
    record.model = "ANY";
    for (std::uint32_t index : {0u, 1u, 1000u})
        EXPECT_EQ(Messages<TypeParam>::kEmpty, Thrown([&] { manager.GetByIndex(index); })) << index;
    EXPECT_EQ(Messages<TypeParam>::kEmpty, Thrown([&] { manager.Get(record); }));
}

// ---- Process exit --------------------------------------------------------------

// A manager whose end shows in the standard error output, and lets a held
// line go when one is given; created by Instance().
template <int N>
class ExitOrderManager : public Tolvex::CategoryManager<ExitOrderManager<N>, Tolvex::MuxCategory> {
public:
    ~ExitOrderManager() override
    {
        const std::string line = "deleted manager " + std::to_string(N) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (releasedAtEnd != nullptr)
            releasedAtEnd->Release();
    }

    inline static Visa::HeldLine* releasedAtEnd = nullptr;

private:
    friend class Tolvex::CategoryManager<ExitOrderManager<N>, Tolvex::MuxCategory>;
    ExitOrderManager() : Tolvex::CategoryManager<ExitOrderManager<N>, Tolvex::MuxCategory>(Table()) {}

    static const Tolvex::DriverTable<Tolvex::VisaMuxBase>& Table()
    {
        static const Tolvex::DriverTable<Tolvex::VisaMuxBase> table{
            Tolvex::DriverRow<Tolvex::VisaMuxBase>::Of<TestMux<0>>("EX7204L")};
        return table;
    }

public:
    void OnCompleted(Tolvex::ProcessCompletionEvent&) { ++completions; }
    int completions = 0;
};

using CategoryManagersExitDeathTest = RegistryBench;

// In a process of its own, which ends through exit with every manager still
// alive. The VISA layer was set up before the first manager (the test
// program checks its backend first), so an exit handler registered at static
// initialisation would run after the layer's end; the managers' handlers are
// registered when they are created and must run while it still stands.
TEST_F(CategoryManagersExitDeathTest, ManagersAreDeletedAtExitInReverseOrderWhileTheVisaLayerStands)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto& first = ExitOrderManager<1>::Instance();
            Tolvex::ArbInstrument::Instance();
            auto& second = ExitOrderManager<2>::Instance();
            Tolvex::DelayLineInstrument::Instance();
            Scan(first);
            Scan(second);
            const bool found = first.Scanner().Resources().size() == 1 && second.Scanner().Resources().size() == 1;
            std::fprintf(stderr, "scanned: %s\n", found ? "yes" : "no");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "scanned: yes\n.*deleted manager 2\n.*deleted manager 1\n");
}

void ReportCachedRecordsAtExit()
{
    std::fprintf(stderr, "cached at exit: %zu\n", Tolvex::ResourceCache::Records().size());
}

// Touches nothing of the discovery before the test does: in the test's own
// process the resource cache is first used by the manager's first scan.
using ManagerFirstScanExitDeathTest = TestSupport::SimBenchFixture;

// The process exits while a manager's first scan waits for an instrument's
// identity. That scan made the resource cache, after the manager had
// registered its exit handler; the manager is deleted at exit, lets the scan
// go on and waits for its end, and the scan stores what it found in the cache
// last. An exit handler that runs after the manager's still finds it there.
TEST_F(ManagerFirstScanExitDeathTest, AScanEndingWhileItsManagerIsDeletedAtExitStillFillsTheCache)
{
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Acme Switching,EX7204L,S1,1.0"}},
      {"descriptor": "GPIB0::2::INSTR", "instrument": {"identity": "Acme Switching,EX7204L,S2,1.0"}},
      {"descriptor": "GPIB0::3::INSTR", "instrument": {"identity": "ACME,STUB,1,1.0"}}]})");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Outlives the manager: made before it.
            static Visa::HeldLine identity("GPIB0::2::INSTR", "*IDN?",
                                           Visa::Answer::Text("Acme Switching,EX7204L,S2,1.0"));
            ExitOrderManager<3>::releasedAtEnd = &identity;
            std::atexit(&ReportCachedRecordsAtExit); // runs after the manager's handler
            ExitOrderManager<3>::Instance().Rescan("(GPIB)?*INSTR");
            const bool held = identity.WaitUntilHeld(1, TestSupport::kWaitBound);
            std::fprintf(stderr, "scan held at exit: %s\n", held ? "yes" : "no");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "scan held at exit: yes\n.*deleted manager 3\n.*cached at exit: 3\n");
}

// ---- The GUI-thread rule ---------------------------------------------------------

TEST(RegistryGuiThread, TheCheckPassesOnTheGuiThreadAndTracesAnyOtherThread)
{
    TestSupport::TraceLines trace;
    EXPECT_TRUE(Tolvex::CheckGuiThread("DvmInstrument", "Get"));
    bool onWorker = true;
    std::thread([&] { onWorker = Tolvex::CheckGuiThread("DvmInstrument", "Get"); }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_EQ(1, trace.Count("DvmInstrument::Get called off the GUI thread"));
}

// A Get off the GUI thread: traced in every build, the end of the program in
// debug builds.
TEST(RegistryGuiThreadDeathTest, AGetOffTheGuiThreadIsTracedAndStopsDebugBuilds)
{
    Tolvex::CounterInstrument& manager = Tolvex::CounterInstrument::Instance();
#ifdef NDEBUG
    TestSupport::TraceLines trace;
    std::string thrown;
    std::thread([&] { thrown = Thrown([&] { manager.GetByIndex(0); }); }).join();
    EXPECT_EQ("No Counters detected", thrown) << "the request itself is served as on the GUI thread";
    EXPECT_EQ(1, trace.Count("CounterInstrument::GetByIndex called off the GUI thread"));
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([&] { manager.GetByIndex(0); }).join(),
                 "CounterInstrument::GetByIndex called off the GUI thread");
#endif
}

} // namespace
} // namespace RegistryTest
