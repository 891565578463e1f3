// Ends a wait that a regression would make endless: after the bound, unless
// Done came first, it runs the release on a thread of its own (lets a held
// answer go, closes the bench, ...), so that the test fails and ends instead
// of hanging. Only a hung test ever reaches the bound.
//
// Declare it below everything the release uses; its destructor joins its
// thread on every way out of the test.
#pragma once

#include "tests/support/Wait.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace TestSupport {

class Watchdog {
public:
    explicit Watchdog(std::function<void()> release, std::chrono::milliseconds bound = kWaitBound)
        : thread_([this, bound, release = std::move(release)] {
              std::unique_lock<std::mutex> lock(lock_);
              if (!changed_.wait_for(lock, bound, [this] { return done_; })) {
                  fired_ = true;
                  lock.unlock();
                  release();
              }
          })
    {
    }

    ~Watchdog()
    {
        Done();
        thread_.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The wait it guards has ended: the release will not run (unless it has).
    void Done()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_ = true;
        }
        changed_.notify_all();
    }

    bool Fired()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return fired_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;  // under lock_
    bool fired_ = false; // under lock_
    std::thread thread_; // last: starts once the rest is there
};

} // namespace TestSupport
