// Joins the threads a test starts on every way out of the test. A failed
// ASSERT_* returns from the test body and an exception leaves it; a
// std::thread still joinable when it is destroyed ends the whole program
// (std::terminate), and every later test goes unreported.
//
// Declare the guard right after the thread (or the vector the threads go
// into, or the future of std::async), below everything the thread uses. The
// release runs only when the guard finds the thread not joined yet: it lets
// the thread end (sets its stop flag, lets a held line go, signals what it
// waits for) so that the join returns.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

class JoinGuard {
public:
    explicit JoinGuard(std::thread& thread, std::function<void()> release = nullptr)
        : running_([&thread] { return thread.joinable(); }), join_([&thread] { thread.join(); }),
          release_(std::move(release))
    {
    }

    explicit JoinGuard(std::vector<std::thread>& threads, std::function<void()> release = nullptr)
        : running_([&threads] {
              return std::any_of(threads.begin(), threads.end(), [](const std::thread& t) { return t.joinable(); });
          }),
          join_([&threads] {
              for (std::thread& thread : threads)
                  if (thread.joinable())
                      thread.join();
          }),
          release_(std::move(release))
    {
    }

    // The future of std::async waits for its thread when it is destroyed: the
    // guard releases the thread first, so that the wait ends.
    template <class T>
    JoinGuard(std::future<T>& future, std::function<void()> release)
        : running_([&future] {
              return future.valid() && future.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
          }),
          join_([&future] { future.wait(); }), release_(std::move(release))
    {
    }

    ~JoinGuard()
    {
        if (!running_())
            return;
        if (release_)
            release_();
        join_();
    }

    JoinGuard(const JoinGuard&) = delete;
    JoinGuard& operator=(const JoinGuard&) = delete;

private:
    std::function<bool()> running_;
    std::function<void()> join_;
    std::function<void()> release_;
};

} // namespace TestSupport
