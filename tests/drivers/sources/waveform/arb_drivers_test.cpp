// The rules every waveform-generator driver keeps, whatever its command set:
// how many channels it reports and how an index maps onto them, the
// interface's defaults where it has no command of its own, and silence on a
// session that is not open. A driver joins by one entry in ArbDriverTypes and
// its traits in ArbDrivers.h.
#include "tests/drivers/sources/waveform/ArbDrivers.h"

#include "drivers/sources/waveform/VisaArbBase.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ArbTest::ArbExpectations;
using ArbTest::ArbTraits;
using TestSupport::Lines;
using Tolvex::VisaArbBase;

using ArbDriverTypes = ::testing::Types<Tolvex::Hp33120, Tolvex::Hp33220, Tolvex::Sdg5000, Tolvex::RigolDG9xx,
                                       Tolvex::RigolDG1022, Tolvex::DS360>;

template <class Driver>
class ArbDrivers : public TestSupport::DriverFixture<Driver> {
protected:
    // Built anew on each call, so a test can't change what another one expects.
    static ArbExpectations Expected() { return ArbTraits<Driver>::Get(); }
    // Hands the driver out as its interface, so the shared tests reach it through the virtual
    // operations only. The base class depends on the template parameter, which is why inherited
    // members need this-> here and in the tests.
    VisaArbBase& arb() { return this->driver(); }

    // The lines one frequency setting sends with the channel index selected.
    Lines FrequencyLinesOnChannel(std::int32_t index)
    {
        // The session is started again for each call because the channel test compares the
        // returned lines as a whole; lines left from an earlier setting would make equal channels
        // look different.
        this->Start(this->instrument());
        arb().SetChannel(index);
        arb().SetFrequency(1000.0);
        return this->Sent();
    }
};

TYPED_TEST_SUITE(ArbDrivers, ArbDriverTypes);

TYPED_TEST(ArbDrivers, ReportTheirChannelsAndMapEveryIndexOntoThem)
{
    const std::int32_t channels = this->Expected().channels;
    // The mapping checked below is written for one or two channels. A driver whose traits give
    // another count stops here instead of being measured against the wrong rule.
    ASSERT_TRUE(channels == 1 || channels == 2);
    EXPECT_EQ(channels, this->arb().ChannelCount());
    EXPECT_EQ(0, this->arb().Channel());

    // The order matters: 0 comes after indexes that select the second channel, so it also shows
    // that the first can be selected again. On two channels the expected readings are 1, 1, 1, 0,
    // 1; on one channel they are all 0.
    for (const std::int32_t index : {1, 5, -1, 0, 2}) {
        SCOPED_TRACE("index " + std::to_string(index));
        this->arb().SetChannel(index);
        // The conditional operator binds last, so this reads as (two channels and index not 0) ? 1
        // : 0. Out-of-range indexes such as 5 and -1 therefore land on the second channel and are
        // not refused.
        EXPECT_EQ(channels == 2 && index != 0 ? 1 : 0, this->arb().Channel());
    }
    // Choosing a channel is the driver's own business.
    EXPECT_EQ(Lines{}, this->Sent());

    // The selected channel is the one the commands address: one target for
    // every index but 0 on a two-channel driver, one for all on a single one.
    const Lines first = this->FrequencyLinesOnChannel(0);
    // Without this, a single-channel driver that sent nothing at all would pass below, as empty
    // lists compare equal.
    ASSERT_FALSE(first.empty());
    for (const std::int32_t index : {1, 5, -1}) {
        SCOPED_TRACE("index " + std::to_string(index));
        const Lines lines = this->FrequencyLinesOnChannel(index);
        if (channels == 2) {
            EXPECT_NE(first, lines);
            // Differing from the first channel is not enough: 5 and -1 must also send exactly what
            // index 1 sends, not address some third target.
            EXPECT_EQ(this->FrequencyLinesOnChannel(1), lines);
        } else {
            EXPECT_EQ(first, lines);
        }
    }
    this->ExpectNoUnscriptedQuery();
}

TYPED_TEST(ArbDrivers, KeepTheInterfaceDefaultsWhereTheyHaveNoCommand)
{
    const ArbExpectations expected = this->Expected();
    VisaArbBase& arb = this->arb();

    arb.SetSpareOption(true);
    // Ending on false makes a stored value visible on drivers that keep the default of true.
    arb.SetSpareOption(false);
    EXPECT_EQ(expected.spareOption, arb.SpareOption());
    if (expected.keepsDutyCycle) {
        // 25 is neither the interface's 50 nor a fixed value in the traits, so a setter that
        // stored it would be caught by the reading.
        arb.SetDutyCycle(25.0);
        EXPECT_EQ(50.0, arb.DutyCycle());
    }
    if (expected.fixedDutyCycle) {
        arb.SetDutyCycle(25.0);
        // The optional may be read only inside this check; it is empty for drivers that don't fix
        // their duty cycle.
        EXPECT_EQ(*expected.fixedDutyCycle, arb.DutyCycle());
    }
    if (expected.keepsPhase) {
        arb.SetPhase(90.0);
        EXPECT_EQ(0.0, arb.Phase());
    }
    // Only drivers that keep the default are asked here. One with a capture of its own would have
    // to talk to its instrument, and the silence checked below would no longer hold.
    if (expected.keepsCapture) {
        EXPECT_EQ(std::string(), arb.CaptureScreen());
    }
    EXPECT_EQ(Lines{}, this->Sent());
    // Checks the VISA calls as well as the sent lines, so a read without a preceding command
    // counts as traffic too.
    EXPECT_TRUE(this->Calls({"viWrite", "viRead"}).empty());
}

TYPED_TEST(ArbDrivers, SendNothingWhileClosed)
{
    const ArbExpectations e = this->Expected();
    // Rows with a third entry are getters and the value they must fall back to; rows without one
    // are setters, which only have to stay silent. The duty cycle has three outcomes: 50 where the
    // interface default is kept, the fixed value where the traits give one (100 on the DS360), and
    // 0 for a driver that would have to ask its instrument.
    this->RunClosed({
        {"channel count", [](VisaArbBase& a) { return a.ChannelCount(); }, e.channels},
        {"capture", [](VisaArbBase& a) { return a.CaptureScreen(); }, std::string()},
        {"set channel", [](VisaArbBase& a) { a.SetChannel(1); }},
        {"channel", [](VisaArbBase& a) { return a.Channel(); }, 0},
        {"set frequency", [](VisaArbBase& a) { a.SetFrequency(1000.0); }},
        {"frequency", [](VisaArbBase& a) { return a.Frequency(); }, 0.0},
        {"set duty cycle", [](VisaArbBase& a) { a.SetDutyCycle(25.0); }},
        {"duty cycle", [](VisaArbBase& a) { return a.DutyCycle(); }, e.keepsDutyCycle ? 50.0 : e.fixedDutyCycle.value_or(0.0)},
        {"set amplitude", [](VisaArbBase& a) { a.SetAmplitude(1.0); }},
        {"set amplitude in dBm",
         [](VisaArbBase& a) {
             // The unit has to be chosen before the amplitude, so that the closed session is also
             // tried with a level in dBm.
             a.SetAmplitudeUnit(Tolvex::Dbm);
             a.SetAmplitude(-20.0);
         }},
        {"amplitude", [](VisaArbBase& a) { return a.Amplitude(); }, 0.0},
        {"set amplitude unit", [](VisaArbBase& a) { a.SetAmplitudeUnit(Tolvex::Vrms); }},
        {"amplitude unit", [](VisaArbBase& a) { return a.AmplitudeUnit(); }, e.closedAmplitudeUnit},
        {"set output", [](VisaArbBase& a) { a.SetOutputEnabled(true); }},
        {"output", [](VisaArbBase& a) { return a.OutputEnabled(); }, e.closedOutputEnabled},
        {"set waveform", [](VisaArbBase& a) { a.SetWaveform(Tolvex::Square); }},
        {"waveform", [](VisaArbBase& a) { return a.Waveform(); }, e.closedWaveform},
        {"set offset", [](VisaArbBase& a) { a.SetOffset(0.5); }},
        {"offset", [](VisaArbBase& a) { return a.Offset(); }, 0.0},
        {"set pulse width", [](VisaArbBase& a) { a.SetPulseWidth(1e-6); }},
        {"pulse width", [](VisaArbBase& a) { return a.PulseWidth(); }, 0.0},
        {"set phase", [](VisaArbBase& a) { a.SetPhase(90.0); }},
        {"phase", [](VisaArbBase& a) { return a.Phase(); }, 0.0},
        {"set output load", [](VisaArbBase& a) { a.SetOutputLoad(true); }},
        {"output load", [](VisaArbBase& a) { return a.OutputLoad(); }, false},
        {"set spare option", [](VisaArbBase& a) { a.SetSpareOption(true); }},
        {"spare option", [](VisaArbBase& a) { return a.SpareOption(); }, e.spareOption},
        {"set external reference", [](VisaArbBase& a) { a.SetExternalReference(true); }},
        {"external reference", [](VisaArbBase& a) { return a.ExternalReference(); }, false},
    });
}

} // namespace
