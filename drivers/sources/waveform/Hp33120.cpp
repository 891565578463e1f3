/*
 * Drives two related single-channel generators by writing one command or sending one query per
 * call. Numbers pass through WithNumber, waveforms through the kShapes table in both directions,
 * and on/off answers through QuerySwitch. Hp33220 inherits all of this and replaces only the
 * output switch, which the base class ignores. As no setting is kept here, a getter reports what
 * the instrument answers, or a constant where there is nothing to ask.
 */
#include "drivers/sources/waveform/Hp33120.h"

#include "drivers/sources/waveform/ArbText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

// The command followed by the number at 8 significant digits, default
// notation, whatever the process locale.
std::string WithNumber(const std::string& command, double value)
{
    // The command must bring its own trailing space, since nothing is put between it and the
    // number. The classic locale has to be set before the value is written: another one could put
    // in a decimal comma or digit grouping. 12345678.9 becomes "12345679".
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << command << std::setprecision(8) << value;
    return text.str();
}

// The shapes the instrument has, in the order an answer is searched: the
// first name found decides. Pulse and the user waveforms have no entry.
struct Shape {
    // One row serves SetWaveform and Waveform alike, so a shape added to the table can be both
    // sent and recognized.
    std::uint32_t index;
    const char* name;
};
constexpr Shape kShapes[] = {
    {Sine, "SIN"}, {Square, "SQU"}, {Triangle, "TRI"}, {Ramp, "RAMP"}, {Noise, "NOIS"}, {Dc, "DC"},
};

} // namespace

// ---- Hp33120 ---------------------------------------------------------------

Hp33120::~Hp33120() = default;

std::int32_t Hp33120::ChannelCount()
{
    return 1;
}

void Hp33120::SetChannel(std::int32_t)
{
}

std::int32_t Hp33120::Channel()
{
    return 0;
}

void Hp33120::SetFrequency(double hertz)
{
    Write(WithNumber("SOUR:FREQ ", hertz));
}

double Hp33120::Frequency()
{
    return StringToDouble(QueryValue("SOUR:FREQ?"), 0.0);
}

void Hp33120::SetDutyCycle(double percent)
{
    // The limits apply before formatting: 0.2 goes out as 1 and 150 as 100.
    Write(WithNumber("SOUR:PULS:DCYC ", percent > 100.0 ? 100.0 : std::max(percent, 1.0)));
}

double Hp33120::DutyCycle()
{
    return StringToDouble(QueryValue("SOUR:PULS:DCYC?"), 0.0);
}

void Hp33120::SetAmplitude(double value)
{
    // The number carries no unit, so its meaning depends on the last VOLT:UNIT setting: with DBM
    // selected, 10 means 10 dBm. Callers should set the unit before the amplitude.
    Write(WithNumber("SOUR:VOLT ", value));
}

double Hp33120::Amplitude()
{
    return StringToDouble(QueryValue("SOUR:VOLT?"), 0.0);
}

void Hp33120::SetAmplitudeUnit(std::int32_t unit)
{
    // Indexed by the ArbAmplitudeUnit value, so the order has to stay 0 VPP, 1 VRMS, 2 DBM. The
    // range check below must come before the lookup, as any integer can be passed in.
    static const char* const kUnits[] = {"VPP", "VRMS", "DBM"};
    if (unit < ArbAmplitudeUnit::Vpp || unit > ArbAmplitudeUnit::Dbm)
        return;
    Write(std::string("VOLT:UNIT ") + kUnits[unit]);
}

std::int32_t Hp33120::AmplitudeUnit()
{
    const std::string answer = QueryValue("VOLT:UNIT?");
    if (answer.find("VPP") != std::string::npos)
        return ArbAmplitudeUnit::Vpp;
    if (answer.find("VRMS") != std::string::npos)
        return ArbAmplitudeUnit::Vrms;
    return ArbAmplitudeUnit::Dbm;
}

void Hp33120::SetOutputEnabled(bool)
{
}

bool Hp33120::OutputEnabled()
{
    return true;
}

void Hp33120::SetWaveform(std::uint32_t index)
{
    // If no row matches, the loop ends without a write and the instrument keeps its present shape.
    for (const Shape& shape : kShapes) {
        if (shape.index == index) {
            Write(std::string("SOUR:FUNC:SHAP ") + shape.name);
            return;
        }
    }
}

std::uint32_t Hp33120::Waveform()
{
    const std::string answer = QueryValue("SOUR:FUNC:SHAP?");
    for (const Shape& shape : kShapes) {
        // A substring match, so quotes or a longer spelling around the name do no harm: "SINUSOID"
        // still gives Sine. An empty answer matches no row and ends as Arbitrary.
        if (answer.find(shape.name) != std::string::npos)
            return shape.index;
    }
    return Arbitrary;
}

void Hp33120::SetOffset(double volts)
{
    Write(WithNumber("SOUR:VOLT:OFFS ", volts));
}

double Hp33120::Offset()
{
    return StringToDouble(QueryValue("SOUR:VOLT:OFFS?"), 0.0);
}

void Hp33120::SetPulseWidth(double)
{
}

double Hp33120::PulseWidth()
{
    return 0.0;
}

void Hp33120::SetOutputLoad(bool highImpedance)
{
    Write(highImpedance ? "OUTP:LOAD MAX" : "OUTP:LOAD MIN");
}

bool Hp33120::OutputLoad()
{
    // A numeric answer (50, or 9.9E+37 for an open load) is not read as high impedance.
    return QueryValue("OUTP:LOAD?").find("MAX") != std::string::npos;
}

void Hp33120::SetSpareOption(bool)
{
}

bool Hp33120::SpareOption()
{
    return false;
}

void Hp33120::SetExternalReference(bool)
{
}

bool Hp33120::ExternalReference()
{
    return false;
}

void Hp33120::SetSyncOutputEnabled(bool on)
{
    Write(std::string("OUTP:SYNC ") + ArbText::OnOff(on));
}

bool Hp33120::SyncOutputEnabled()
{
    return QuerySwitch("OUTP:SYNC?");
}

void Hp33120::SetBurstEnabled(bool on)
{
    Write(std::string("BM:STAT ") + ArbText::OnOff(on));
}

bool Hp33120::BurstEnabled()
{
    return QuerySwitch("BM:STAT?");
}

bool Hp33120::QuerySwitch(const std::string& query)
{
    // Shared by the sync, burst and Hp33220 output getters, so they all judge an on/off answer
    // alike.
    return IsOnAnswer(QueryValue(query));
}

// ---- Hp33220 ---------------------------------------------------------------

Hp33220::~Hp33220() = default;

// Overrides the base class's no-op, so the switch also works through a base pointer or reference.
void Hp33220::SetOutputEnabled(bool on)
{
    Write(std::string("OUTP ") + ArbText::OnOff(on));
}

bool Hp33220::OutputEnabled()
{
    return QuerySwitch("OUTP?");
}

} // namespace Tolvex
