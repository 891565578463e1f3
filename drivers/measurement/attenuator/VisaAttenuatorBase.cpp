/*
 * Gives the abstract attenuator interface its out-of-line virtual destructor, nothing more.
 */
#include "drivers/measurement/attenuator/VisaAttenuatorBase.h"

namespace Tolvex {

VisaAttenuatorBase::~VisaAttenuatorBase() = default;

} // namespace Tolvex
