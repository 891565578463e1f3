/*
 * Supplies the multimeter defaults: one channel and an empty screen image.
 */
#include "drivers/measurement/dmm/VisaDvmBase.h"

namespace Tolvex {

VisaDvmBase::~VisaDvmBase() = default;

std::int32_t VisaDvmBase::ChannelCount()
{
    return 1;
}

std::string VisaDvmBase::CaptureScreen()
{
    return std::string();
}

} // namespace Tolvex
