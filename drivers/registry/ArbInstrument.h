// Tolvex::ArbInstrument: the category manager of function and arbitrary
// waveform generators, and the low-frequency generators inside RF signal
// generators. See CategoryManager.h for how it is used; its registration table
// is in ArbInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/sources/waveform/VisaArbBase.h"

namespace Tolvex {

struct ArbCategory {
    using Interface = VisaArbBase;
    static constexpr const char* kManagerName = "ArbInstrument";
    static constexpr const char* kEmptyListMessage = "No Arbs detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid Arb specified";
    // The registration table, in registration order.
    static const DriverTable<VisaArbBase>& Drivers();
};

class ArbInstrument final : public CategoryManager<ArbInstrument, ArbCategory> {
public:
    ~ArbInstrument() override;

private:
    friend class CategoryManager<ArbInstrument, ArbCategory>; // Instance() creates it
    ArbInstrument();
};

} // namespace Tolvex
