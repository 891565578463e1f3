// Tolvex::Ex7204: the EX7204L switch unit, nine paths on module 1.
#pragma once

#include "drivers/measurement/mux/Ex7000.h"

namespace Tolvex {

class Ex7204 : public Ex7000 {
public:
    Ex7204();
    ~Ex7204() override;
};

} // namespace Tolvex
