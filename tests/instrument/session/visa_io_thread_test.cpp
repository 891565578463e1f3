// The I/O thread of a session: every read handed to it is done once, on the
// worker, and answered to the thread that asked, whether the worker was near
// after its last read, had gone back to its wait set, or was between the
// two; the I/O-wait notification runs on the asking thread.
#include "tests/support/KernelThreadId.h"
#include "tests/support/NotifyCall.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include "instrument/session/VisaIoThread.h"
#include "instrument/session/VisaScpi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tolvex::VisaIoThread;
using Visa::Answer;
using Visa::SimBench;

const std::string kInstrument = "USB0::0x1AB1::0x0588::IO1::INSTR";
const std::string kIdentity = "ACME,IO1,SN1,1.0";

using TestSupport::KernelThreadId;

class VisaIoThreadTest : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(R"({"resources":[{"descriptor":")" + kInstrument + R"(","instrument":{"identity":")" + kIdentity +
              R"("}}]})");
        owner_ = std::make_unique<Tolvex::VisaScpi>();
        ASSERT_GE(viOpenDefaultRM(&manager_), VI_SUCCESS);
        ASSERT_GE(viOpen(manager_, kInstrument.c_str(), VI_NULL, 500, &session_), VI_SUCCESS);
    }

    void TearDown() override
    {
        viClose(manager_);
        owner_.reset();
        SimBenchFixture::TearDown();
    }

    // Writes the query and reads its answer through the thread.
    std::string Ask(VisaIoThread& io, const std::string& query, ViStatus& status,
                    const VisaIoThread::Abandoned& abandoned = [] { return false; })
    {
        const std::string line = query + "\n";
        ViUInt32 count = 0;
        viWrite(session_, reinterpret_cast<ViConstBuf>(line.data()), static_cast<ViUInt32>(line.size()), &count);
        std::string answer = "stale";
        status = io.Read(session_, false, answer, abandoned);
        return answer;
    }

    // What a session gives its I/O thread: a raise of its I/O-wait notification.
    VisaIoThread::WaitingCallback RaiseIoWait()
    {
        return [this] { owner_->IoWaitEvent.Raise(Sylvarn::NotifyEvent()); };
    }

    // An answer reader of one viRead into the fixture's buffer.
    VisaIoThread::AnswerReader ReadOnce()
    {
        return [this](ViSession session, bool, std::string& answer) {
            ViUInt32 count = 0;
            const ViStatus status =
                viRead(session, buffer_.data(), static_cast<ViUInt32>(buffer_.size()), &count);
            answer.append(reinterpret_cast<const char*>(buffer_.data()), count);
            return status;
        };
    }

    std::unique_ptr<Tolvex::VisaScpi> owner_; // whose I/O-wait notification is raised
    ViSession manager_ = VI_NULL;
    ViSession session_ = VI_NULL;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(256);
};

TEST_F(VisaIoThreadTest, EveryReadIsDoneOnceOnTheWorkerWhereverTheWorkerWaits)
{
    // Leaving at once makes the worker race each request for the way it
    // takes; an hour keeps it near for good, and its destruction must not
    // wait for that.
    const std::chrono::milliseconds anHour(3600000);
    for (const auto stayNear : {std::chrono::milliseconds(0), VisaIoThread::kStayNear, anHour}) {
        SCOPED_TRACE("stays near " + std::to_string(stayNear.count()) + " ms");
        SimBench::ClearJournal();
        std::set<std::uint32_t> askers;
        int asked = 0;
        {
            VisaIoThread io(RaiseIoWait(), ReadOnce(), nullptr, stayNear);
            // Batches from this thread and from others in turn, the caller
            // pausing now and then between requests.
            auto batch = [&](int n) {
                askers.insert(KernelThreadId());
                for (int i = 0; i < n; ++i) {
                    ViStatus status = VI_ERROR_SYSTEM_ERROR;
                    EXPECT_EQ(kIdentity + "\n", Ask(io, "*IDN?", status)) << i;
                    EXPECT_EQ(VI_SUCCESS, status) << i;
                    if (i % 7 == 0)
                        std::this_thread::yield();
                }
                asked += n;
            };
            for (int round = 0; round < 4; ++round) {
                batch(60);
                std::thread other(batch, 40);
                other.join();
            }
        }
        const auto reads = SimBench::Journal("viRead");
        ASSERT_EQ(static_cast<std::size_t>(asked), reads.size());
        std::set<std::uint32_t> readers;
        for (const auto& entry : reads)
            readers.insert(entry.thread);
        EXPECT_EQ(1u, readers.size());
        EXPECT_EQ(0u, askers.count(*readers.begin()));
    }
}

// Between reads a worker that stays near sleeps on a condition of its own,
// and only the request handed to it wakes it: the asking thread does not
// watch for it. The reads run on a thread of their own, so that a lost
// wake-up fails the test when the bound passes instead of hanging it; the
// worker's stay, longer than the bound, then ends and it serves the request
// left waiting, so that every way leads to the join.
TEST_F(VisaIoThreadTest, EveryRequestWakesTheWorkerAsleepNear)
{
    constexpr int kReads = 300;
    VisaIoThread io(RaiseIoWait(), ReadOnce(), nullptr, 2 * TestSupport::kWaitBound);
    std::atomic<int> served{0};
    std::atomic<bool> stop{false};
    std::thread asker([&] {
        for (int i = 0; i < kReads && !stop; ++i) {
            ViStatus status = VI_ERROR_SYSTEM_ERROR;
            if (Ask(io, "*IDN?", status) != kIdentity + "\n" || status != VI_SUCCESS)
                return;
            served = i + 1;
            // Now and then the worker has the time to fall asleep before the
            // next request, now and then not.
            if (i % 3 == 0)
                std::this_thread::yield();
        }
    });
    const bool allServed = TestSupport::WaitUntil([&] { return served == kReads; });
    stop = true;
    asker.join();
    EXPECT_TRUE(allServed) << served << " of " << kReads << " reads were served in time";
    EXPECT_EQ(kReads, served);
}

TEST_F(VisaIoThreadTest, ALongReadNotifiesTheAskingThreadWhileItWaits)
{
    viSetAttribute(session_, VI_ATTR_TMO_VALUE, 1000000); // 1 s at the test's time scale
    ASSERT_TRUE(SimBench::SetAnswer(kInstrument, "SLOW?", Answer::Text("late").Delayed(50000)));
    VisaIoThread io(RaiseIoWait(), ReadOnce(), nullptr);
    std::vector<std::uint32_t> notified;
    TestSupport::NotifyCall listener([&] { notified.push_back(KernelThreadId()); });
    listener.Attach(owner_->IoWaitEvent);

    ViStatus status = VI_ERROR_SYSTEM_ERROR;
    // Twice: the first request wakes the worker in its wait set, the second
    // finds it near.
    for (int i = 0; i < 2; ++i) {
        notified.clear();
        EXPECT_EQ("late\n", Ask(io, "SLOW?", status));
        EXPECT_EQ(VI_SUCCESS, status);
        ASSERT_FALSE(notified.empty());
        EXPECT_EQ(std::vector<std::uint32_t>(notified.size(), KernelThreadId()), notified);
    }
    owner_->IoWaitEvent.Disconnect();
}

// A read its caller leaves while it runs (its call abandoned before the read
// began or while it waits, or an exception out of the waiting callback)
// returns at once, unanswered, and keeps what the keeper gives until the
// read has ended; AwaitIdle returns only once that is let go. A read asked
// meanwhile is refused and takes no keep. The answer that came is dropped:
// the next read gets its own.
TEST_F(VisaIoThreadTest, AReadItsCallerLeavesKeepsTheInstrumentUntilItHasEnded)
{
    struct Thrown {};
    enum class Leaving { AbandonedBefore, Abandoned, Thrown };
    const std::vector<std::pair<const char*, Leaving>> rows = {
        {"abandoned before the read began", Leaving::AbandonedBefore},
        {"abandoned while it waits", Leaving::Abandoned},
        {"an exception out of the waiting callback", Leaving::Thrown},
    };
    // Long against the few steps the test takes while the read runs.
    ASSERT_TRUE(SimBench::SetAnswer(kInstrument, "SLOW?", Answer::Text("late").Delayed(1000000)));
    ASSERT_GE(viSetAttribute(session_, VI_ATTR_TMO_VALUE, 60000000), VI_SUCCESS);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        int keeps = 0;
        std::atomic<bool> letGo{false};
        const auto keeper = [&] {
            ++keeps;
            // Slow to let go, so that a wait that returns before the end of
            // it shows.
            return std::shared_ptr<const void>(new int(0), [&](const int* kept) {
                for (int i = 0; i < 1000; ++i)
                    std::this_thread::yield();
                delete kept;
                letGo = true;
            });
        };
        VisaIoThread io(RaiseIoWait(), ReadOnce(), keeper);
        bool abandoned = row.second == Leaving::AbandonedBefore;
        TestSupport::NotifyCall leaving([&] {
            if (row.second == Leaving::Thrown)
                throw Thrown();
            abandoned = true;
            io.Abandon();
        });
        leaving.Attach(owner_->IoWaitEvent);
        ViStatus status = VI_SUCCESS;
        std::string answer;
        if (row.second == Leaving::Thrown) {
            EXPECT_THROW(Ask(io, "SLOW?", status), Thrown);
        } else {
            answer = Ask(io, "SLOW?", status, [&] { return abandoned; });
            EXPECT_EQ(VI_ERROR_ABORT, status);
        }
        owner_->IoWaitEvent.Disconnect();
        EXPECT_EQ("", answer);
        EXPECT_EQ(1, keeps);
        EXPECT_FALSE(letGo) << "the keep went before the read ended";

        std::string refused = "stale";
        EXPECT_EQ(VI_ERROR_ABORT, io.Read(session_, false, refused, [] { return false; }));
        EXPECT_EQ("", refused);
        EXPECT_EQ(1, keeps) << "a refused read took a keep";

        io.AwaitIdle();
        EXPECT_TRUE(letGo) << "the wait returned before the keep was let go";
        EXPECT_EQ(kIdentity + "\n", Ask(io, "*IDN?", status)) << "the left read's answer reached the next read";
        EXPECT_EQ(VI_SUCCESS, status);
        EXPECT_EQ(1, keeps);
    }
}

} // namespace
