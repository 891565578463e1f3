/*
 * Controls a two-channel generator whose commands carry the channel number inside the header,
 * built by Source and Output from channel_. The instrument is always given and asked for
 * amplitudes in volts peak to peak; the caller's unit is kept per channel in units_ and
 * AmplitudeValue converts on the way out and back. That conversion needs the load, which is
 * queried each time rather than remembered. SetChannel therefore decides both where a command goes
 * and which stored unit applies.
 */
#include "drivers/sources/waveform/RigolDG9xx.h"

#include "drivers/sources/waveform/AmplitudeValue.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/capture/CaptureAnswer.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

// The instrument's shape names, by this driver's waveform index; Waveform
// looks for them in this order, so "SIN" wins and "DC" comes last.
const char* const kShapes[] = {"SIN", "SQU", "RAMP", "TRAPEZIA", "PULS", "NOIS", "DC", "USER"};
// Both the position of "USER" in kShapes and the result for an unrecognized answer. It has to
// remain the last index, since Waveform searches the entries below it.
constexpr std::uint32_t kUserShape = 7;

// The instrument reports a high-impedance load; amplitudes are converted
// into four times the 50 ohm load rather than into an open circuit.
constexpr double kHighImpedanceOhms = 200.0;
constexpr double kFiftyOhms = 50.0;

// 8 significant digits in engineering exponent form: 1234.5 -> "1.2345000e3".
std::string Engineering(double value)
{
    return FormatEngineering(value, 8, true, "", " ");
}

// The stream's default notation at its default precision of 6: 33.333333 -> "33.3333".
std::string Plain(double value)
{
    // A fresh stream would take the global locale, which could print a decimal comma; the classic
    // one has to be set before the value is written.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

bool IsAmplitudeUnit(std::int32_t unit)
{
    // Needed because SetAmplitudeUnit stores any number; the amplitude methods test it before they
    // convert.
    return unit == Vpp || unit == Vrms || unit == Dbm;
}

bool Contains(const std::string& answer, const char* text)
{
    return answer.find(text) != std::string::npos;
}

} // namespace

RigolDG9xx::RigolDG9xx() = default;

RigolDG9xx::~RigolDG9xx() = default;

std::int32_t RigolDG9xx::ChannelCount()
{
    return 2;
}

std::string RigolDG9xx::CaptureScreen()
{
    // The image format has to be chosen before the data is requested, as the query itself names
    // none.
    Write(":HCOP:SDUM:DATA:FORM PNG");
    return CaptureAnswer::Query(*this, ":HCOPy:SDUMp:DATA?");
}

void RigolDG9xx::SetChannel(std::int32_t index)
{
    // Stays 0 or 1 whatever is passed in, which matters because channel_ also indexes units_.
    channel_ = index == 0 ? 0 : 1;
}

std::int32_t RigolDG9xx::Channel()
{
    return static_cast<std::int32_t>(channel_);
}

void RigolDG9xx::SetFrequency(double hertz)
{
    Write(Source() + ":FREQ " + Engineering(hertz));
}

double RigolDG9xx::Frequency()
{
    return StringToDouble(QueryValue(Source() + ":FREQ?"), 0.0);
}

void RigolDG9xx::SetDutyCycle(double percent)
{
    const double clamped = percent > 100.0 ? 100.0 : std::max(percent, 1.0);
    Write(Source() + ":FUNCtion:SQUare:DCYCle " + Plain(clamped));
}

double RigolDG9xx::DutyCycle()
{
    return StringToDouble(QueryValue(Source() + ":FUNCtion:SQUare:DCYCle?"), 0.0);
}

void RigolDG9xx::SetAmplitude(double value)
{
    // An unknown stored unit ends the call before anything is sent, so the NaN that AmplitudeValue
    // would hold never reaches the instrument.
    const std::int32_t unit = AmplitudeUnit();
    if (!IsAmplitudeUnit(unit))
        return;
    // ConversionLoad sends a query, so the load is read before the amplitude is written. 0 dBm
    // becomes 0.632 Vpp with the 50 ohm load, but 1.265 Vpp with the 200 ohm used for high
    // impedance.
    const AmplitudeValue amplitude(value, unit, ConversionLoad());
    Write(Source() + ":VOLTage " + Engineering(amplitude.Vpp()));
}

double RigolDG9xx::Amplitude()
{
    const std::int32_t unit = AmplitudeUnit();
    if (!IsAmplitudeUnit(unit))
        return 0.0;
    // The reply is in volts peak to peak whatever the caller's unit: 2.828 reads as 1 in Vrms and,
    // into 50 ohm, as 13.01 in dBm. A reply of 0 gives minus infinity in dBm.
    const double vpp = StringToDouble(QueryValue(Source() + ":VOLTage?"), 0.0);
    const AmplitudeValue amplitude(vpp, Vpp, ConversionLoad());
    switch (unit) {
    case Vrms: return amplitude.Vrms();
    case Dbm: return amplitude.Dbm();
    // Returned as read, without the detour through RMS and its rounding.
    default: return vpp;
    }
}

void RigolDG9xx::SetAmplitudeUnit(std::int32_t unit)
{
    // Nothing is sent and the output level stays. Each channel has its own unit, so this affects
    // only the one selected now.
    units_[channel_] = unit;
}

std::int32_t RigolDG9xx::AmplitudeUnit()
{
    return units_[channel_];
}

void RigolDG9xx::SetOutputEnabled(bool on)
{
    Write(Output() + ":STATe " + (on ? "ON" : "OFF"));
}

bool RigolDG9xx::OutputEnabled()
{
    return IsOnAnswer(QueryValue(Output() + ":STATe?"));
}

void RigolDG9xx::SetWaveform(std::uint32_t index)
{
    // Index 7 passes and sends "USER"; 8 and above send nothing. Index 2 is RAMP and 3 TRAPEZIA in
    // this driver's table, so the shared waveform enumerators can't be assumed to fit.
    if (index >= std::size(kShapes))
        return;
    Write(Source() + ":FUNC:SHAPe " + kShapes[index]);
}

std::uint32_t RigolDG9xx::Waveform()
{
    const std::string answer = QueryValue(Source() + ":FUNC:SHAPe?");
    // "USER" is left out of the search because it gives the same result as finding nothing: an
    // empty answer also returns 7.
    for (std::uint32_t index = 0; index < kUserShape; ++index) {
        if (Contains(answer, kShapes[index]))
            return index;
    }
    return kUserShape;
}

void RigolDG9xx::SetOffset(double volts)
{
    Write(Source() + ":VOLTage:OFFset " + Engineering(volts));
}

double RigolDG9xx::Offset()
{
    return StringToDouble(QueryValue(Source() + ":VOLTage:OFFset?"), 0.0);
}

void RigolDG9xx::SetPulseWidth(double seconds)
{
    Write(Source() + ":FUNCtion:PULSe:WIDTh " + Engineering(seconds));
}

double RigolDG9xx::PulseWidth()
{
    return StringToDouble(QueryValue(Source() + ":FUNCtion:PULSe:WIDTh?"), 0.0);
}

void RigolDG9xx::SetPhase(double degrees)
{
    Write(Source() + ":PHASe:ADJust " + Engineering(degrees));
}

double RigolDG9xx::Phase()
{
    return StringToDouble(QueryValue(Source() + ":PHASe:ADJust?"), 0.0);
}

void RigolDG9xx::SetOutputLoad(bool highImpedance)
{
    Write(std::string("OUTP:LOAD ") + (highImpedance ? "INF" : "50"));
}

bool RigolDG9xx::OutputLoad()
{
    // ConversionLoad relies on this answer, so any reply without "INF" makes amplitudes convert
    // into 50 ohm.
    return Contains(QueryValue("OUTP:LOAD?"), "INF");
}

void RigolDG9xx::SetExternalReference(bool external)
{
    Write(std::string("ROSC:Source ") + (external ? "EXT" : "INT"));
}

bool RigolDG9xx::ExternalReference()
{
    // Asks for the source in use, under a different header from the one SetExternalReference
    // writes.
    return Contains(QueryValue(":ROSCillator:SOURce:CURRent?"), "EXT");
}

void RigolDG9xx::SetBurstEnabled(bool on)
{
    Write(std::string("BM:STAT ") + (on ? "ON" : "OFF"));
}

bool RigolDG9xx::BurstEnabled()
{
    return IsOnAnswer(QueryValue("BM:STAT?"));
}

void RigolDG9xx::SetSyncOutputEnabled(bool on)
{
    Write(Output() + ":SYNC " + (on ? "ON" : "OFF"));
}

bool RigolDG9xx::SyncOutputEnabled()
{
    return IsOnAnswer(QueryValue(Output() + ":SYNC?"));
}

std::string RigolDG9xx::Source() const
{
    // channel_ counts from 0 and the instrument from 1, so channel_ 1 gives ":SOURce2". Callers
    // append the rest, starting with a colon.
    return ":SOURce" + std::to_string(channel_ + 1);
}

std::string RigolDG9xx::Output() const
{
    // Same numbering as Source, for the output switch and the sync output: "OUTP1" or "OUTP2".
    return "OUTP" + std::to_string(channel_ + 1);
}

double RigolDG9xx::ConversionLoad()
{
    // Costs one query per call and sends the same text for either channel. The high-impedance
    // value must be finite, as a dBm level into an infinite load would have no finite voltage.
    return OutputLoad() ? kHighImpedanceOhms : kFiftyOhms;
}

} // namespace Tolvex
