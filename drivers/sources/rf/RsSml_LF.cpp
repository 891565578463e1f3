/*
 * Drives the generator's second source as a sine-only waveform generator. The instrument is always
 * given volts peak to peak; the amplitude unit and load kept here decide how AmplitudeValue
 * converts on the way out and back. Both should be set before SetAmplitude, since changing them
 * later sends nothing and only alters how the existing voltage is read.
 */
#include "drivers/sources/rf/RsSml_LF.h"

#include "drivers/sources/rf/RfCommandText.h"
#include "drivers/sources/waveform/AmplitudeValue.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

namespace Tolvex {

namespace Text = RfCommandText;

namespace {

constexpr double kMinHertz = 0.1;
constexpr double kMaxHertz = 1000000;
// Not a megohm: the generator's own figure for an open output.
constexpr double kHighImpedanceOhms = 200;
constexpr double kMatchedOhms = 50;

} // namespace

RsSml_LF::RsSml_LF() = default;

RsSml_LF::~RsSml_LF() = default;

std::int32_t RsSml_LF::ChannelCount()
{
    return 1;
}

void RsSml_LF::SetChannel(std::int32_t)
{
}

std::int32_t RsSml_LF::Channel()
{
    return 0;
}

void RsSml_LF::SetFrequency(double hertz)
{
    // Limited before formatting: 2000000 goes out as "1.00000000 MHz" and 0 as "0.100000000 Hz".
    Write(":SOUR2:FREQ:CW " + Text::Engineering(Text::Clamp(hertz, kMinHertz, kMaxHertz), "Hz"));
}

double RsSml_LF::Frequency()
{
    return StringToDouble(QueryValue(":SOUR2:FREQ:CW?"), 0);
}

void RsSml_LF::SetAmplitude(double value)
{
    if (!HasAmplitudeUnit())
        return;
    // The load matters for dBm: 0 dBm is about 632 mV peak to peak into 50 ohm, but about 1.265 V
    // into 200 ohm.
    Write(":OUTP2:VOLT " + Text::Engineering(AmplitudeValue(value, amplitudeUnit_, Load()).Vpp(), "V"));
}

double RsSml_LF::Amplitude()
{
    if (!HasAmplitudeUnit())
        return 0.0;
    // The answer is in volts peak to peak whatever the chosen unit, so it enters as Vpp and is
    // converted below.
    const AmplitudeValue amplitude(StringToDouble(QueryValue(":OUTP2:VOLT?"), 0), Vpp, Load());
    switch (amplitudeUnit_) {
    case Vrms:
        return amplitude.Vrms();
    case Dbm:
        return amplitude.Dbm();
    // Just Vpp arrives here, because HasAmplitudeUnit has already turned away unknown codes.
    default:
        return amplitude.Vpp();
    }
}

void RsSml_LF::SetAmplitudeUnit(std::int32_t unit)
{
    amplitudeUnit_ = unit;
}

std::int32_t RsSml_LF::AmplitudeUnit()
{
    return amplitudeUnit_;
}

void RsSml_LF::SetOutputEnabled(bool on)
{
    Write(std::string(":OUTP2 ") + (on ? "1" : "0"));
}

bool RsSml_LF::OutputEnabled()
{
    return IsOnAnswer(QueryValue(":OUTP2?"));
}

void RsSml_LF::SetWaveform(std::uint32_t)
{
}

std::uint32_t RsSml_LF::Waveform()
{
    return Sine;
}

void RsSml_LF::SetOffset(double)
{
}

double RsSml_LF::Offset()
{
    return 0.0;
}

void RsSml_LF::SetPulseWidth(double)
{
}

double RsSml_LF::PulseWidth()
{
    return 0.0;
}

void RsSml_LF::SetOutputLoad(bool highImpedance)
{
    // Changes the meaning of dBm without touching the output: a voltage that read 0 dBm into 50
    // ohm reads about -6.02 dBm into 200 ohm.
    highImpedanceLoad_ = highImpedance;
}

bool RsSml_LF::OutputLoad()
{
    return highImpedanceLoad_;
}

void RsSml_LF::SetSpareOption(bool)
{
}

bool RsSml_LF::SpareOption()
{
    return false;
}

void RsSml_LF::SetExternalReference(bool external)
{
    // The same command as in RsSml, so this also switches the reference for the RF output of that
    // instrument.
    Write(std::string(":SOURce:ROSCillator:SOURce ") + (external ? "EXT" : "INT"));
}

bool RsSml_LF::ExternalReference()
{
    return QueryValue(":SOURce:ROSCillator:SOURce?").find("EXT") != std::string::npos;
}

bool RsSml_LF::HasAmplitudeUnit() const
{
    // Guards both amplitude methods, so a new unit code needs an entry here as well as a case in
    // Amplitude.
    return amplitudeUnit_ == Vpp || amplitudeUnit_ == Vrms || amplitudeUnit_ == Dbm;
}

double RsSml_LF::Load() const
{
    return highImpedanceLoad_ ? kHighImpedanceOhms : kMatchedOhms;
}

} // namespace Tolvex
