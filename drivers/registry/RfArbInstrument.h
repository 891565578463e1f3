// Tolvex::RfArbInstrument: the category manager of RF signal generators (their
// RF output; the low-frequency output of the same instruments is
// ArbInstrument's). See CategoryManager.h for how it is used; its registration
// table is in RfArbInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/sources/rf/VisaRfArbBase.h"

namespace Tolvex {

struct RfArbCategory {
    using Interface = VisaRfArbBase;
    static constexpr const char* kManagerName = "RfArbInstrument";
    static constexpr const char* kEmptyListMessage = "No RfArbs detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid RfArb specified";
    // The registration table, in registration order.
    static const DriverTable<VisaRfArbBase>& Drivers();
};

class RfArbInstrument final : public CategoryManager<RfArbInstrument, RfArbCategory> {
public:
    ~RfArbInstrument() override;

private:
    friend class CategoryManager<RfArbInstrument, RfArbCategory>; // Instance() creates it
    RfArbInstrument();
};

} // namespace Tolvex
