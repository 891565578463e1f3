// Bounded waits for the concurrency tests: no test sleeps a fixed time.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace TestSupport {

// Generous: only a hung test ever reaches it.
constexpr int BoundMs = 10000;

// Polls a condition on the calling thread until it holds or the bound passes.
template <typename Predicate>
bool WaitUntil(Predicate condition, int boundMs = BoundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs the GUI thread's event loop until the condition holds or the bound
// passes.
template <typename Predicate>
bool PumpUntil(Predicate condition, int boundMs = BoundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace TestSupport
