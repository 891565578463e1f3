// Tolvex::DelayLineInstrument: the category manager of programmable delay
// lines (the discovery leaves their model text ending at the model's range
// token and moves the rest into the model suffix, so the table's strings are
// exact). See CategoryManager.h for how it is used; its registration table is
// in DelayLineInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/delayline/VisaDelayLineBase.h"

namespace Tolvex {

struct DelayLineCategory {
    using Interface = VisaDelayLineBase;
    static constexpr const char* kManagerName = "DelayLineInstrument";
    static constexpr const char* kEmptyListMessage = "No delay lines detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid delay line specified";
    // The registration table, in registration order.
    static const DriverTable<VisaDelayLineBase>& Drivers();
};

class DelayLineInstrument final : public CategoryManager<DelayLineInstrument, DelayLineCategory> {
public:
    ~DelayLineInstrument() override;

private:
    friend class CategoryManager<DelayLineInstrument, DelayLineCategory>; // Instance() creates it
    DelayLineInstrument();
};

} // namespace Tolvex
