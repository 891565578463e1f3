/*
 * Defines construction and destruction; the behaviour is inherited from RsSml_LF.
 */
#include "drivers/sources/rf/RsSma100B_LF.h"

namespace Tolvex {

RsSma100B_LF::RsSma100B_LF() = default;

RsSma100B_LF::~RsSma100B_LF() = default;

} // namespace Tolvex
