// One 34401A reached by several sessions at once: a driver querying on a
// worker thread while the multimeter manager rescans the bench (its probe
// asks the same meter who it is), and two drivers of one meter on two
// threads. The meter has one output queue: an answer goes to whichever
// session reads first, so every answer checked here must be the one to the
// thread's own question.
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/registry/DvmInstrument.h"
#include "instrument/discovery/ResourceRecord.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/drivers/registry/RegistryBench.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Tolvex::DvmCategory;
using Tolvex::Hp34401;
using Visa::Answer;
using Visa::SimBench;

const std::string kMeter = "GPIB0::3::INSTR";
const std::string kMeterIdentity = "HEWLETT-PACKARD,34401A,0,11-5-2";

ResourceRecord MeterRecord()
{
    ResourceRecord record;
    record.resourceName = kMeter;
    record.interfaceType = VI_INTF_GPIB;
    record.interfaceName = "GPIB";
    record.manufacturer = "HEWLETT-PACKARD";
    record.model = "34401A";
    record.serialNumber = "0";
    return record;
}

// Starts a worker that runs the body until stop is set, or until the body
// returns false.
void StartWorker(std::vector<std::thread>& workers, const std::atomic<bool>& stop, std::function<bool()> body)
{
    workers.emplace_back([&stop, body = std::move(body)] {
        while (!stop && body()) {
        }
    });
}

void StopAndJoin(std::vector<std::thread>& workers, std::atomic<bool>& stop)
{
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
}

// Counts of one thread's checked answers.
struct Tally {
    std::atomic<int> asked{0};
    std::atomic<int> wrong{0};
    void Check(bool own)
    {
        ++asked;
        if (!own)
            ++wrong;
    }
};

class SharedMeterTest : public RegistryTest::RegistryBench {
protected:
    void SetUp() override
    {
        RegistryBench::SetUp();
        LoadInstruments({{kMeter, kMeterIdentity}, {"GPIB0::4::INSTR", "HEWLETT-PACKARD,53131A,0,4613"}});
        // Answers no other question of the tests has, so that one taken by
        // the wrong session reads as wrong.
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "TRIG:SOUR?", Answer::Text("BUS")));
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "SENS:ZERO:AUTO?", Answer::Text("1")));
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "CONF?", Answer::Text("\"FREQ +1.000000E+03,+1.000000E-03\"")));
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "SENS:FREQ:APER?", Answer::Text("MAX")));
        ASSERT_TRUE(SimBench::SetAnswer(kMeter, "SENS:DET:BAND?", Answer::Text("MIN")));
    }

    static void OpenOnMeter(Hp34401& driver)
    {
        driver.SetResources({MeterRecord()});
        driver.SetSelectedIndex(0);
        driver.Open();
        ASSERT_TRUE(driver.IsOpen());
    }
};

TEST_F(SharedMeterTest, DriverAnswersStayItsOwnWhileTheManagerRescansTheMeter)
{
    constexpr int kRescans = 60;
    // The meter takes 5 ms to say who it is: every probe leaves the driver
    // time to come between its question and its answer.
    SimBench::SetTimeScale(0.01);
    ASSERT_TRUE(SimBench::SetAnswer(kMeter, "*IDN?", Answer::Text(kMeterIdentity).Delayed(500)));
    RegistryTest::TestManager<DvmCategory> manager(DvmCategory::Drivers());
    manager.ScanCompletionEvent.Connect(&manager, &RegistryTest::TestManager<DvmCategory>::OnCompleted);
    Hp34401 driver;
    OpenOnMeter(driver);

    Tally triggerSource;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    TestSupport::JoinGuard joinWorkers(workers, [&] { stop = true; });
    StartWorker(workers, stop, [&] {
        triggerSource.Check(driver.TriggerSource() == Hp34401::TriggerBus);
        // A query now and then, as a driver's timer asks, not a lock held
        // all the time: the probe gets its turn.
        std::this_thread::yield();
        return true;
    });

    int meterMissing = 0;
    for (int rescan = 1; rescan <= kRescans; ++rescan) {
        // An empty cache makes every rescan probe the instruments again.
        manager.ClearCache();
        const int asked = triggerSource.asked;
        manager.Rescan("(GPIB)?*INSTR");
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return manager.completions == rescan; })) << rescan;
        bool listed = false;
        for (const ResourceRecord& record : manager.Scanner().Resources())
            listed = listed || (record.resourceName == kMeter && record.model == "34401A");
        meterMissing += listed ? 0 : 1;
        // The driver asked during the pass, or right after it.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return triggerSource.asked > asked; })) << rescan;
    }
    StopAndJoin(workers, stop);

    EXPECT_EQ(0, meterMissing) << "of " << kRescans << " rescans";
    EXPECT_EQ(0, triggerSource.wrong.load()) << "of " << triggerSource.asked.load() << " answers";
}

TEST_F(SharedMeterTest, TwoDriversOfOneMeterOnTwoThreadsEachGetTheirOwnAnswers)
{
    constexpr int kRounds = 300;
    Hp34401 first;
    Hp34401 second;
    OpenOnMeter(first);
    OpenOnMeter(second);

    // One driver asks single queries, the other two-step sequences as well
    // (the configuration, then the aperture of its function).
    Tally firstTally;
    Tally secondTally;
    std::atomic<int> firstRounds{0};
    std::atomic<int> secondRounds{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    TestSupport::JoinGuard joinWorkers(workers, [&] { stop = true; });
    StartWorker(workers, stop, [&] {
        firstTally.Check(first.TriggerSource() == Hp34401::TriggerBus);
        firstTally.Check(first.AutoZero());
        return ++firstRounds < kRounds;
    });
    StartWorker(workers, stop, [&] {
        secondTally.Check(second.Aperture() == Tolvex::DvmMaximum);
        secondTally.Check(second.DetectorBandwidth() == Tolvex::DvmMinimum);
        return ++secondRounds < kRounds;
    });
    // Their events queue up for this (the GUI) thread meanwhile.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return firstRounds >= kRounds && secondRounds >= kRounds; }));
    StopAndJoin(workers, stop);

    EXPECT_EQ(0, firstTally.wrong.load()) << "of " << firstTally.asked.load() << " answers";
    EXPECT_EQ(0, secondTally.wrong.load()) << "of " << secondTally.asked.load() << " answers";
}

} // namespace
