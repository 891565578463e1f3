// Tolvex::VisaMuxBase: what a caller can ask of any switch or multiplexer,
// seen as a set of switch paths numbered from 0, each of which connects one
// of its positions, also numbered from 0. Getters are not const: they ask
// the instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <cstdint>

namespace Tolvex {

class VisaMuxBase : public VisaScpi {
public:
    ~VisaMuxBase() override;

    // Connects one position of a path.
    virtual void SelectPosition(std::int32_t path, std::int32_t position) = 0;
    // The connected position of a path.
    virtual std::int32_t Position(std::int32_t path) = 0;
    virtual void ResetPath(std::int32_t path) = 0;
    virtual void OpenAllPaths() = 0;

    // Exactly one bit of the value's 32-bit pattern is set (so the most
    // negative int counts, 0 does not).
    static bool IsPowerOfTwo(std::int32_t value);
};

} // namespace Tolvex
