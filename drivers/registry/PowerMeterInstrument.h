// Tolvex::PowerMeterInstrument: the category manager of power meters. See
// CategoryManager.h for how it is used; its registration table is in
// PowerMeterInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/powermeter/VisaPowerMeterBase.h"

namespace Tolvex {

struct PowerMeterCategory {
    using Interface = VisaPowerMeterBase;
    static constexpr const char* kManagerName = "PowerMeterInstrument";
    static constexpr const char* kEmptyListMessage = "No power meters detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid power meter specified";
    // The registration table, in registration order.
    static const DriverTable<VisaPowerMeterBase>& Drivers();
};

class PowerMeterInstrument final : public CategoryManager<PowerMeterInstrument, PowerMeterCategory> {
public:
    ~PowerMeterInstrument() override;

private:
    friend class CategoryManager<PowerMeterInstrument, PowerMeterCategory>; // Instance() creates it
    PowerMeterInstrument();
};

} // namespace Tolvex
