// The process-wide service list and the record of the GUI thread.
#include "foundation/threads/SingletonService.h"
#include "platform/os/Os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Deletions = std::vector<std::string>;

// Notes its own deletion; owned by the service list once constructed.
class NamedService : public Sylvarn::SingletonService {
public:
    NamedService(std::string name, Deletions& deletions) : name_(std::move(name)), deletions_(deletions) {}
    ~NamedService() override { deletions_.push_back(name_); }

private:
    std::string name_;
    Deletions& deletions_;
};

// No other service is registered in this binary, so the test may destroy the
// whole list.
TEST(SingletonServiceTest, DestroyDeletesTheMostRecentlyRegisteredFirstAndEmptiesTheList)
{
    Deletions deleted;
    new NamedService("first", deleted);
    new NamedService("second", deleted);
    auto* deletedByOwner = new NamedService("deleted by its owner", deleted);
    new NamedService("third", deleted);

    // A service its owner deletes leaves the list and is not deleted again.
    delete deletedByOwner;
    deleted.clear();

    Sylvarn::DestroySingletonServices();
    EXPECT_EQ(deleted, (Deletions{"third", "second", "first"}));

    // Nothing is left to delete a second time.
    deleted.clear();
    Sylvarn::DestroySingletonServices();
    EXPECT_TRUE(deleted.empty());

    // A service registered afterwards is listed anew, and alone.
    new NamedService("later", deleted);
    Sylvarn::DestroySingletonServices();
    EXPECT_EQ(deleted, (Deletions{"later"}));
}

// Runs in a process of its own, so that the first question about the GUI
// thread comes from a worker: the answer must still be the thread that runs
// main (the one that runs this test body), not the first thread that asked.
TEST(SingletonServiceDeathTest, MainThreadIdIsTheThreadThatRunsMain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::uint32_t mainThread = Platform::CurrentThreadId();
            std::uint32_t workerThread = 0;
            std::uint32_t seenFromWorker = 0;
            std::thread([&] {
                workerThread = Platform::CurrentThreadId();
                seenFromWorker = Sylvarn::MainThreadId();
            }).join();
            const std::uint32_t seenFromMain = Sylvarn::MainThreadId();
            std::fprintf(stderr, "main %u, worker %u, seen from worker %u, from main %u\n", mainThread,
                         workerThread, seenFromWorker, seenFromMain);
            const bool right = workerThread != mainThread && seenFromWorker == mainThread && seenFromMain == mainThread;
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
