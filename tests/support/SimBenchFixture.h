// Shared set-up of the tests that run instrument sessions against the
// simulated VISA backend: the process is pinned to the simulated backend,
// every test starts on an empty bench with time scaled down 1000 times (a
// 5000 ms time-out lasts 5 ms) and with the registry stand-in in a temporary
// folder, and the journal of VISA calls can be read as short text lines.
#pragma once

#include "platform/visa/VisaLayer.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/support/TempRegistryFolder.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace SimBenchTest {

// Makes this process use the simulated backend whatever the user's own VISA
// configuration says. The backend is chosen once, at the first VISA call, so
// this runs before any test makes one. True when the simulated backend serves.
inline bool PinSimulatedBackend()
{
    static const bool pinned = [] {
        TestSupport::TempFolder folder;
        const std::string config = folder.File("visa.json");
        std::ofstream(config) << "{ \"backend\": \"simulated\" }\n";
        ::setenv("TOLVEX_VISA_CONFIG", config.c_str(), 1);
        return Visa::ActiveBackendKind() == Visa::BackendKind::Simulated;
    }();
    return pinned;
}

// One journal entry as "function arguments", e.g.
// "viSetAttribute 0x3FFF001A 20000" or "viEnableEvent VI_EVENT_SERVICE_REQ mech=2".
inline std::string CallText(const Visa::JournalEntry& entry)
{
    return entry.arguments.empty() ? entry.function : entry.function + " " + entry.arguments;
}

class SimBenchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PinSimulatedBackend()) << "a VISA library is forwarded to; the tests need the simulated bench";
        Visa::SimBench::Reset();
        Visa::SimBench::SetTimeScale(0.001);
    }

    void TearDown() override { Visa::SimBench::Reset(); }

    void Bench(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(Visa::SimBench::LoadText(json, &error)) << error;
    }

    // The calls since the last ClearJournal, optionally only those of some
    // functions, as CallText lines.
    static std::vector<std::string> Calls(const std::vector<std::string>& functions = {})
    {
        std::vector<std::string> out;
        for (const auto& entry : Visa::SimBench::Journal()) {
            if (!functions.empty() &&
                std::find(functions.begin(), functions.end(), entry.function) == functions.end())
                continue;
            out.push_back(CallText(entry));
        }
        return out;
    }

    // The statuses of the calls of one function since the last ClearJournal.
    static std::vector<ViStatus> Statuses(const std::string& function)
    {
        std::vector<ViStatus> out;
        for (const auto& entry : Visa::SimBench::Journal(function))
            out.push_back(entry.status);
        return out;
    }

    // The session handle the last successful viOpen gave, 0 when none.
    static ViSession LastOpenedSession()
    {
        ViSession session = 0;
        for (const auto& entry : Visa::SimBench::Journal("viOpen")) {
            const auto arrow = entry.arguments.rfind("-> ");
            if (entry.status >= 0 && arrow != std::string::npos)
                session = static_cast<ViSession>(std::strtoul(entry.arguments.c_str() + arrow + 3, nullptr, 16));
        }
        return session;
    }

    TestSupport::TempRegistryFolder registry_;
};

} // namespace SimBenchTest
