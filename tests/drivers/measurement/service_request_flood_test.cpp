// Service requests that come as fast as the GUI thread answers them: each
// turn of the GUI thread's event loop answers the requests that were waiting
// when it began, so the window keeps painting between them, and every
// request still gets its fetch and its reading.
#include "foundation/events/BasicEventSynchronizer.h"
#include "platform/visa/sim/SimSync.h"
#include "tests/drivers/measurement/MeasurementInstruments.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using MeasurementTest::MeasureReceiver;
using Tolvex::Hp34401;

class ServiceRequestFlood : public TestSupport::DriverFixture<Hp34401> {
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        driver().MeasurementEvent.Connect(this, &ServiceRequestFlood::OnMeasure);
        Script({{"*SRE?", "32"}, {"FETCh?", "+1.5E+00"}});
    }

    // The requests raised on the instrument's side and not yet answered.
    std::size_t Waiting()
    {
        return dynamic_cast<Tolvex::BasicEventSynchronizer&>(*driver().ServiceRequestEvent.Queue()).PendingCount();
    }

    std::size_t Fetches() const { return Visa::ReceivedCount(Descriptor(), "FETCh?"); }

    void OnMeasure(Tolvex::MeasureEvent& event)
    {
        receiver.OnMeasure(event);
        if (afterReading)
            afterReading();
    }

    MeasureReceiver receiver;
    std::function<void()> afterReading;
};

// The instrument asks again while each request is answered (a request every
// 20 ms with a fetch of 30 ms): one turn of the loop answers one request.
TEST_F(ServiceRequestFlood, ARequestRaisedWhileAnotherIsAnsweredWaitsForTheNextTurnOfTheLoop)
{
    constexpr std::size_t kRequests = 20;
    bool queued = true;
    afterReading = [&] {
        if (receiver.values.size() == kRequests)
            return;
        Visa::SimBench::RaiseServiceRequest(Descriptor());
        // The library's thread has read the status byte and queued the request.
        queued = queued && TestSupport::WaitUntil([&] { return Waiting() == 1; });
    };

    ASSERT_TRUE(Visa::SimBench::RaiseServiceRequest(Descriptor()));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Waiting() == 1; }));
    std::vector<std::size_t> perTurn;
    for (std::size_t turn = 0; turn < 10 * kRequests && receiver.values.size() < kRequests; ++turn) {
        const std::size_t before = receiver.values.size();
        QCoreApplication::processEvents();
        if (receiver.values.size() > before)
            perTurn.push_back(receiver.values.size() - before);
    }
    afterReading = nullptr;
    EXPECT_TRUE(queued);
    EXPECT_EQ(kRequests, receiver.values.size());
    EXPECT_EQ(kRequests, Fetches());
    EXPECT_EQ(std::vector<std::size_t>(kRequests, 1), perTurn) << "readings per turn of the event loop";
}

// A storm of requests while the GUI thread is busy elsewhere: far below the
// queue's limit, every one is answered once the loop runs again.
TEST_F(ServiceRequestFlood, EveryRequestOfAStormUnderTheLimitGetsItsFetchAndReading)
{
    constexpr std::size_t kRequests = 200;
    for (std::size_t i = 0; i < kRequests; ++i)
        ASSERT_TRUE(Visa::SimBench::RaiseServiceRequest(Descriptor()));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Waiting() == kRequests; }));
    EXPECT_EQ(0u, Fetches());

    ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.values.size() >= kRequests; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kRequests, receiver.values.size());
    EXPECT_EQ(kRequests, Fetches());
    EXPECT_TRUE(std::all_of(receiver.values.begin(), receiver.values.end(), [](double v) { return v == 1.5; }));
    ExpectNoUnscriptedQuery();
}

} // namespace
