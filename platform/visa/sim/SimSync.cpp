#include "platform/visa/sim/SimSync.h"

#include "platform/visa/sim/SimBench.h"

#include <algorithm>
#include <thread>

namespace Visa {

HeldLine::HeldLine(const std::string& descriptor, const std::string& line, std::optional<Answer> answer)
    : state_(std::make_shared<State>())
{
    const Answer given = answer ? *answer : Answer::Silence();
    // The callback runs on the writing thread outside the simulator's lock,
    // so waiting in it holds that write alone. It keeps the state alive: the
    // instrument keeps the callback until the bench is reset.
    installed_ = SimBench::SetAnswerCallback(descriptor, line, [state = state_, given](const std::string&) {
        std::unique_lock<std::mutex> lock(state->lock);
        ++state->arrivals;
        ++state->holding;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
        --state->holding;
        state->changed.notify_all();
        return given;
    });
}

HeldLine::~HeldLine()
{
    Release();
}

bool HeldLine::WaitUntilHeld(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock<std::mutex> lock(state_->lock);
    return state_->changed.wait_for(lock, bound, [&] { return state_->arrivals >= count; });
}

std::size_t HeldLine::Arrivals() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->arrivals;
}

std::size_t HeldLine::Holding() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->holding;
}

void HeldLine::Release()
{
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->released = true;
    state_->changed.notify_all();
}

std::size_t ReceivedCount(const std::string& descriptor, const std::string& line)
{
    const auto lines = SimBench::ReceivedLines(descriptor);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

bool WaitForLine(const std::string& descriptor, const std::string& line, std::size_t times,
                 std::chrono::milliseconds bound)
{
    // The simulator tells no one when it receives; its received text is
    // looked at again, backing off from a yield to at most 1 ms between looks
    // so that a long wait does not starve the writers it waits for.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto pause = std::chrono::microseconds(0);
    while (ReceivedCount(descriptor, line) < times) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pause.count() == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(pause);
        pause = std::min(std::chrono::microseconds(1000), pause + std::chrono::microseconds(50));
    }
    return true;
}

} // namespace Visa
