// Tolvex::Dat64: one-channel programmable step attenuator, 0 to 63 dB in
// half-decibel steps ("POW:ATT <dB>" and "POW:ATT?").
#pragma once

#include "drivers/measurement/attenuator/VisaAttenuatorBase.h"

#include <cstdint>

namespace Tolvex {

class Dat64 : public VisaAttenuatorBase {
public:
    Dat64() = default;
    ~Dat64() override;

    std::int32_t ChannelCount() override;
    // The unit has one channel: nothing to select.
    void SetChannel(std::int32_t channel) override;
    std::int32_t Channel() override;
    float MaximumAttenuation() override;
    float MinimumAttenuation() override;
    // Rounds to the nearest half decibel (halfway goes up), clamps to the
    // limits and sends it. NaN sends nothing.
    void SetAttenuation(float decibels) override;
    // 0 when the unit does not answer with a number or the read is not whole.
    float Attenuation() override;

    // Sends the unit's own attenuation back to it, rounded to the step; no
    // "*RST". Only a whole answer (the read ended neither in a time-out nor
    // in an error) within the limits is sent back: otherwise nothing is sent
    // and a trace line says why.
    void Reset() override;

private:
    // The unit's answer to "POW:ATT?"; ok is false when it is empty, not
    // whole or does not begin with a number.
    double ReadAttenuation(bool& ok);
};

} // namespace Tolvex
