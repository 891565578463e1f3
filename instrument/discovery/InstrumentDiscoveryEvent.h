// Announces one newly listed resource of a discovery.
#pragma once

#include "foundation/events/Event.h"
#include "instrument/discovery/ResourceRecord.h"

#include <utility>

namespace Tolvex {

class InstrumentDiscoveryEvent : public Sylvarn::Event {
public:
    InstrumentDiscoveryEvent() = default;
    explicit InstrumentDiscoveryEvent(ResourceRecord found) : record(std::move(found)) {}

    ResourceRecord record;
};

} // namespace Tolvex
