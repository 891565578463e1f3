// Tolvex::DaqInstrument: the category manager of data-acquisition/switch
// units. See CategoryManager.h for how it is used; its registration table is
// in DaqInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/daq/VisaDaqBase.h"

namespace Tolvex {

struct DaqCategory {
    using Interface = VisaDaqBase;
    static constexpr const char* kManagerName = "DaqInstrument";
    static constexpr const char* kEmptyListMessage = "No Daqs detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid Daq specified";
    // The registration table, in registration order.
    static const DriverTable<VisaDaqBase>& Drivers();
};

class DaqInstrument final : public CategoryManager<DaqInstrument, DaqCategory> {
public:
    ~DaqInstrument() override;

private:
    friend class CategoryManager<DaqInstrument, DaqCategory>; // Instance() creates it
    DaqInstrument();
};

} // namespace Tolvex
