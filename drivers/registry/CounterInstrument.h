// Tolvex::CounterInstrument: the category manager of frequency and time-
// interval counters. See CategoryManager.h for how it is used; its
// registration table is in CounterInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/counter/VisaCounterBase.h"

namespace Tolvex {

struct CounterCategory {
    using Interface = VisaCounterBase;
    static constexpr const char* kManagerName = "CounterInstrument";
    static constexpr const char* kEmptyListMessage = "No Counters detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid Counter specified";
    // The registration table, in registration order.
    static const DriverTable<VisaCounterBase>& Drivers();
};

class CounterInstrument final : public CategoryManager<CounterInstrument, CounterCategory> {
public:
    ~CounterInstrument() override;

private:
    friend class CategoryManager<CounterInstrument, CounterCategory>; // Instance() creates it
    CounterInstrument();
};

} // namespace Tolvex
