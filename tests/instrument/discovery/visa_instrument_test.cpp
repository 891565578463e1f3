// The instrument object: the scanner's discovery events re-raised on the GUI
// thread around the driver-registration hooks, the cached path, the shared
// cache, and its end while a scan still runs.
#include "tests/instrument/discovery/DiscoveryTestSupport.h"

#include "foundation/diagnostics/Exception.h"
#include "instrument/discovery/ResourceCache.h"
#include "instrument/discovery/VisaInstrument.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/sim/SimSync.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using DiscoveryTest::DisplayTexts;
using DiscoveryTest::Listener;
using TestSupport::PumpUntil;
using Tolvex::VisaInstrument;
using Visa::SimBench;

namespace {

const char* const kTwoUsb = R"({"resources": [
  {"descriptor": "USB0::0x1::0xA::S1::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "A"}},
  {"descriptor": "USB0::0x1::0xB::S2::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "B"}},
  {"descriptor": "USB0::0x1::0xC::S3::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "C"}}]})";

// A category manager in miniature: the hooks log into the shared log, and
// RegisterDrivers narrows the scanner's list to the model it serves.
class LoggingInstrument : public VisaInstrument {
public:
    explicit LoggingInstrument(std::vector<std::string>& log, std::string served = std::string())
        : log_(log), served_(std::move(served))
    {
    }
    std::size_t listedAtRegistration = 0;
    const Tolvex::StringList& DriverModels() const { return driverModels; }

protected:
    void RegisterDrivers() override
    {
        listedAtRegistration = Scanner().Resources().size();
        log_.push_back("register");
        if (!served_.empty()) {
            driverModels.Add(served_);
            Scanner().FilterByModel(served_, "");
        }
    }
    void UnregisterDrivers() override { log_.push_back("unregister"); }

private:
    std::vector<std::string>& log_;
    std::string served_;
};

class Instrument : public DiscoveryTest::DiscoveryFixture {};

} // namespace

TEST_F(Instrument, ScanRaisesFoundEventsThenRegistersDriversThenCompletes)
{
    Bench(kTwoUsb);
    Listener listener;
    LoggingInstrument instrument(listener.log);
    listener.Attach(instrument);

    EXPECT_TRUE(instrument.Rescan("(USB)?*INSTR"));
    EXPECT_EQ(std::vector<std::string>({"unregister"}), listener.log) << "the scan runs on the scan thread";
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 1; }));

    EXPECT_EQ(std::vector<std::string>(
                  {"unregister", "found:A #S1 USB", "found:B #S2 USB", "found:C #S3 USB", "register", "done:3"}),
              listener.log);
    EXPECT_EQ(3u, instrument.listedAtRegistration) << "the hook sees the complete list";
    EXPECT_EQ(std::set<std::uint32_t>({Platform::CurrentThreadId()}), listener.threads);

    const Tolvex::StringList texts = instrument.ResourceTexts();
    ASSERT_EQ(3u, texts.Count());
    EXPECT_EQ("A #S1 USB", texts.At(0));
    EXPECT_EQ("B #S2 USB", texts.At(1));
    EXPECT_EQ("C #S3 USB", texts.At(2));
    EXPECT_EQ("USB0::0x1::0xB::S2::INSTR", instrument.ResourceAt(1).resourceName);
    EXPECT_THROW(instrument.ResourceAt(3), Tolvex::Exception);
}

TEST_F(Instrument, HookThatNarrowsTheListLeavesTheScannersCountInTheCompletion)
{
    Bench(kTwoUsb);
    Listener listener;
    LoggingInstrument instrument(listener.log, "b");
    listener.Attach(instrument);
    instrument.Rescan("(USB)?*INSTR");
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 1; }));

    EXPECT_EQ("done:3", listener.log.back());
    EXPECT_EQ(std::vector<std::string>({"B #S2 USB"}), DisplayTexts(instrument.Scanner().Resources()));
    EXPECT_EQ(1u, instrument.DriverModels().Count());

    // The next rescan starts without the models of the previous one.
    instrument.Rescan("(USB)?*INSTR");
    EXPECT_EQ(1u, instrument.DriverModels().Count()) << "emptied, then registered again from the cache";
    EXPECT_EQ(3u, Tolvex::ResourceCache::Records().size()) << "the cache holds what the pass found";
}

TEST_F(Instrument, CachedRescanRunsTheWholeChainInsideTheCallAndClearCacheIsShared)
{
    Bench(kTwoUsb);
    {
        // Nothing bound: the scan still fills the list and the cache.
        VisaInstrument unbound;
        unbound.Rescan("(USB)?*INSTR");
        ASSERT_TRUE(PumpUntil([] { return !Tolvex::ResourceCache::IsEmpty(); }));
        EXPECT_EQ(3u, unbound.Scanner().Resources().size());
    }

    Listener listener;
    LoggingInstrument instrument(listener.log);
    listener.Attach(instrument);
    EXPECT_TRUE(instrument.Rescan("(GPIB)?*INSTR"));
    EXPECT_EQ(std::vector<std::string>({"unregister", "register", "done:3"}), listener.log);
    EXPECT_EQ(3u, instrument.ResourceTexts().Count());

    // Emptying the cache through another instrument object sends this one's
    // next rescan to the scan thread.
    VisaInstrument other;
    other.ClearCache();
    listener.log.clear();
    instrument.Rescan("(USB)?*INSTR");
    EXPECT_EQ(std::vector<std::string>({"unregister"}), listener.log);
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 2; }));
    EXPECT_EQ(std::vector<std::string>(
                  {"unregister", "found:A #S1 USB", "found:B #S2 USB", "found:C #S3 USB", "register", "done:3"}),
              listener.log);
}

// Rescans that arrive while a scan runs (a double or triple click) wait for
// its completion and are then served one after another, each with its own
// hooks and completion: the hooks never interleave with the running scan's.
TEST_F(Instrument, RescansDuringAScanAreServedAfterItsCompletionEachWithItsOwnHooks)
{
    Bench(R"({"resources": [
      {"descriptor": "USB0::0x1::0xA::S1::INSTR", "instrument": {"identity": "ACME,A,S1,1.0"}},
      {"descriptor": "USB0::0x1::0xB::S2::INSTR", "instrument": {"identity": "ACME,B,S2,1.0"}},
      {"descriptor": "USB0::0x1::0xC::S3::INSTR", "instrument": {"identity": "ACME,C,S3,1.0"}}]})");
    Listener listener;
    LoggingInstrument instrument(listener.log, "b");
    listener.Attach(instrument);
    Visa::HeldLine held("USB0::0x1::0xB::S2::INSTR", "*IDN?", Visa::Answer::Text("ACME,B,S2,1.0"));
    ASSERT_TRUE(held.Installed());

    instrument.Rescan("(USB)?*INSTR");
    ASSERT_TRUE(held.WaitUntilHeld(1, TestSupport::kWaitBound));
    ASSERT_TRUE(PumpUntil([&] { return listener.found.size() == 1; }));
    instrument.Rescan("(USB)?*INSTR");
    instrument.Rescan("(GPIB)?*INSTR");
    EXPECT_EQ(std::vector<std::string>({"unregister", "found:A #S1 USB"}), listener.log)
        << "nothing of the later rescans while the first scan runs";
    held.Release();
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 3; }));

    EXPECT_EQ(std::vector<std::string>({"unregister", "found:A #S1 USB", "found:B #S2 USB", "found:C #S3 USB",
                                        "register", "done:3", "unregister", "register", "done:3", "unregister",
                                        "register", "done:3"}),
              listener.log);
    EXPECT_EQ(std::vector<std::string>({"B #S2 USB"}), DisplayTexts(instrument.Scanner().Resources()));
    EXPECT_EQ(1u, instrument.DriverModels().Count());
    EXPECT_EQ(3u, Tolvex::ResourceCache::Records().size()) << "one pass; the later rescans copied its records";
}

TEST_F(Instrument, DestroyingTheObjectDuringItsScanWaitsForTheScanAndCallsBackNoMore)
{
    std::string resources;
    const int n = 5;
    for (int i = 1; i <= n; ++i)
        resources += std::string(i > 1 ? "," : "") + R"({"descriptor": "GPIB0::)" + std::to_string(i) +
                     R"(::INSTR", "instrument": {"identity": "A,M)" + std::to_string(i) + R"(,1,1"}})";
    Bench(R"({"resources": [)" + resources + "]}");
    SimBench::SetTimeScale(0.1);
    for (int i = 1; i <= n; ++i)
        SimBench::SetAnswer("GPIB0::" + std::to_string(i) + "::INSTR", "*IDN?",
                            Visa::Answer::Text("A,M" + std::to_string(i) + ",1,1").Delayed(400));

    Listener listener;
    auto instrument = std::make_unique<LoggingInstrument>(listener.log);
    listener.Attach(*instrument);
    instrument->Rescan("(GPIB)?*INSTR");
    // Let the first found events reach the object, then end it mid-scan.
    ASSERT_TRUE(PumpUntil([&] { return listener.found.size() >= 1; }));
    const bool midScan = SimBench::Received("GPIB0::" + std::to_string(n) + "::INSTR").empty();
    const std::vector<std::string> before = listener.log;
    instrument.reset();
    EXPECT_TRUE(midScan);

    EXPECT_EQ(static_cast<std::size_t>(n), SimBench::Journal("viOpen").size()) << "the scan ran to its end";
    EXPECT_EQ(0u, SimBench::OpenObjectCount());
    EXPECT_EQ(std::vector<std::string>({"*IDN?"}), SimBench::ReceivedLines("GPIB0::" + std::to_string(n) + "::INSTR"));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(before, listener.log) << "no callback, hook or completion after the end";
    EXPECT_TRUE(Tolvex::ResourceCache::Records().size() == static_cast<std::size_t>(n));
}

// Rescans queued while a pass runs on the scan thread each run a pass of
// their own expression, in the order they came, whether they queue at the
// session or at the instrument object.
TEST_F(Instrument, RescansQueuedDuringAPassAreServedEachWithItsOwnExpression)
{
    struct Row {
        const char* name;
        bool throughTheObject;
    };
    for (const Row& row : {Row{"the session", false}, Row{"the instrument object", true}}) {
        SCOPED_TRACE(row.name);
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Tolvex::VisaScpi::ClearCache();
        // A silent meter: the pass lists nothing, so the cache stays empty and
        // every rescan runs a pass; the other interfaces have nothing to find.
        Bench(R"({"resources": [{"descriptor": "GPIB0::1::INSTR", "instrument": {}}]})");
        Visa::HeldLine held("GPIB0::1::INSTR", "*IDN?");
        ASSERT_TRUE(held.Installed());
        Listener listener;
        LoggingInstrument instrument(listener.log);
        Tolvex::VisaScpi session;
        std::function<void(const std::string&)> rescan;
        if (row.throughTheObject) {
            listener.Attach(instrument);
            rescan = [&](const std::string& expression) { instrument.Rescan(expression); };
        } else {
            listener.Attach(session);
            rescan = [&](const std::string& expression) { session.Rescan(expression); };
        }

        SimBench::ClearJournal();
        rescan("(GPIB)?*INSTR");
        ASSERT_TRUE(held.WaitUntilHeld(1, TestSupport::kWaitBound));
        rescan("(USB)?*INSTR");
        rescan("(TCPIP)?*INSTR");
        held.Release();
        ASSERT_TRUE(PumpUntil([&] { return listener.completions == 3; }));

        std::vector<std::string> finds;
        for (const Visa::JournalEntry& e : SimBench::Journal("viFindRsrc"))
            finds.push_back(e.arguments.substr(0, e.arguments.find(' ')));
        // The journal quotes the expression.
        EXPECT_EQ(std::vector<std::string>({"\"(GPIB)?*INSTR\"", "\"(USB)?*INSTR\"", "\"(TCPIP)?*INSTR\""}),
                  finds);
    }
}
