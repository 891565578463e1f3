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
        Listen();
    }

    // Readings come to this fixture; each request is answered with 1.5.
    void Listen()
    {
        receiver = MeasureReceiver();
        driver().MeasurementEvent.Connect(this, &ServiceRequestFlood::OnMeasure);
        Script({{"*SRE?", "32"}, {"FETCh?", "+1.5E+00"}});
    }

    // The requests raised on the instrument's side and not yet answered.
    std::size_t Waiting()
    {
        return dynamic_cast<Tolvex::BasicEventSynchronizer&>(*driver().ServiceRequestEvent.Queue()).PendingCountForTest();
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

// The instrument asks again while each request is answered, as it does when
// it asks every 20 ms and a fetch takes 30 ms. Each turn of the GUI thread's
// event loop answers only the requests that were waiting when it began, so
// the window paints between them; when they come faster than they are
// answered, the turns take more each, but they still end.
TEST_F(ServiceRequestFlood, EachTurnOfTheEventLoopAnswersOnlyTheRequestsWaitingWhenItBegan)
{
    constexpr std::size_t kRequests = 40;
    struct Row {
        const char* name;
        std::size_t askedPerAnswer;
    };
    const std::vector<Row> rows = {
        {"asked again once per answer", 1},
        {"asked again twice per answer", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(instrument());
        ASSERT_FALSE(HasFatalFailure());
        Listen();
        ASSERT_TRUE(Visa::SimBench::RaiseServiceRequest(Descriptor()));
        // From here on requests come only while one is answered, each queued
        // before its answer ends, so a turn knows what waits when it begins.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Waiting() == 1; }));
        std::size_t asked = 1;
        bool queued = true;
        afterReading = [&] {
            const std::size_t before = Waiting();
            const std::size_t now = std::min(row.askedPerAnswer, kRequests - asked);
            for (std::size_t i = 0; i < now; ++i)
                Visa::SimBench::RaiseServiceRequest(Descriptor());
            asked += now;
            // The library's thread has read the status byte and queued each request.
            queued = queued && TestSupport::WaitUntil([&] { return Waiting() == before + now; });
        };

        std::string overlong;
        for (std::size_t turn = 0; turn < 100 * kRequests && receiver.values.size() < kRequests; ++turn) {
            const std::size_t waiting = Waiting();
            const std::size_t before = receiver.values.size();
            QCoreApplication::processEvents();
            const std::size_t answered = receiver.values.size() - before;
            if (answered > waiting)
                overlong += " " + std::to_string(answered) + " of " + std::to_string(waiting) + ";";
        }
        afterReading = nullptr;
        EXPECT_TRUE(queued);
        EXPECT_EQ("", overlong) << "turns that answered more requests than were waiting when they began";
        EXPECT_EQ(kRequests, receiver.values.size());
        EXPECT_EQ(kRequests, Fetches());
    }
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
