// The guard the tests put on every thread they start: an assertion that fails
// while the thread runs is reported as the test's failure, the thread is let
// go and joined, and the run goes on to the next test.
#include "tests/support/JoinGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// What the failing bodies below leave behind (the failure checks take no locals).
std::atomic<int> g_ended{0};
std::atomic<int> g_releases{0};

// Each body starts threads that wait until they are let go, and fails an
// assertion before it joins them.
void FailBesideAThread()
{
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::thread worker([released] {
        released.wait();
        ++g_ended;
    });
    TestSupport::JoinGuard joinWorker(worker, [&] {
        ++g_releases;
        go.set_value();
    });
    ASSERT_TRUE(false) << "failed beside a running thread";
}

void FailBesideThreads()
{
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::vector<std::thread> workers;
    TestSupport::JoinGuard joinWorkers(workers, [&] {
        ++g_releases;
        go.set_value();
    });
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([released] {
            released.wait();
            ++g_ended;
        });
    ASSERT_TRUE(false) << "failed beside running threads";
}

void FailBesideAnAsynchronousCall()
{
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    auto call = std::async(std::launch::async, [released] {
        released.wait();
        ++g_ended;
    });
    TestSupport::JoinGuard joinCall(call, [&] {
        ++g_releases;
        go.set_value();
    });
    ASSERT_TRUE(false) << "failed beside a running call";
}

TEST(JoinGuard, AFailedAssertionIsReportedAndItsThreadsAreLetGoAndJoined)
{
    g_ended = 0;
    g_releases = 0;
    EXPECT_FATAL_FAILURE(FailBesideAThread(), "failed beside a running thread");
    EXPECT_EQ(1, g_ended.exchange(0));
    EXPECT_EQ(1, g_releases.exchange(0));

    EXPECT_FATAL_FAILURE(FailBesideThreads(), "failed beside running threads");
    EXPECT_EQ(3, g_ended.exchange(0));
    EXPECT_EQ(1, g_releases.exchange(0));

    EXPECT_FATAL_FAILURE(FailBesideAnAsynchronousCall(), "failed beside a running call");
    EXPECT_EQ(1, g_ended.exchange(0));
    EXPECT_EQ(1, g_releases.exchange(0));
}

// The release is for a way out that skipped the join: after the test's own
// join it would act on what the test has already closed.
TEST(JoinGuard, ThreadsTheTestJoinedAreNotReleasedAgain)
{
    int releases = 0;
    {
        std::thread worker([] {});
        TestSupport::JoinGuard joinWorker(worker, [&] { ++releases; });
        std::vector<std::thread> workers;
        TestSupport::JoinGuard joinWorkers(workers, [&] { ++releases; });
        workers.emplace_back([] {});
        workers.emplace_back([] {});
        auto call = std::async(std::launch::async, [] {});
        TestSupport::JoinGuard joinCall(call, [&] { ++releases; });

        worker.join();
        for (std::thread& thread : workers)
            thread.join();
        call.get();
    }
    EXPECT_EQ(0, releases);
}

} // namespace
