/*
 * Controls a two-channel generator whose commands name the channel by a suffix. SetChannel only
 * records the choice in channel_; Header then adds the suffix to each per-channel command or
 * query, so a channel must be selected before the calls meant for it. Load, sync and burst bypass
 * Header because they are common to both channels. Beyond the selected channel no setting is kept:
 * getters ask the instrument or return a constant.
 */
#include "drivers/sources/waveform/RigolDG1022.h"

#include "drivers/sources/waveform/ArbText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <algorithm>
#include <iterator>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

// The command word of each waveform index; none where the instrument has
// no such function (triangle, the user waveform).
const char* const kFunctions[] = {"SIN", "SQU", nullptr, "RAMP", "PULS", "NOIS", "DC"};

// Kept apart from kFunctions because reading and sending differ: "TRI" is recognized in an answer
// but never sent.
struct ShapeWord {
    const char* text;
    std::uint32_t index;
};
// What Waveform looks for, in order; "SIN" first, "DC" last.
const ShapeWord kShapeWords[] = {
    {"SIN", Sine}, {"SQU", Square}, {"TRI", Triangle}, {"RAMP", Ramp}, {"NOIS", Noise}, {"DC", Dc},
};

// Positions are the ArbAmplitudeUnit values, and the array's size is also the upper limit in
// SetAmplitudeUnit.
const char* const kUnits[] = {"VPP", "VRMS", "DBM"};

bool Contains(const std::string& answer, const char* text)
{
    return answer.find(text) != std::string::npos;
}

} // namespace

RigolDG1022::RigolDG1022() = default;

RigolDG1022::~RigolDG1022() = default;

std::int32_t RigolDG1022::ChannelCount()
{
    return 2;
}

void RigolDG1022::SetChannel(std::int32_t index)
{
    // Any index but 0, negative ones included, selects the second channel, so channel_ is always 0
    // or 1. Nothing is sent.
    channel_ = index == 0 ? 0 : 1;
}

std::int32_t RigolDG1022::Channel()
{
    return static_cast<std::int32_t>(channel_);
}

void RigolDG1022::SetFrequency(double hertz)
{
    Write(Header("FREQ") + " " + ArbText::Number(hertz, ArbText::kFrequencyDigits));
}

double RigolDG1022::Frequency()
{
    return StringToDouble(QueryValue(Header("FREQ") + "?"), 0.0);
}

void RigolDG1022::SetDutyCycle(double percent)
{
    // With the second channel selected, 150 goes out as "PULS:DCYC:CH2 100" and 0 as
    // "PULS:DCYC:CH2 1".
    const double clamped = percent > 100.0 ? 100.0 : std::max(percent, 1.0);
    Write(Header("PULS:DCYC") + " " + ArbText::Number(clamped));
}

double RigolDG1022::DutyCycle()
{
    return StringToDouble(QueryValue(Header("PULS:DCYC") + "?"), 0.0);
}

void RigolDG1022::SetAmplitude(double value)
{
    // Sent without a unit; the instrument reads it in the unit set for this channel, so
    // SetAmplitudeUnit belongs before this call.
    Write(Header("VOLT") + " " + ArbText::Number(value));
}

double RigolDG1022::Amplitude()
{
    return StringToDouble(QueryValue(Header("VOLT") + "?"), 0.0);
}

void RigolDG1022::SetAmplitudeUnit(std::int32_t unit)
{
    // The size is cast to signed so that both comparisons are made on signed values; the check
    // must precede the array access below.
    if (unit < 0 || unit >= static_cast<std::int32_t>(std::size(kUnits)))
        return;
    Write(Header("VOLT:UNIT") + " " + kUnits[unit]);
}

std::int32_t RigolDG1022::AmplitudeUnit()
{
    const std::string answer = QueryValue(Header("VOLT:UNIT") + "?");
    if (Contains(answer, "VPP"))
        return Vpp;
    if (Contains(answer, "VRMS"))
        return Vrms;
    return Dbm;
}

void RigolDG1022::SetOutputEnabled(bool on)
{
    Write(Header("OUTP") + (on ? " ON" : " OFF"));
}

bool RigolDG1022::OutputEnabled()
{
    return IsOnAnswer(QueryValue(Header("OUTP") + "?"));
}

void RigolDG1022::SetWaveform(std::uint32_t index)
{
    // The bound is tested first because the second test reads the array. The null test keeps a gap
    // in the table from reaching the string concatenation, where a null pointer is undefined
    // behavior.
    if (index >= std::size(kFunctions) || kFunctions[index] == nullptr)
        return;
    Write(Header("FUNC") + " " + kFunctions[index]);
}

std::uint32_t RigolDG1022::Waveform()
{
    const std::string answer = QueryValue(Header("FUNC") + "?");
    // The first word found decides. An answer with none of them, such as "PULS" or an empty one,
    // falls through to Arbitrary.
    for (const ShapeWord& shape : kShapeWords) {
        if (Contains(answer, shape.text))
            return shape.index;
    }
    return Arbitrary;
}

void RigolDG1022::SetOffset(double volts)
{
    Write(Header("VOLT:OFFS") + " " + ArbText::Number(volts));
}

double RigolDG1022::Offset()
{
    return StringToDouble(QueryValue(Header("VOLT:OFFS") + "?"), 0.0);
}

void RigolDG1022::SetPulseWidth(double)
{
}

double RigolDG1022::PulseWidth()
{
    return 0.0;
}

void RigolDG1022::SetPhase(double degrees)
{
    // The phase sits under the VOLT header on this instrument and takes the channel suffix like
    // the other levels.
    Write(Header("VOLT:PHAS") + " " + ArbText::Number(degrees));
}

double RigolDG1022::Phase()
{
    return StringToDouble(QueryValue(Header("VOLT:PHAS") + "?"), 0.0);
}

void RigolDG1022::SetOutputLoad(bool highImpedance)
{
    // Written without Header, so the selected channel makes no difference.
    Write(std::string("OUTP:LOAD ") + (highImpedance ? "INF" : "50"));
}

bool RigolDG1022::OutputLoad()
{
    return Contains(QueryValue("OUTP:LOAD?"), "INF");
}

void RigolDG1022::SetSpareOption(bool)
{
}

bool RigolDG1022::SpareOption()
{
    return false;
}

void RigolDG1022::SetExternalReference(bool)
{
}

bool RigolDG1022::ExternalReference()
{
    return false;
}

void RigolDG1022::SetSyncOutputEnabled(bool on)
{
    Write(std::string("OUTP:SYNC ") + (on ? "ON" : "OFF"));
}

bool RigolDG1022::SyncOutputEnabled()
{
    return IsOnAnswer(QueryValue("OUTP:SYNC?"));
}

void RigolDG1022::SetBurstEnabled(bool on)
{
    Write(std::string("BM:STAT ") + (on ? "ON" : "OFF"));
}

bool RigolDG1022::BurstEnabled()
{
    return IsOnAnswer(QueryValue("BM:STAT?"));
}

std::string RigolDG1022::Header(const char* header) const
{
    // The suffix closes the whole header, so callers add "?" or a space and the value after it:
    // "VOLT:OFFS" becomes "VOLT:OFFS:CH2?" for the second channel and "VOLT:OFFS?" for the first.
    return std::string(header) + (channel_ == 0 ? "" : ":CH2");
}

} // namespace Tolvex
