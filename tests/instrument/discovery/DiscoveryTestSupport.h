// Shared pieces of the discovery tests: the simulated-bench fixture with an
// empty resource cache, and a listener that records the discovery events in
// arrival order.
#pragma once

#include "foundation/events/Event.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/os/Os.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace DiscoveryTest {

// Binds to the discovery events of a session or an instrument object and
// logs them as "found:<display text>" and "done:<count>".
class Listener {
public:
    template <class Source>
    void Attach(Source& source)
    {
        source.ResourceFoundEvent.Connect(this, &Listener::OnFound);
        source.ScanCompletionEvent.Connect(this, &Listener::OnDone);
    }

    void OnFound(Tolvex::InstrumentDiscoveryEvent& event)
    {
        log.push_back("found:" + event.record.ToString());
        found.push_back(event.record);
        threads.insert(Platform::CurrentThreadId());
    }
    void OnDone(Tolvex::ProcessCompletionEvent& event)
    {
        log.push_back("done:" + std::to_string(event.value));
        ++completions;
        threads.insert(Platform::CurrentThreadId());
    }

    std::vector<std::string> log;
    std::vector<ResourceRecord> found;
    int completions = 0;
    std::set<std::uint32_t> threads;
};

// The shared fixture with an empty process-wide resource cache around every
// test, and a scan that waits for its completion.
class DiscoveryFixture : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Tolvex::VisaScpi::ClearCache();
    }
    void TearDown() override
    {
        Tolvex::VisaScpi::ClearCache();
        SimBenchFixture::TearDown();
    }

    // Rescans and pumps until the completion arrived; the log of the scan.
    static void ScanAndWait(Tolvex::VisaScpi& session, Listener& listener, const std::string& expression)
    {
        const int before = listener.completions;
        session.Rescan(expression);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.completions > before; })) << "scan did not complete";
    }
};

inline std::vector<std::string> DisplayTexts(const std::vector<ResourceRecord>& records)
{
    std::vector<std::string> texts;
    for (const ResourceRecord& r : records)
        texts.push_back(r.ToString());
    return texts;
}

} // namespace DiscoveryTest
