// What a multimeter driver gets from the interface, and what it must supply.
#include "drivers/measurement/dmm/VisaDvmBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

namespace {

using Tolvex::DvmConfiguration;
using Tolvex::VisaDvmBase;

class WithConfiguration : public VisaDvmBase {
public:
    void ConfigureMeasurement(const DvmConfiguration&) override {}
    DvmConfiguration MeasurementConfiguration() override { return {}; }
};

// The SCPI layer's stored trigger code says nothing about a multimeter, so
// a driver must give both trigger operations its own commands.
class WithTriggerSetterOnly : public WithConfiguration {
public:
    void SetTriggerSource(std::int32_t) override {}
};
class WithTriggerGetterOnly : public WithConfiguration {
public:
    std::int32_t TriggerSource() override { return 0; }
};
static_assert(std::is_abstract<WithTriggerSetterOnly>::value, "TriggerSource must be a driver's own");
static_assert(std::is_abstract<WithTriggerGetterOnly>::value, "SetTriggerSource must be a driver's own");

class BareDvm : public WithConfiguration {
public:
    void SetTriggerSource(std::int32_t) override {}
    std::int32_t TriggerSource() override { return 0; }
};

using VisaDvmBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaDvmBaseTest, OneChannelAndNoCaptureWithoutSendingAnything)
{
    BareDvm dvm;
    Open(dvm);

    EXPECT_EQ(1, dvm.ChannelCount());
    EXPECT_TRUE(dvm.CaptureScreen().empty());
    EXPECT_THAT(Received(), ::testing::IsEmpty());
}

TEST(DvmConfigurationTest, StartsAsDcVoltageWithTheInstrumentsDefaults)
{
    const DvmConfiguration configuration;
    EXPECT_EQ(Tolvex::DvmVoltageDc, configuration.function);
    EXPECT_EQ(0, configuration.function);
    EXPECT_EQ("DEF", configuration.range);
    EXPECT_EQ("DEF", configuration.resolution);
}

} // namespace
