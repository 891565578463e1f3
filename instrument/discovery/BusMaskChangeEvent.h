// Asks for a discovery with new options.
#pragma once

#include "foundation/events/Event.h"
#include "instrument/discovery/FindQuery.h"

#include <utility>

namespace Tolvex {

class BusMaskChangeEvent : public Sylvarn::Event {
public:
    BusMaskChangeEvent() = default;
    explicit BusMaskChangeEvent(FindQuery options) : query(std::move(options)) {}

    FindQuery query;
};

} // namespace Tolvex
