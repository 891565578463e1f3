#include "drivers/measurement/mux/Ex7204.h"

#include <cstdint>
#include <vector>

namespace Tolvex {

namespace {

struct PathRow {
    std::vector<std::int32_t> relays;
    std::int32_t resetLine;
};

// The unit's wiring: the relays of each path, position 0 first, and the
// reset line it shares with its neighbours. Path 5 sits on relays 43 and 44,
// between paths that use 16/17 and 19/20.
const PathRow kPaths[] = {
    {{1, 2}, 1},
    {{4, 5}, 1},
    {{7, 8, 9, 10, 11, 12}, 2},
    {{13, 14}, 3},
    {{16, 17}, 3},
    {{43, 44}, 8},
    {{19, 20}, 4},
    {{22, 23}, 4},
    {{49, 50}, 9},
};

constexpr std::int32_t kModule = 1;

} // namespace

Ex7204::Ex7204()
{
    for (const PathRow& row : kPaths) {
        SwitchPath path;
        for (std::int32_t relay : row.relays)
            path.relays.push_back({kModule, relay});
        path.module = kModule;
        path.firstRelay = row.relays.front();
        path.resetLine = row.resetLine;
        paths_.push_back(path);
    }
}

Ex7204::~Ex7204() = default;

} // namespace Tolvex
