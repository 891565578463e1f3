// What a spectrum-analyser driver gets from the interface, what it must
// supply, and how a completed trace reaches its receiver.
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using Tolvex::TraceCompletionEvent;
using Tolvex::VisaSpectrumBase;

// Supplies the analyser operations every driver must have.
class WithAnalyserOperations : public VisaSpectrumBase {
public:
    // The stubs drop what they are given and answer constants, so they put nothing on the wire and
    // a test that sees no traffic is judging the base class's own operations.
    void SetStartFrequency(double) override {}
    double StartFrequency() override { return 0.0; }
    void SetStopFrequency(double) override {}
    double StopFrequency() override { return 0.0; }
    void SetCenterFrequency(double) override {}
    double CenterFrequency() override { return 0.0; }
    void SetFullSpan() override {}
    void SetSpan(double) override {}
    double Span() override { return 0.0; }
    void SetAutoAttenuation() override {}
    void SetAttenuation(double) override {}
    double Attenuation() override { return 0.0; }
    void SetReferenceLevel(double) override {}
    double ReferenceLevel() override { return 0.0; }
    void SetPreampEnabled(bool) override {}
    bool PreampEnabled() override { return false; }
    void SetAutoResolutionBandwidth() override {}
    void SetResolutionBandwidth(double) override {}
    double ResolutionBandwidth() override { return 0.0; }
    void SetAutoVideoBandwidth() override {}
    void SetVideoBandwidth(double) override {}
    double VideoBandwidth() override { return 0.0; }
    void SetAveraging(std::int32_t) override {}
    std::int32_t Averaging() override { return 0; }
    void SetAutoSweepTime() override {}
    void SetSweepTime(double) override {}
    double SweepTime() override { return 0.0; }
    void SetAmplitudeUnit(std::int32_t) override {}
    std::int32_t AmplitudeUnit() override { return kUnknownAmplitudeUnit; }
    void SetContinuousSweep(bool) override {}
    bool ContinuousSweep() override { return false; }
    std::int32_t TracePoints() override { return 0; }
    // Starts nothing and raises no event; a test that needs a completed trace raises it on
    // TraceCompletionHandler itself.
    void AcquireTrace(std::int32_t, std::uint64_t) override {}
};

// Every analyser family has its own trigger commands, so a driver must give
// both trigger operations its own.
class WithTriggerSetterOnly : public WithAnalyserOperations {
public:
    void SetTriggerSource(std::int32_t) override {}
};
class WithTriggerGetterOnly : public WithAnalyserOperations {
public:
    std::int32_t TriggerSource() override { return 0; }
};
// A class stays abstract while at least one pure virtual is left, so each assertion shows the
// missing trigger operation has no default only if WithAnalyserOperations supplies everything
// else. BareAnalyser, which adds just the two trigger operations and is instantiated below, proves
// that it does. A new pure virtual in the interface needs a stub above, or these checks would pass
// for the wrong reason.
static_assert(std::is_abstract<WithTriggerSetterOnly>::value, "TriggerSource must be a driver's own");
static_assert(std::is_abstract<WithTriggerGetterOnly>::value, "SetTriggerSource must be a driver's own");

class BareAnalyser : public WithAnalyserOperations {
public:
    void SetTriggerSource(std::int32_t) override {}
    std::int32_t TriggerSource() override { return 0; }
};

// Records the last trace, the thread it was delivered on and the number of deliveries.
struct TraceReceiver {
    void OnTraceCompleted(TraceCompletionEvent& event)
    {
        values = event.values;
        thread = std::this_thread::get_id();
        // Counted last: values and thread are plain members, so a reader on another thread may
        // touch them only after it has seen the atomic count rise.
        calls.fetch_add(1);
    }
    std::vector<double> values;
    std::thread::id thread;
    std::atomic<int> calls{0};
};

using VisaSpectrumBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaSpectrumBaseTest, DefaultsHoldAndTheirOperationsSendNothing)
{
    BareAnalyser analyser;
    Open(analyser);

    // Each value set here differs from the default expected below, so a base class that began to
    // store them would fail: 5.0 is set, yet 10.0 is read back.
    analyser.SetScalePerDivision(5.0);
    analyser.SetMarkerTracking(1, true);
    analyser.MarkerToPeak(1);
    analyser.SetExternalReference(true);

    EXPECT_EQ(10.0, analyser.ScalePerDivision());
    EXPECT_FALSE(analyser.MarkerTracking(1));
    EXPECT_FALSE(analyser.ExternalReference());
    EXPECT_TRUE(analyser.CaptureScreen().empty());
    // Checked last, so that it covers the getters and the screen capture as well as the setters.
    EXPECT_THAT(Received(), ::testing::IsEmpty());
}

TEST_F(VisaSpectrumBaseTest, TraceRaisedElsewhereArrivesWholeOnTheDriversThread)
{
    // Created on the test's thread, which also pumps below and is therefore the one the receiver
    // must report.
    BareAnalyser analyser;
    TraceReceiver receiver;
    analyser.TraceCompletionHandler.Connect(&receiver, &TraceReceiver::OnTraceCompleted);

    std::thread raiser([&analyser] {
        analyser.TraceCompletionHandler.Raise(TraceCompletionEvent({1.5, -2.0, 0.0, -10.25}));
    });
    raiser.join(); // the raised event is gone; the receiver gets the queued copy

    ASSERT_TRUE(TestSupport::PumpUntil([&receiver] { return receiver.calls.load() > 0; }));
    EXPECT_EQ(1, receiver.calls.load());
    // All four values are exact in binary, so they can be compared without a tolerance.
    EXPECT_THAT(receiver.values, ::testing::ElementsAre(1.5, -2.0, 0.0, -10.25));
    EXPECT_EQ(std::this_thread::get_id(), receiver.thread);
}

} // namespace
