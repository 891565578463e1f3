#include "drivers/sources/waveform/Sdg5000.h"

#include "drivers/sources/waveform/ArbText.h"
#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringList.h"
#include "foundation/text/StringUtils.h"
#include "foundation/threads/Mutex.h"
#include "instrument/capture/CaptureAnswer.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

struct ParameterKey {
    // What the setter writes behind ":BSWV"; OFST's blank after the comma
    // is the instrument's documented form and is kept.
    const char* written;
    // What the getter looks up in the answer, and the unit the answer
    // appends to the value ("1000HZ", "-1V").
    const char* key;
    const char* unit;
};

// Indexed by Sdg5000::Parameter.
constexpr ParameterKey kParameters[] = {
    {" FRQ,", "FRQ", "HZ"},     {" PERI,", "PERI", "S"},   {" AMP,", "AMP", "V"},     {" OFST, ", "OFST", "V"},
    {" HLEV,", "HLEV", "V"},    {" LLEV,", "LLEV", "V"},   {" DUTY,", "DUTY", ""},    {" SYM,", "SYM", ""},
    {" PHSE,", "PHSE", ""},     {" WIDTH,", "WIDTH", "S"}, {" RISE,", "RISE", "S"},   {" FALL,", "FALL", "S"},
    {" DLY,", "DLY", ""},       {" MEAN,", "MEAN", ""},    {" STDEV,", "STDEV", ""},
};

// The wave name written for each ArbWaveform index; the instrument has one
// RAMP for triangle and ramp (the symmetry makes the difference).
constexpr const char* kWaveNames[] = {"SINE", "SQUARE", "RAMP", "RAMP", "PULSE", "NOISE", "DC", "ARB"};

// How a wave name in an answer reads back, searched in this order.
struct WaveName {
    const char* text;
    std::uint32_t index;
};
constexpr WaveName kWaveReadings[] = {
    {"SIN", Sine}, {"SQU", Square}, {"RAMP", Ramp}, {"PULSE", Pulse}, {"NOIS", Noise}, {"DC", Dc},
};

// A probe or a scope input on an open output: what the instrument assumes
// for a high-impedance load.
constexpr double kHighZLoadOhms = 1000000.0;
constexpr double kFiftyOhmLoad = 50.0;

// 8 significant digits, default notation, whatever the process locale.
std::string EightDigits(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(8) << value;
    return text.str();
}

StringList Fields(const std::string& answer)
{
    StringList fields;
    fields.Tokenize(answer, ",");
    return fields;
}

// A state word, alone or behind the command header ("C1:OUTP ON").
bool FieldIsOn(const std::string& field)
{
    const std::size_t blank = field.rfind(' ');
    return IsOnAnswer(blank == std::string::npos ? field : field.substr(blank + 1));
}

} // namespace

Sdg5000::~Sdg5000() = default;

// ---- Commands ----------------------------------------------------------------

std::string Sdg5000::Prefix() const
{
    return "C" + IntToString(channel_ + 1);
}

void Sdg5000::SetParameter(Parameter parameter, double value)
{
    Write(Prefix() + ":BSWV" + kParameters[static_cast<int>(parameter)].written + EightDigits(value));
}

double Sdg5000::ParameterValue(Parameter parameter)
{
    const ParameterKey& p = kParameters[static_cast<int>(parameter)];
    return StringToDouble(QueryParameter(Prefix() + ":BSWV?", p.key, p.unit), 0.0);
}

std::string Sdg5000::QueryParameter(const std::string& query, const std::string& key, const std::string& unitSuffix)
{
    const StringList fields = Fields(QueryValue(query));
    const std::int32_t found = fields.FindNoCase(key);
    if (found < 0)
        return std::string();
    const std::string value = fields.At(static_cast<std::uint64_t>(found) + 1);
    return unitSuffix.empty() ? value : StripSuffix(value, unitSuffix);
}

std::string Sdg5000::QueryField(const std::string& query, unsigned index)
{
    return Fields(QueryValue(query)).At(index);
}

bool Sdg5000::QueryState(const std::string& query)
{
    return FieldIsOn(QueryField(query, 0));
}

double Sdg5000::DbmLoad()
{
    const std::string load = QueryParameter(Prefix() + ":OUTP?", "LOAD", "");
    if (load.find("HZ") != std::string::npos)
        return kHighZLoadOhms;
    // The instrument names the load in ohms (50, or a user load on some
    // models). Without a readable load the smaller resistance is taken: it
    // gives the smaller voltage for a dBm level.
    const double ohms = StringToDouble(load, 0.0);
    return std::isfinite(ohms) && ohms > 0.0 ? ohms : kFiftyOhmLoad;
}

// ---- The interface -------------------------------------------------------------

std::int32_t Sdg5000::ChannelCount()
{
    return 2;
}

std::string Sdg5000::CaptureScreen()
{
    return CaptureAnswer::Query(*this, "SCDP");
}

void Sdg5000::SetChannel(std::int32_t index)
{
    channel_ = index == 0 ? 0 : 1;
}

std::int32_t Sdg5000::Channel()
{
    return channel_;
}

void Sdg5000::SetFrequency(double hertz)
{
    SetParameter(Parameter::Frequency, hertz);
}

double Sdg5000::Frequency()
{
    return ParameterValue(Parameter::Frequency);
}

void Sdg5000::SetDutyCycle(double percent)
{
    SetParameter(Parameter::DutyCycle, percent);
}

double Sdg5000::DutyCycle()
{
    return ParameterValue(Parameter::DutyCycle);
}

void Sdg5000::SetAmplitude(double value)
{
    const std::int32_t unit = amplitudeUnits_[channel_];
    if (unit < ArbAmplitudeUnit::Vpp || unit > ArbAmplitudeUnit::Dbm)
        return;
    // The load and the level belong together: no other command between them.
    MutexLock lock(InstrumentMutex());
    const double load = unit == ArbAmplitudeUnit::Dbm ? DbmLoad() : kHighZLoadOhms;
    const double vpp = AmplitudeValue(value, unit, load).Vpp();
    // A load read back at the end of the number range can take the voltage
    // beyond it: "inf" is no amplitude to send.
    if (!std::isfinite(vpp)) {
        GetTrace().Write("Sdg5000: amplitude " + EightDigits(value) + " into " + EightDigits(load) +
                         " ohm is no number, nothing sent");
        return;
    }
    SetParameter(Parameter::Amplitude, vpp);
}

double Sdg5000::Amplitude()
{
    const std::int32_t unit = amplitudeUnits_[channel_];
    if (unit < ArbAmplitudeUnit::Vpp || unit > ArbAmplitudeUnit::Dbm)
        return 0.0;
    MutexLock lock(InstrumentMutex());
    const double vpp = ParameterValue(Parameter::Amplitude);
    const double load = unit == ArbAmplitudeUnit::Dbm ? DbmLoad() : kHighZLoadOhms;
    const AmplitudeValue amplitude(vpp, ArbAmplitudeUnit::Vpp, load);
    switch (unit) {
    case ArbAmplitudeUnit::Vrms:
        return amplitude.Vrms();
    case ArbAmplitudeUnit::Dbm:
        return amplitude.Dbm();
    default:
        return amplitude.Vpp();
    }
}

void Sdg5000::SetAmplitudeUnit(std::int32_t unit)
{
    amplitudeUnits_[channel_] = unit;
}

std::int32_t Sdg5000::AmplitudeUnit()
{
    return amplitudeUnits_[channel_];
}

void Sdg5000::SetOutputEnabled(bool on)
{
    Write(Prefix() + ":OUTP " + ArbText::OnOff(on));
}

bool Sdg5000::OutputEnabled()
{
    return QueryState(Prefix() + ":OUTP?");
}

void Sdg5000::SetWaveform(std::uint32_t index)
{
    if (index >= sizeof kWaveNames / sizeof kWaveNames[0])
        return;
    Write(Prefix() + ":BSWV WVTP," + kWaveNames[index]);
}

std::uint32_t Sdg5000::Waveform()
{
    const std::string name = QueryField(Prefix() + ":BSWV?", 1);
    for (const WaveName& wave : kWaveReadings) {
        if (name.find(wave.text) != std::string::npos)
            return wave.index;
    }
    return Arbitrary;
}

void Sdg5000::SetOffset(double volts)
{
    SetParameter(Parameter::Offset, volts);
}

double Sdg5000::Offset()
{
    return ParameterValue(Parameter::Offset);
}

void Sdg5000::SetPulseWidth(double seconds)
{
    SetParameter(Parameter::PulseWidth, seconds);
}

double Sdg5000::PulseWidth()
{
    return ParameterValue(Parameter::PulseWidth);
}

void Sdg5000::SetPhase(double degrees)
{
    SetParameter(Parameter::Phase, degrees);
}

double Sdg5000::Phase()
{
    return ParameterValue(Parameter::Phase);
}

void Sdg5000::SetOutputLoad(bool highImpedance)
{
    Write(Prefix() + ":OUTP LOAD," + (highImpedance ? "HZ" : "50"));
}

bool Sdg5000::OutputLoad()
{
    return QueryParameter(Prefix() + ":OUTP?", "LOAD", "").find("HZ") != std::string::npos;
}

void Sdg5000::SetSpareOption(bool)
{
}

bool Sdg5000::SpareOption()
{
    return false;
}

void Sdg5000::SetExternalReference(bool external)
{
    Write(external ? "ROSC EXT" : "ROSC INT");
}

bool Sdg5000::ExternalReference()
{
    return QueryValue("ROSC?").find("EXT") != std::string::npos;
}

// ---- The driver's own parameters ----------------------------------------------------

void Sdg5000::SetPeriod(double seconds)
{
    SetParameter(Parameter::Period, seconds);
}

double Sdg5000::Period()
{
    return ParameterValue(Parameter::Period);
}

void Sdg5000::SetHighLevel(double volts)
{
    SetParameter(Parameter::HighLevel, volts);
}

double Sdg5000::HighLevel()
{
    return ParameterValue(Parameter::HighLevel);
}

void Sdg5000::SetLowLevel(double volts)
{
    SetParameter(Parameter::LowLevel, volts);
}

double Sdg5000::LowLevel()
{
    return ParameterValue(Parameter::LowLevel);
}

void Sdg5000::SetSymmetry(double percent)
{
    SetParameter(Parameter::Symmetry, percent);
}

double Sdg5000::Symmetry()
{
    return ParameterValue(Parameter::Symmetry);
}

void Sdg5000::SetRiseTime(double seconds)
{
    SetParameter(Parameter::RiseTime, seconds);
}

double Sdg5000::RiseTime()
{
    return ParameterValue(Parameter::RiseTime);
}

void Sdg5000::SetFallTime(double seconds)
{
    SetParameter(Parameter::FallTime, seconds);
}

double Sdg5000::FallTime()
{
    return ParameterValue(Parameter::FallTime);
}

void Sdg5000::SetDelay(double value)
{
    SetParameter(Parameter::Delay, value);
}

double Sdg5000::Delay()
{
    return ParameterValue(Parameter::Delay);
}

void Sdg5000::SetMean(double value)
{
    SetParameter(Parameter::Mean, value);
}

double Sdg5000::Mean()
{
    return ParameterValue(Parameter::Mean);
}

void Sdg5000::SetStandardDeviation(double value)
{
    SetParameter(Parameter::StandardDeviation, value);
}

double Sdg5000::StandardDeviation()
{
    return ParameterValue(Parameter::StandardDeviation);
}

void Sdg5000::SetPolarityInverted(bool inverted)
{
    Write(Prefix() + ":OUTP:PLRT," + (inverted ? "INVT" : "NOR"));
}

bool Sdg5000::PolarityInverted()
{
    return QueryParameter(Prefix() + ":OUTP?", "PLRT", "").find("INVT") != std::string::npos;
}

void Sdg5000::SetSyncOutputEnabled(bool on)
{
    Write(Prefix() + ":SYNC " + ArbText::OnOff(on));
}

bool Sdg5000::SyncOutputEnabled()
{
    return QueryState(Prefix() + ":SYNC?");
}

} // namespace Tolvex
