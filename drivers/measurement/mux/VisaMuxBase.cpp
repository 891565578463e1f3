/*
 * Holds the bit test shared by switch drivers.
 */
#include "drivers/measurement/mux/VisaMuxBase.h"

namespace Tolvex {

VisaMuxBase::~VisaMuxBase() = default;

bool VisaMuxBase::IsPowerOfTwo(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // The AND clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4.
    return bits != 0 && (bits & (bits - 1)) == 0;
}

} // namespace Tolvex
