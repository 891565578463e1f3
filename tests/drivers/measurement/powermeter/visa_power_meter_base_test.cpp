// What a power-meter driver gets from the interface.
#include "drivers/measurement/powermeter/VisaPowerMeterBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Supplies the operations every driver must have, and nothing else.
class BarePowerMeter : public Tolvex::VisaPowerMeterBase {
public:
    void SetFrequency(double) override {}
    double Frequency() override { return 0.0; }
    void SetAveragingCount(std::int32_t) override {}
    std::int32_t AveragingCount() override { return 0; }
    void SetRange(bool) override {}
    bool Range() override { return false; }
    void SetUnit(std::int32_t) override {}
    std::int32_t Unit() override { return UnitDbm; }
    void Zero(bool) override {}
};

using VisaPowerMeterBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaPowerMeterBaseTest, OneChannelWithoutSendingAnything)
{
    BarePowerMeter meter;
    Open(meter);

    EXPECT_EQ(1, meter.ChannelCount());
    EXPECT_THAT(Received(), ::testing::IsEmpty());
}

} // namespace
