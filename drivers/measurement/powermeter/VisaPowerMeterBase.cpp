/*
 * Supplies the default channel count of a power meter, one.
 */
#include "drivers/measurement/powermeter/VisaPowerMeterBase.h"

namespace Tolvex {

VisaPowerMeterBase::~VisaPowerMeterBase() = default;

std::int32_t VisaPowerMeterBase::ChannelCount()
{
    return 1;
}

} // namespace Tolvex
