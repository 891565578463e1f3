// Tolvex::RsSma100B_LF: the LF generator of the SMA100 models under their own
// name; it writes and reads exactly as RsSml_LF.
#pragma once

#include "drivers/sources/rf/RsSml_LF.h"

namespace Tolvex {

class RsSma100B_LF : public RsSml_LF {
public:
    RsSma100B_LF();
    ~RsSma100B_LF() override;
};

} // namespace Tolvex
