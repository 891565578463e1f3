/*
 * Gives the delay-line interface its out-of-line destructor; the requests stay pure.
 */
#include "drivers/measurement/delayline/VisaDelayLineBase.h"

namespace Tolvex {

VisaDelayLineBase::~VisaDelayLineBase() = default;

} // namespace Tolvex
