// What an RF-generator driver gets from the interface when its instrument
// has no auxiliary output or screen capture.
#include "drivers/sources/rf/VisaRfArbBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Supplies the operations every driver must have, and nothing else.
class BareRf : public Tolvex::VisaRfArbBase {
public:
    std::int32_t ChannelCount() override { return 1; }
    void SetChannel(std::int32_t) override {}
    std::int32_t Channel() override { return 0; }
    void SetFrequency(double) override {}
    double Frequency() override { return 0.0; }
    void SetLevel(double) override {}
    double Level() override { return 0.0; }
    void SetPhase(double) override {}
    double Phase() override { return 0.0; }
    void SetLevelUnit(std::int32_t) override {}
    std::int32_t LevelUnit() override { return LevelDbm; }
    void SetOutputEnabled(bool) override {}
    bool OutputEnabled() override { return false; }
    void SetModulationEnabled(bool) override {}
    bool ModulationEnabled() override { return false; }
    void SetExternalReference(bool) override {}
    bool ExternalReference() override { return false; }
};

using VisaRfArbBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaRfArbBaseTest, DefaultsHoldAndTheirSettersSendNothing)
{
    BareRf rf;
    Open(rf);

    rf.SetOutputType(2);

    EXPECT_EQ(0u, rf.OutputType());
    EXPECT_TRUE(rf.CaptureScreen().empty());
    EXPECT_THAT(Received(), ::testing::IsEmpty());
}

} // namespace
