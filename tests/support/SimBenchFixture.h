// Shared set-up of the tests that run against the simulated VISA bench: every
// test starts on an empty bench with time scaled down 1000 times (a 5000 ms
// time-out lasts 5 ms) and with the registry stand-in in a temporary folder.
// The journal of VISA calls reads as short text lines, and the C calls have
// short wrappers.
//
// Which backend serves is the test program's choice, not the fixture's: a
// program that talks to VISA links one backend hook (CMake's
// vo_simulated_backend, or the forwarding hook of the VISA layer's tests),
// and the SimBench calls reach the bench of whichever backend that is.
#pragma once

#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/support/TempRegistryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// True in the program that runs the VISA tests through the forwarding
// backend; each backend hook defines it.
bool ForwardingRun();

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
        Visa::SimBench::Reset();
        Visa::SimBench::SetTimeScale(0.001);
    }

    void TearDown() override { Visa::SimBench::Reset(); }

    void Bench(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(Visa::SimBench::LoadText(json, &error)) << error;
    }

    // ---- The journal ------------------------------------------------------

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

    // Sessions the journal shows opened by a successful viOpen: handle -> descriptor.
    static std::map<std::uint32_t, std::string> OpenedSessions(
        const std::vector<Visa::JournalEntry>& journal = Visa::SimBench::Journal())
    {
        std::map<std::uint32_t, std::string> sessions;
        for (const auto& opened : OpenedInOrder(journal))
            sessions.insert(opened);
        return sessions;
    }

    // The session handle the last successful viOpen gave, 0 when none.
    static ViSession LastOpenedSession()
    {
        const auto opened = OpenedInOrder(Visa::SimBench::Journal("viOpen"));
        return opened.empty() ? 0 : static_cast<ViSession>(opened.back().first);
    }

    // Index of the journal entry that closed the object; -1 when none did.
    static long CloseIndex(const std::vector<Visa::JournalEntry>& journal, std::uint32_t object)
    {
        for (std::size_t i = 0; i < journal.size(); ++i)
            if (journal[i].function == "viClose" && journal[i].object == object)
                return static_cast<long>(i);
        return -1;
    }

    // ---- The C calls --------------------------------------------------------

    ViSession OpenRM()
    {
        ViSession rm = 0;
        EXPECT_EQ(VI_SUCCESS, viOpenDefaultRM(&rm));
        return rm;
    }

    ViSession OpenSession(ViSession rm, const std::string& name, ViStatus expected = VI_SUCCESS)
    {
        ViSession vi = 0;
        EXPECT_EQ(expected, viOpen(rm, name.c_str(), VI_NULL, 500, &vi)) << name;
        return vi;
    }

    ViStatus WriteText(ViSession vi, const std::string& text)
    {
        ViUInt32 count = 0;
        const ViStatus st = viWrite(vi, reinterpret_cast<ViConstBuf>(text.data()),
                                    static_cast<ViUInt32>(text.size()), &count);
        if (st >= 0) {
            EXPECT_EQ(text.size(), count);
        }
        return st;
    }

    // One viRead of at most max bytes.
    ViStatus ReadOnce(ViSession vi, std::string& out, ViUInt32 max = 4096)
    {
        std::string buf(max, '\0');
        ViUInt32 count = 0xDEADBEEF;
        const ViStatus st = viRead(vi, reinterpret_cast<ViPBuf>(&buf[0]), max, &count);
        EXPECT_LE(count, max); // the count is set on every return
        out.assign(buf.data(), count <= max ? count : 0);
        return st;
    }

    // Reads on while a read ends at a termination character or a full buffer.
    ViStatus ReadAll(ViSession vi, std::string& out, ViUInt32 chunk = 65536)
    {
        out.clear();
        for (;;) {
            std::string part;
            const ViStatus st = ReadOnce(vi, part, chunk);
            out += part;
            if (st != VI_SUCCESS_TERM_CHAR && st != VI_SUCCESS_MAX_CNT)
                return st;
        }
    }

    std::string Query(ViSession vi, const std::string& command)
    {
        EXPECT_EQ(VI_SUCCESS, WriteText(vi, command + "\n"));
        std::string answer;
        EXPECT_EQ(VI_SUCCESS, ReadAll(vi, answer)) << command;
        return answer;
    }

    // Serial ports read their stored line settings; never the real home.
    TempRegistryFolder registry_;

private:
    // (handle, descriptor) of every successful viOpen, in call order. The
    // arguments read "\"<descriptor>\" mode=0 timeout=500 -> 0x<handle>".
    static std::vector<std::pair<std::uint32_t, std::string>> OpenedInOrder(
        const std::vector<Visa::JournalEntry>& journal)
    {
        std::vector<std::pair<std::uint32_t, std::string>> opened;
        for (const Visa::JournalEntry& e : journal) {
            if (e.function != "viOpen" || e.status < 0)
                continue;
            const std::size_t arrow = e.arguments.rfind(" -> ");
            if (arrow == std::string::npos)
                continue;
            const std::string descriptor = e.arguments.substr(1, e.arguments.find("\" mode=") - 1);
            opened.emplace_back(static_cast<std::uint32_t>(std::stoul(e.arguments.substr(arrow + 4), nullptr, 16)),
                                descriptor);
        }
        return opened;
    }
};

} // namespace TestSupport
