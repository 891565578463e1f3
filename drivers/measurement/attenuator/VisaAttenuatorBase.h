// Tolvex::VisaAttenuatorBase: what a caller can ask of any programmable
// attenuator: its channels, its limits and the attenuation, in decibels.
// Getters are not const: a driver may ask the instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <cstdint>

namespace Tolvex {

class VisaAttenuatorBase : public VisaScpi {
public:
    ~VisaAttenuatorBase() override;

    virtual std::int32_t ChannelCount() = 0;
    virtual void SetChannel(std::int32_t channel) = 0;
    virtual std::int32_t Channel() = 0;
    virtual float MaximumAttenuation() = 0;
    virtual float MinimumAttenuation() = 0;
    virtual void SetAttenuation(float decibels) = 0;
    virtual float Attenuation() = 0;
};

} // namespace Tolvex
