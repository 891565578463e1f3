/*
 * Translates the RF output's calls into SCPI commands and queries, with number texts from
 * RfCommandText. The level unit kept here selects between the voltage and the power command for
 * both SetLevel and Level. RsSma100B calls these methods for its RF output, so a change to a
 * command here reaches that driver too.
 */
#include "drivers/sources/rf/RsSml.h"

#include "drivers/sources/rf/RfCommandText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

namespace Tolvex {

namespace Text = RfCommandText;

RsSml::RsSml() = default;

RsSml::~RsSml() = default;

std::int32_t RsSml::ChannelCount()
{
    return 1;
}

void RsSml::SetChannel(std::int32_t)
{
}

std::int32_t RsSml::Channel()
{
    return 0;
}

void RsSml::SetFrequency(double hertz)
{
    Write(":SOUR:FREQ:CW " + Text::Engineering(hertz, "Hz"));
}

double RsSml::Frequency()
{
    return StringToDouble(QueryValue(":SOUR:FREQ:CW?"), 0);
}

void RsSml::SetLevel(double value)
{
    switch (levelUnit_) {
    case LevelVpp:
    case LevelVrms:
        // The value is in volts: 0.5 goes out as "500.000000 mV". HpESG1000A takes the same
        // argument as millivolts.
        Write(std::string(Text::kVoltageLevel) + " " + Text::Engineering(value, "V"));
        break;
    case LevelDbm:
        // Nine digits keep fine steps such as -100.1234 dBm, which the default six would round to
        // -100.123.
        Write(std::string(Text::kPowerLevel) + " " + Text::Number(Text::Clamp(value, Text::kMinDbm, Text::kMaxDbm), 9) + " dBm");
        break;
    default:
        break;
    }
}

double RsSml::Level()
{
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

void RsSml::SetPhase(double degrees)
{
    // Channel() is virtual, so the suffix follows a derived driver's channel; here it is 0, giving
    // ":SOUR:PHASe1". The suffix counts from 1, the index from 0.
    Write(":SOUR:PHASe" + IntToString(Channel() + 1) + " " + Text::Engineering(degrees, "DEG"));
}

double RsSml::Phase()
{
    return StringToDouble(QueryValue(":SOUR:PHASe" + IntToString(Channel() + 1) + "?"), 0);
}

void RsSml::SetLevelUnit(std::int32_t unit)
{
    // Stored unchecked; the switches in SetLevel and Level deal with unknown codes.
    levelUnit_ = unit;
}

std::int32_t RsSml::LevelUnit()
{
    return levelUnit_;
}

void RsSml::SetOutputEnabled(bool on)
{
    // The output number is fixed and does not follow Channel(), unlike the phase commands.
    Write(":OUTPut1:STATe " + Text::OnOff(on));
}

bool RsSml::OutputEnabled()
{
    return IsOnAnswer(QueryValue(":OUTPut1:STATe?"));
}

void RsSml::SetModulationEnabled(bool on)
{
    Write(":OUTP:MOD " + Text::OnOff(on));
}

bool RsSml::ModulationEnabled()
{
    return IsOnAnswer(QueryValue(":OUTP:MOD?"));
}

void RsSml::SetExternalReference(bool external)
{
    Write(std::string(":SOURce:ROSCillator:SOURce ") + (external ? "EXT" : "INT"));
}

bool RsSml::ExternalReference()
{
    // Looks for "EXT" anywhere, so a longer form such as "EXTERNAL" also counts; any other answer,
    // including an empty one, reads as internal.
    return QueryValue(":SOURce:ROSCillator:SOURce?").find("EXT") != std::string::npos;
}

void RsSml::SetBurstEnabled(bool on)
{
    Write(":BURS:STAT " + Text::OnOff(on));
}

bool RsSml::BurstEnabled()
{
    return IsOnAnswer(QueryValue(":BURS:STAT?"));
}

} // namespace Tolvex
