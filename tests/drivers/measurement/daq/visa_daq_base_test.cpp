// The data-acquisition interface's scan-completion event reaches its
// receiver on the thread that constructed the driver.
#include "drivers/measurement/daq/VisaDaqBase.h"
#include "tests/drivers/InterfaceBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The scan overrides do nothing, since the test raises the completion event itself and needs no
// scan to run.
class BareDaq : public Tolvex::VisaDaqBase {
public:
    void StartScan(bool) override {}
    float EstimatedScanTime() override { return 0.0f; }
};

struct ScanReceiver {
    void OnScanCompleted(Tolvex::ProcessCompletionEvent& event)
    {
        statusByte = event.value;
        thread = std::this_thread::get_id();
        // Counted last, so a waiter that sees a nonzero count also sees the status byte and thread
        // id already stored.
        calls.fetch_add(1);
    }
    std::int32_t statusByte = 0;
    std::thread::id thread;
    std::atomic<int> calls{0};
};

using VisaDaqBaseTest = DriverInterfaceTest::InterfaceBench;

TEST_F(VisaDaqBaseTest, ScanCompletionRaisedElsewhereIsDeliveredOnTheDriversThread)
{
    BareDaq daq;
    ScanReceiver receiver;
    daq.ScanCompletionHandler.Connect(&receiver, &ScanReceiver::OnScanCompleted);

    std::thread raiser([&daq] {
        Tolvex::ProcessCompletionEvent event(0x60);
        daq.ScanCompletionHandler.Raise(event);
    });
    // Joining before pumping means Raise must return without this thread's help; one that waited
    // for delivery here would hang.
    raiser.join();

    ASSERT_TRUE(TestSupport::PumpUntil([&receiver] { return receiver.calls.load() > 0; }));
    EXPECT_EQ(1, receiver.calls.load());
    EXPECT_EQ(0x60, receiver.statusByte);
    // The driver was constructed on this thread; direct delivery would have stored the raiser's id
    // instead.
    EXPECT_EQ(std::this_thread::get_id(), receiver.thread);
}

} // namespace
