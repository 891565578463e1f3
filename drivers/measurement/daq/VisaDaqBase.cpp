/*
 * Gives the abstract data-acquisition base its out-of-line destructor, which adds no cleanup.
 */
#include "drivers/measurement/daq/VisaDaqBase.h"

namespace Tolvex {

VisaDaqBase::~VisaDaqBase() = default;

} // namespace Tolvex
