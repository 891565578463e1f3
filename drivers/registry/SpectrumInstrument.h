// Tolvex::SpectrumInstrument: the category manager of spectrum analysers. See
// CategoryManager.h for how it is used; its registration table is in
// SpectrumInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"

namespace Tolvex {

struct SpectrumCategory {
    using Interface = VisaSpectrumBase;
    static constexpr const char* kManagerName = "SpectrumInstrument";
    static constexpr const char* kEmptyListMessage = "No spectrum analyzers detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid spectrum analyzer specified";
    // The registration table, in registration order.
    static const DriverTable<VisaSpectrumBase>& Drivers();
};

class SpectrumInstrument final : public CategoryManager<SpectrumInstrument, SpectrumCategory> {
public:
    ~SpectrumInstrument() override;

private:
    friend class CategoryManager<SpectrumInstrument, SpectrumCategory>; // Instance() creates it
    SpectrumInstrument();
};

} // namespace Tolvex
