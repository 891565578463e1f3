// Scripted status bytes for polling: a driver that polls the status byte
// reads a test's sequence of states, one byte per serial poll, and then the
// instrument's own status model again, or the last byte for ever.
#include "tests/support/SimBenchFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Visa::SimBench;

const std::string kAnalyser = "GPIB0::18::INSTR";

class StatusByteScriptTest : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(R"({ "resources": [ { "descriptor": ")" + kAnalyser +
              R"(", "instrument": { "identity": "ACME,SA1,1,1.0" } } ] })");
        rm_ = OpenRM();
        vi_ = OpenSession(rm_, kAnalyser);
    }

    void TearDown() override
    {
        viClose(rm_);
        SimBenchFixture::TearDown();
    }

    std::vector<int> Polls(int count)
    {
        std::vector<int> bytes;
        for (int i = 0; i < count; ++i) {
            ViUInt16 stb = 0xFFFF;
            EXPECT_EQ(VI_SUCCESS, viReadSTB(vi_, &stb));
            bytes.push_back(stb);
        }
        return bytes;
    }

    ViSession rm_ = 0;
    ViSession vi_ = 0;
};

TEST_F(StatusByteScriptTest, PollsReadTheScriptInOrderThenTheStatusModel)
{
    // The model's own state: operation complete summarised into bit 5.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi_, "*ESE 1\n*OPC\n"));
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x00, 0x04, 0x00}));
    EXPECT_EQ(3u, SimBench::ScriptedStatusBytesLeft(kAnalyser));

    EXPECT_EQ((std::vector<int>{0x00, 0x04}), Polls(2));
    EXPECT_EQ(1u, SimBench::ScriptedStatusBytesLeft(kAnalyser));
    EXPECT_EQ((std::vector<int>{0x00, 0x20, 0x20}), Polls(3));
    EXPECT_EQ(0u, SimBench::ScriptedStatusBytesLeft(kAnalyser));
}

TEST_F(StatusByteScriptTest, RepeatLastAnswersEveryPollAfterTheOthers)
{
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x01, 0x00}, true));
    EXPECT_EQ((std::vector<int>{0x01, 0x00, 0x00, 0x00}), Polls(4));
    EXPECT_EQ(1u, SimBench::ScriptedStatusBytesLeft(kAnalyser));

    // A new script replaces it; an empty one gives the model back.
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x20}));
    EXPECT_EQ((std::vector<int>{0x20, 0x00}), Polls(2));
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x10}, true));
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {}));
    EXPECT_EQ((std::vector<int>{0x00}), Polls(1));
}

TEST_F(StatusByteScriptTest, APollOfAScriptedByteStillClearsTheRequestLatch)
{
    ASSERT_TRUE(SimBench::RaiseServiceRequest(kAnalyser));
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x20}));
    EXPECT_EQ((std::vector<int>{0x20, 0x00}), Polls(2)); // no request bit left behind
}

TEST_F(StatusByteScriptTest, UnknownResourcesAreRefused)
{
    EXPECT_FALSE(SimBench::ScriptStatusBytes("GPIB0::30::INSTR", {0x20}));
    EXPECT_EQ(0u, SimBench::ScriptedStatusBytesLeft("GPIB0::30::INSTR"));
    // The journal shows each poll with the byte it read.
    ASSERT_TRUE(SimBench::ScriptStatusBytes(kAnalyser, {0x24}));
    SimBench::ClearJournal();
    Polls(1);
    EXPECT_EQ((std::vector<std::string>{"viReadSTB -> 36"}), Calls({"viReadSTB"}));
}

} // namespace
