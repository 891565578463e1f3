// Shared helpers of the VISA layer tests: a fixture that starts every test on
// a fresh simulated bench with time scaled down, and short wrappers of the C
// calls.
#pragma once

#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace VisaTest {

// True in the binary that runs these tests through the forwarding backend:
// both binaries share the compiled tests, and each hook defines this.
bool ForwardingRun();

class Fixture : public ::testing::Test {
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
};

} // namespace VisaTest
