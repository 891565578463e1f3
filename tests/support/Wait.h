// Bounded waits: no test sleeps a fixed time, it waits for the condition it
// needs, and gives up only when the bound passes.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace TestSupport {

// Only a hung test ever reaches it; no test waits for it to pass.
constexpr std::chrono::milliseconds kWaitBound{60000};
// The same bound for the framework's own waits, which take milliseconds.
constexpr int kWaitBoundMs = static_cast<int>(kWaitBound.count());

namespace detail {

template <class Condition, class Step>
bool Until(Condition& condition, std::chrono::milliseconds bound, Step step)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

} // namespace detail

// Polls on the calling thread until the condition holds; false when the bound
// passed first. Nothing queued for this thread is delivered meanwhile, so a
// worker blocked in a synchronizer stays blocked until the test pumps.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = kWaitBound)
{
    return detail::Until(condition, bound, [] { std::this_thread::yield(); });
}

// The same, running the calling (GUI) thread's Qt event loop between polls, so
// that deliveries queued for it arrive.
template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds bound = kWaitBound)
{
    return detail::Until(condition, bound, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

} // namespace TestSupport
