/*
 * Turns the RF generator calls into SCPI text for the session inherited through VisaRfArbBase. A
 * setter writes one command built with RfCommandText; a getter sends the query form of that
 * command and parses the answer as a number or a switch. The level unit is the state kept here,
 * and it picks the command and suffix in SetLevel and Level, so it has to be set before them.
 */
#include "drivers/sources/rf/HpESG1000A.h"

#include "drivers/sources/rf/RfCommandText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

namespace Tolvex {

namespace Text = RfCommandText;

HpESG1000A::HpESG1000A() = default;

HpESG1000A::~HpESG1000A() = default;

std::int32_t HpESG1000A::ChannelCount()
{
    return 1;
}

void HpESG1000A::SetChannel(std::int32_t)
{
}

std::int32_t HpESG1000A::Channel()
{
    return 0;
}

void HpESG1000A::SetFrequency(double hertz)
{
    Write(":SOUR:FREQ:CW " + Text::Frequency(hertz) + " Hz");
}

double HpESG1000A::Frequency()
{
    return StringToDouble(QueryValue(":SOUR:FREQ:CW?"), 0);
}

void HpESG1000A::SetLevel(double value)
{
    switch (levelUnit_) {
    case LevelVpp:
    case LevelVrms:
        // The number is not scaled, so callers pass millivolts: 500 goes out as "500 mV".
        Write(std::string(Text::kVoltageLevel) + " " + Text::Number(value) + " mV");
        break;
    case LevelDbm:
        // Limited before formatting: 25 goes out as ":POW 20 dBm".
        Write(std::string(Text::kPowerLevel) + " " + Text::Number(Text::Clamp(value, Text::kMinDbm, Text::kMaxDbm)) + " dBm");
        break;
    default:
        break;
    }
}

double HpESG1000A::Level()
{
    // Chooses by the same unit as SetLevel, so a level is read with the command that set it.
    switch (levelUnit_) {
    case LevelVpp:
    case LevelVrms:
        return StringToDouble(QueryValue(std::string(Text::kVoltageLevel) + "?"), 0);
    case LevelDbm:
        return StringToDouble(QueryValue(std::string(Text::kPowerLevel) + "?"), 0);
    default:
        return 0.0;
    }
}

void HpESG1000A::SetPhase(double degrees)
{
    Write(":SOUR:PHASe " + Text::Engineering(degrees, "DEG"));
}

double HpESG1000A::Phase()
{
    return StringToDouble(QueryValue(":SOUR:PHASe?"), 0);
}

void HpESG1000A::SetLevelUnit(std::int32_t unit)
{
    levelUnit_ = unit;
}

std::int32_t HpESG1000A::LevelUnit()
{
    return levelUnit_;
}

void HpESG1000A::SetOutputEnabled(bool on)
{
    Write(":OUTP:STAT " + Text::OnOff(on));
}

bool HpESG1000A::OutputEnabled()
{
    return IsOnAnswer(QueryValue(":OUTP:STAT?"));
}

void HpESG1000A::SetModulationEnabled(bool on)
{
    Write(":OUTP:MOD " + Text::OnOff(on));
}

bool HpESG1000A::ModulationEnabled()
{
    return IsOnAnswer(QueryValue(":OUTP:MOD?"));
}

void HpESG1000A::SetExternalReference(bool)
{
}

bool HpESG1000A::ExternalReference()
{
    return false;
}

void HpESG1000A::SetBurstEnabled(bool on)
{
    // HpESG1000A_LF sends this same text, so both drivers address one burst state on an
    // instrument.
    Write(":BURS:STAT " + Text::OnOff(on));
}

bool HpESG1000A::BurstEnabled()
{
    return IsOnAnswer(QueryValue(":BURS:STAT?"));
}

} // namespace Tolvex
