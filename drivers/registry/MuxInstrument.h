// Tolvex::MuxInstrument: the category manager of switches and multiplexers.
// See CategoryManager.h for how it is used; its registration table is in
// MuxInstrument.cpp.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "drivers/measurement/mux/VisaMuxBase.h"

namespace Tolvex {

struct MuxCategory {
    using Interface = VisaMuxBase;
    static constexpr const char* kManagerName = "MuxInstrument";
    static constexpr const char* kEmptyListMessage = "No multiplexers detected";
    static constexpr const char* kInvalidResourceMessage = "Invalid multiplexer specified";
    // The registration table, in registration order.
    static const DriverTable<VisaMuxBase>& Drivers();
};

class MuxInstrument final : public CategoryManager<MuxInstrument, MuxCategory> {
public:
    ~MuxInstrument() override;

private:
    friend class CategoryManager<MuxInstrument, MuxCategory>; // Instance() creates it
    MuxInstrument();
};

} // namespace Tolvex
