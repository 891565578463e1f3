// What a waveform-generator driver gets from the interface when its
// instrument lacks a feature: the defaults and the ignored setters.
#include "drivers/sources/waveform/VisaArbBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Supplies the operations every driver must have, and nothing else.
class BareArb : public Tolvex::VisaArbBase {
public:
    // The setters ignore their argument and the getters return constants, so what the test reads
    // back for duty cycle, phase, spare option and screen capture can come only from the base
    // class.
    std::int32_t ChannelCount() override { return 1; }
    void SetChannel(std::int32_t) override {}
    std::int32_t Channel() override { return 0; }
    void SetFrequency(double) override {}
    double Frequency() override { return 0.0; }
    void SetAmplitude(double) override {}
    double Amplitude() override { return 0.0; }
    void SetAmplitudeUnit(std::int32_t) override {}
    std::int32_t AmplitudeUnit() override { return Tolvex::Vpp; }
    void SetOutputEnabled(bool) override {}
    bool OutputEnabled() override { return false; }
    void SetWaveform(std::uint32_t) override {}
    std::uint32_t Waveform() override { return Tolvex::Sine; }
    void SetOffset(double) override {}
    double Offset() override { return 0.0; }
    void SetPulseWidth(double) override {}
    double PulseWidth() override { return 0.0; }
    void SetOutputLoad(bool) override {}
    bool OutputLoad() override { return false; }
    void SetExternalReference(bool) override {}
    bool ExternalReference() override { return false; }
};

using VisaArbBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaArbBaseTest, DefaultsHoldAndTheirSettersSendNothing)
{
    BareArb arb;
    Open(arb);

    // Each value differs from the default expected below (25 against 50, 90 against 0, false
    // against true), so a base class that stored what it was given would fail the checks.
    arb.SetDutyCycle(25.0);
    arb.SetPhase(90.0);
    arb.SetSpareOption(false);

    EXPECT_EQ(50.0, arb.DutyCycle());
    EXPECT_EQ(0.0, arb.Phase());
    EXPECT_TRUE(arb.SpareOption());
    EXPECT_TRUE(arb.CaptureScreen().empty());
    // Checked last, so that it covers the getters and CaptureScreen as well as the three setters:
    // none of them may have sent anything.
    EXPECT_THAT(Received(), ::testing::IsEmpty());
}

} // namespace
