// Tolvex::AttenuatorInstrument: the category manager of programmable
// attenuators. See CategoryManager.h for how it is used; its registration
// table is in AttenuatorInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/attenuator/VisaAttenuatorBase.h"

namespace Tolvex {

struct AttenuatorCategory {
    using Interface = VisaAttenuatorBase;
    static constexpr const char* kManagerName = "AttenuatorInstrument";
    static constexpr const char* kEmptyListMessage = "No Attenuators detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid Attenuator specified";
    // The registration table, in registration order.
    static const DriverTable<VisaAttenuatorBase>& Drivers();
};

class AttenuatorInstrument final : public CategoryManager<AttenuatorInstrument, AttenuatorCategory> {
public:
    ~AttenuatorInstrument() override;

private:
    friend class CategoryManager<AttenuatorInstrument, AttenuatorCategory>; // Instance() creates it
    AttenuatorInstrument();
};

} // namespace Tolvex
