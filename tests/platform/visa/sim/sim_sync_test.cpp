// Waiting on the simulated bench without time: a held line keeps its write
// inside viWrite until released, and the received lines can be counted and
// waited for.
#include "platform/visa/sim/SimSync.h"

#include "tests/support/JoinGuard.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using TestSupport::kWaitBound;
using Visa::Answer;
using Visa::HeldLine;

constexpr const char* kInstrument = "GPIB0::5::INSTR";

class SimSync : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(std::string(R"({"resources": [{"descriptor": ")") + kInstrument +
              R"(", "instrument": {"identity": "ACME,X1,1,1.0", "commands": {"FREQ?": "1000"}}}]})");
        rm_ = OpenRM();
        vi_ = OpenSession(rm_, kInstrument);
    }
    void TearDown() override
    {
        viClose(rm_);
        SimBenchFixture::TearDown();
    }

    ViSession rm_ = 0;
    ViSession vi_ = 0;
};

TEST_F(SimSync, AHeldWriteStaysInsideViWriteUntilReleased)
{
    HeldLine held(kInstrument, "DEL 1");
    ASSERT_TRUE(held.Installed());
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "DEL 1\n"));
        returned = true;
    });
    TestSupport::JoinGuard joinWriter(writer, [&] { held.Release(); });
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    // Held: the writer is inside the hold and can't have returned.
    EXPECT_EQ(1u, held.Holding());
    EXPECT_FALSE(returned);
    EXPECT_EQ(1u, Visa::ReceivedCount(kInstrument, "DEL 1"));
    held.Release();
    writer.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(0u, held.Holding());

    // Released for good: the next write of the line passes at once.
    EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "DEL 1\n"));
    EXPECT_EQ(2u, held.Arrivals());
    EXPECT_EQ(0u, held.Holding());
}

TEST_F(SimSync, AHeldQueryAnswersWithItsAnswerAfterTheRelease)
{
    HeldLine held(kInstrument, "FREQ?", Answer::Text("2000"));
    std::string answer;
    std::thread asker([&] { answer = Query(vi_, "FREQ?"); });
    TestSupport::JoinGuard joinAsker(asker, [&] { held.Release(); });
    ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    held.Release();
    asker.join();
    // The hold's answer, not the bench's.
    EXPECT_EQ("2000\n", answer);
}

TEST_F(SimSync, OnlyTheHeldLineIsHeld)
{
    HeldLine held(kInstrument, "DEL 1");
    EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "DEL 2\n"));
    EXPECT_EQ("1000\n", Query(vi_, "FREQ?"));
    EXPECT_EQ(0u, held.Arrivals());
}

TEST_F(SimSync, DestroyingTheHoldReleasesTheWrite)
{
    std::thread writer;
    // Leaving the block destroys the hold, which lets the writer go.
    TestSupport::JoinGuard joinWriter(writer);
    {
        HeldLine held(kInstrument, "*TRG");
        writer = std::thread([&] { EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "*TRG\n")); });
        ASSERT_TRUE(held.WaitUntilHeld(1, kWaitBound));
    }
    writer.join();
    EXPECT_EQ(1u, Visa::ReceivedCount(kInstrument, "*TRG"));
}

TEST_F(SimSync, NoInstrumentNoHold)
{
    HeldLine held("GPIB0::6::INSTR", "DEL 1");
    EXPECT_FALSE(held.Installed());
}

TEST_F(SimSync, WaitsUntilALineWasReceivedNTimes)
{
    std::thread writer([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "INIT\n"));
            EXPECT_EQ(VI_SUCCESS, WriteText(vi_, "INIT:CONT 1\n"));
        }
    });
    TestSupport::JoinGuard joinWriter(writer);
    EXPECT_TRUE(Visa::WaitForLine(kInstrument, "INIT", 3, kWaitBound));
    writer.join();
    // Whole lines only: "INIT:CONT 1" is not "INIT".
    EXPECT_EQ(3u, Visa::ReceivedCount(kInstrument, "INIT"));
    EXPECT_EQ(3u, Visa::ReceivedCount(kInstrument, "INIT:CONT 1"));
    EXPECT_EQ(0u, Visa::ReceivedCount(kInstrument, "INIT:CONT"));
    // A count never reached ends with the bound.
    EXPECT_FALSE(Visa::WaitForLine(kInstrument, "INIT", 4, std::chrono::milliseconds(20)));
    EXPECT_TRUE(Visa::WaitForLine(kInstrument, "INIT", 0, std::chrono::milliseconds(0)));
}

} // namespace
