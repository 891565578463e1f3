// Shared pieces of the discovery tests: a fixture on a fresh simulated bench
// with time scaled down and an empty resource cache, a listener that records
// the discovery events in arrival order, and journal helpers.
#pragma once

#include "foundation/events/Event.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/os/Os.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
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

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Visa::SimBench::Reset();
        Visa::SimBench::SetTimeScale(0.001); // a 1000 ms identity time-out lasts 1 ms
        Tolvex::VisaScpi::ClearCache();
    }
    void TearDown() override
    {
        Tolvex::VisaScpi::ClearCache();
        Visa::SimBench::Reset();
    }

    void Bench(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(Visa::SimBench::LoadText(json, &error)) << error;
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

// Sessions the journal shows opened by viOpen: handle -> descriptor.
inline std::map<std::uint32_t, std::string> OpenedSessions(const std::vector<Visa::JournalEntry>& journal)
{
    std::map<std::uint32_t, std::string> sessions;
    for (const Visa::JournalEntry& e : journal) {
        if (e.function != "viOpen" || e.status < 0)
            continue;
        const std::size_t arrow = e.arguments.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        // Arguments: "<descriptor>" mode=0 timeout=500 -> 0x<handle>
        const std::string descriptor = e.arguments.substr(1, e.arguments.find("\" mode=") - 1);
        sessions[static_cast<std::uint32_t>(std::stoul(e.arguments.substr(arrow + 4), nullptr, 16))] = descriptor;
    }
    return sessions;
}

// Index of the journal entry that closed the object; -1 when none did.
inline long CloseIndex(const std::vector<Visa::JournalEntry>& journal, std::uint32_t object)
{
    for (std::size_t i = 0; i < journal.size(); ++i)
        if (journal[i].function == "viClose" && journal[i].object == object)
            return static_cast<long>(i);
    return -1;
}

} // namespace DiscoveryTest
