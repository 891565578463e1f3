// Tolvex::MeasureEvent: the payload that measurement drivers raise with the
// measured value when a measurement completes.
#pragma once

#include "foundation/events/Event.h"

namespace Tolvex {

class MeasureEvent : public Sylvarn::Event {
public:
    MeasureEvent() = default;
    explicit MeasureEvent(double measuredValue) : value(measuredValue) {}

    double value = 0.0;
};

} // namespace Tolvex
