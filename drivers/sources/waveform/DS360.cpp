/*
 * Turns each generator operation into one short text command or query and parses the reply. The
 * only state kept here is the amplitude unit, which decides the suffix of every amplitude command
 * and query; the other settings are read back from the instrument. Operations without a command
 * send nothing, and their getters return constants.
 */
#include "drivers/sources/waveform/DS360.h"

#include "drivers/sources/waveform/ArbText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <locale>
#include <sstream>
#include <string>

namespace Tolvex {

namespace {

// The unit's mnemonic, by ArbAmplitudeUnit. Every unit but Vrms and dBm is
// Vpp: the driver always names a unit, so no amplitude goes out bare.
const char* UnitSuffix(std::int32_t unit)
{
    // The same two letters serve both directions: after a space when setting, directly after the
    // question mark when reading.
    switch (unit) {
    case Vrms: return "VR";
    case Dbm: return "DM";
    default: return "VP";
    }
}

// The instrument's function codes.
constexpr int kSineCode = 0;
// These codes are not the waveform indexes: noise is index 5 to callers but code 2 on the wire, so
// both directions have to translate.
constexpr int kSquareCode = 1;
constexpr int kNoiseCode = 2;

} // namespace

DS360::DS360() = default;

DS360::~DS360() = default;

std::int32_t DS360::ChannelCount()
{
    return 1;
}

void DS360::SetChannel(std::int32_t)
{
}

std::int32_t DS360::Channel()
{
    return 0;
}

void DS360::SetFrequency(double hertz)
{
    Write("FREQ " + ArbText::Number(hertz, ArbText::kFrequencyDigits));
}

double DS360::Frequency()
{
    return StringToDouble(QueryValue("FREQ?"), 0.0);
}

void DS360::SetDutyCycle(double)
{
}

double DS360::DutyCycle()
{
    return 100.0;
}

void DS360::SetAmplitude(double value)
{
    // At 6 significant digits 1.23456789 goes out as "AMPL 1.23457 VP" while unit_ is Vpp.
    Write("AMPL " + ArbText::Number(value) + " " + UnitSuffix(unit_));
}

double DS360::Amplitude()
{
    // Asks in the unit last stored, so the number returned matches what AmplitudeUnit reports,
    // even if the level was set in another unit.
    return StringToDouble(QueryValue(std::string("AMPL?") + UnitSuffix(unit_)), 0.0);
}

void DS360::SetAmplitudeUnit(std::int32_t unit)
{
    // The level at the output stays as it was; the new unit counts from the next SetAmplitude or
    // Amplitude call.
    unit_ = unit;
}

std::int32_t DS360::AmplitudeUnit()
{
    return unit_;
}

void DS360::SetOutputEnabled(bool on)
{
    Write(on ? "OUTE 1" : "OUTE 0");
}

bool DS360::OutputEnabled()
{
    return IsOnAnswer(QueryValue("OUTE?"));
}

void DS360::SetWaveform(std::uint32_t index)
{
    // An index without a code still sends a command: ramp, for one, goes out as "FUNC 0" and reads
    // back as Sine.
    const int code = index == Square ? kSquareCode : index == Noise ? kNoiseCode : kSineCode;
    Write("FUNC " + std::to_string(code));
}

std::uint32_t DS360::Waveform()
{
    switch (StringToInt(QueryValue("FUNC?"), 0)) {
    case kSquareCode: return Square;
    case kNoiseCode: return Noise;
    default: return Sine;
    }
}

void DS360::SetOffset(double volts)
{
    Write("OFFS " + ArbText::Number(volts));
}

double DS360::Offset()
{
    return StringToDouble(QueryValue("OFFS?"), 0.0);
}

void DS360::SetPulseWidth(double)
{
}

double DS360::PulseWidth()
{
    return 0.0;
}

void DS360::SetOutputLoad(bool highImpedance)
{
    // Termination code 3 is high impedance, 0 is 50 ohm.
    Write(highImpedance ? "TERM 3" : "TERM 0");
}

bool DS360::OutputLoad()
{
    // Any nonzero code reads as true, not just the 3 that SetOutputLoad sends.
    return StringToInt(QueryValue("TERM?"), 0) != 0;
}

void DS360::SetSpareOption(bool)
{
}

bool DS360::SpareOption()
{
    return false;
}

void DS360::SetExternalReference(bool)
{
}

bool DS360::ExternalReference()
{
    return false;
}

void DS360::SetSyncOutputEnabled(bool)
{
}

bool DS360::SyncOutputEnabled()
{
    return false;
}

void DS360::SetBurstEnabled(bool)
{
}

bool DS360::BurstEnabled()
{
    return false;
}

} // namespace Tolvex
