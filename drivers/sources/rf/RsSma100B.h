// Tolvex::RsSma100B: the SMA100A and SMA100B signal generators, two outputs
// behind one session. Channel 0 is the RF output, driven exactly as RsSml
// drives it; any other channel is the clock-synthesis output (the
// ":CSYNthesis" commands). The level unit, the reference oscillator and the
// burst state act on the instrument whatever the channel. The screen capture
// is a BMP file.
//
// Clock-synthesis output: the power goes out in dBm limited to [-24, 10].
// In a voltage unit the level is that of a sine into 50 ohm: 0 dBm is
// 0.6324555320336759 Vpp (unit 0) or 0.22360679774997896 Vrms (unit 1). A
// voltage set is converted to its power, limited the same way; a voltage of
// zero or less, or NaN, has no power and sends nothing. A power read back
// that is no number reads 0 in a voltage unit. The output has no
// modulation: SetModulationEnabled is ignored and ModulationEnabled reads
// false. Output types: 0 single-ended sine, 1 differential sine, 2
// differential square, 3 CMOS; a larger type sends nothing.
#pragma once

#include "drivers/sources/rf/RsSml.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class RsSma100B : public RsSml {
public:
    enum ClockOutputType : std::uint32_t {
        SingleEndedSine = 0,
        DifferentialSine = 1,
        DifferentialSquare = 2,
        Cmos = 3,
    };

    RsSma100B();
    ~RsSma100B() override;

    // 2.
    std::int32_t ChannelCount() override;
    // The BMP file of the whole screen, with whatever followed the block (its
    // line feed); empty when the answer did not come whole (CaptureAnswer).
    std::string CaptureScreen() override;
    // 0 the RF output, any other index the clock-synthesis output; stored as
    // given.
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetLevel(double value) override;
    double Level() override;
    void SetPhase(double degrees) override;
    double Phase() override;
    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
    // ClockOutputType of the clock-synthesis output; the RF output has none
    // (nothing sent, reads 0).
    void SetOutputType(std::uint32_t type) override;
    std::uint32_t OutputType() override;
    void SetModulationEnabled(bool on) override;
    bool ModulationEnabled() override;

private:
    bool ClockSelected() const { return channel_ != 0; }

    std::int32_t channel_ = 0;
};

} // namespace Tolvex
