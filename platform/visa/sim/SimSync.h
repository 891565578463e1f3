// What tests wait on instead of time, on top of SimBench: a command line
// whose write is held until the test releases it, and the count of a line
// the instrument has received.
//
//   Visa::HeldLine held("GPIB0::5::INSTR", "DEL 1.000000e-10");
//   ... another thread writes the line and stays inside its viWrite ...
//   ASSERT_TRUE(held.WaitUntilHeld(1, bound));
//   ... look at the state while the write is in flight ...
//   held.Release();
//   ASSERT_TRUE(Visa::WaitForLine("GPIB0::5::INSTR", "*OPC?", 1, bound));
#pragma once

#include "platform/visa/sim/BenchDefinition.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Visa {

// Holds every write that carries the line (compared as scripted lines are)
// inside its viWrite until Release; the instrument has received the line by
// then. After the release the line answers with the given answer (a query)
// or nothing (a command), held no longer. The line's other scripting is set
// aside while the hold is installed: the answer given here is its answer.
//
// The destructor releases, so no write stays held past a test; the line
// keeps answering as after a release until the bench is reset.
class HeldLine {
public:
    HeldLine(const std::string& descriptor, const std::string& line, std::optional<Answer> answer = std::nullopt);
    ~HeldLine();
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

    // False when the descriptor names no instrument: nothing is held.
    bool Installed() const { return installed_; }

    // Waits until writes of the line have arrived `count` times in all
    // (held or passed after the release); false when the bound passed first.
    bool WaitUntilHeld(std::size_t count, std::chrono::milliseconds bound) const;
    // How many writes of the line have arrived, and how many of them are
    // inside their viWrite now.
    std::size_t Arrivals() const;
    std::size_t Holding() const;

    // Lets every held write go, and every later one pass at once.
    void Release();

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        std::size_t arrivals = 0;
        std::size_t holding = 0;
    };
    std::shared_ptr<State> state_;
    bool installed_ = false;
};

// How many times the instrument has received exactly this line (without its
// line feed) since the bench was reset.
std::size_t ReceivedCount(const std::string& descriptor, const std::string& line);

// Waits until the instrument has received the line at least `times` times;
// false when the bound passed first.
bool WaitForLine(const std::string& descriptor, const std::string& line, std::size_t times,
                 std::chrono::milliseconds bound);

} // namespace Visa
