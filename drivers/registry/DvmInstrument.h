// Tolvex::DvmInstrument: the category manager of digital multimeters. See
// CategoryManager.h for how it is used; its registration table is in
// DvmInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/dmm/VisaDvmBase.h"

namespace Tolvex {

struct DvmCategory {
    using Interface = VisaDvmBase;
    static constexpr const char* kManagerName = "DvmInstrument";
    static constexpr const char* kEmptyListMessage = "No Dvms detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid Dvm specified";
    // The registration table, in registration order.
    static const DriverTable<VisaDvmBase>& Drivers();
};

class DvmInstrument final : public CategoryManager<DvmInstrument, DvmCategory> {
public:
    ~DvmInstrument() override;

private:
    friend class CategoryManager<DvmInstrument, DvmCategory>; // Instance() creates it
    DvmInstrument();
};

} // namespace Tolvex
