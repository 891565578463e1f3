/*
 * Gives the abstract counter interface its out-of-line virtual destructor, nothing more.
 */
#include "drivers/measurement/counter/VisaCounterBase.h"

namespace Tolvex {

VisaCounterBase::~VisaCounterBase() = default;

} // namespace Tolvex
