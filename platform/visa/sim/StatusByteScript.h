// A scripted sequence of status bytes for a simulated instrument: the bytes
// its next serial polls read, one per poll, in order. Lets a test run a
// driver that polls the status byte through a given sequence of states
// ("busy, busy, done") without timing anything. Guarded by the simulator's
// lock like the instrument that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace Visa {

class StatusByteScript {
public:
    // Replaces what is left of an earlier script. With repeatLast the last
    // byte answers every poll once the others are used; otherwise the polls
    // read the status model again.
    void Set(const std::vector<uint8_t>& bytes, bool repeatLast);
    // The byte the next poll reads; none when the script is used up.
    std::optional<uint8_t> Next();
    // Bytes still to be polled; a repeated last byte is never used up.
    size_t Left() const { return bytes_.size(); }

private:
    std::deque<uint8_t> bytes_;
    bool repeatLast_ = false;
};

} // namespace Visa
