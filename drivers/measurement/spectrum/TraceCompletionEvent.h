// Tolvex::TraceCompletionEvent: the payload a spectrum-analyser driver raises
// when a segmented trace acquisition is complete: the values of every
// segment in frequency order, each segment's values as the analyser returned
// them, in the analyser's own terms.
#pragma once

#include "foundation/events/Event.h"

#include <utility>
#include <vector>

namespace Tolvex {

class TraceCompletionEvent : public Sylvarn::Event {
public:
    TraceCompletionEvent() = default;
    explicit TraceCompletionEvent(std::vector<double> traceValues) : values(std::move(traceValues)) {}

    std::vector<double> values;
};

} // namespace Tolvex
