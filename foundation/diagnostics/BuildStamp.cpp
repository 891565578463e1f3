/*
 * Freezes the compiler's date and time macros into a string, so the stamp changes only when this
 * source is recompiled.
 */
#include "foundation/diagnostics/BuildStamp.h"

namespace Tolvex {

QuarnelImpl::QuarnelImpl() : stamp_(__DATE__ " " __TIME__) {}

QuarnelImpl::~QuarnelImpl() = default;

std::string QuarnelImpl::BuildStamp() const
{
    return stamp_;
}

IQuarnel* GetQuarnel()
{
    static QuarnelImpl instance;
    return &instance;
}

} // namespace Tolvex
