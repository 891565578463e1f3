/*
 * Drives the analyser with long-form SCPI commands; setters write, getters query and parse, and no
 * setting is kept in the object. An acquisition goes from AcquireTrace to acquisition_, which
 * calls StartSweep through the constructor's lambda. StartSweep lets the operation-complete event
 * raise a service request, and OnServiceRequest gives acquisition_ the step that disables and
 * clears it again. Unlike the E444x and HP8560 drivers, this one takes and returns sweep time in
 * milliseconds.
 */
#include "drivers/measurement/spectrum/HP9010.h"

#include "drivers/measurement/spectrum/AnalyserText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"
#include "foundation/text/StringUtils.h"

namespace Tolvex {

namespace {

using AnalyserText::Contains;
using AnalyserText::Number;

// Counted from 0, so bit 5 has the value 32 in the status byte and in the service request enable
// register.
constexpr int kOperationSummaryBit = 5; // event-status summary in the status byte

// The span's read-backs, shared by the getters and the acquisition.
constexpr const char* kN9010StartQuery = ":SENSe:FREQuency:STARt?";
constexpr const char* kN9010StopQuery = ":SENSe:FREQuency:STOP?";

// Differs from the other two families in that the stop frequency is written for a single segment
// too. Callers count traces from 0 and the analyser from 1, hence the offset: trace 0 asks for
// "TRACE1", trace 2 for "TRACE3".
TraceFamily N9010Family()
{
    TraceFamily family;
    family.stopWrittenForOneSegment = true;
    family.continuousBeforeEvent = false;
    family.startQuery = kN9010StartQuery;
    family.stopQuery = kN9010StopQuery;
    family.traceQuery = [](std::int32_t trace) { return ":TRACe? TRACE" + std::to_string(trace + 1); };
    family.parseTrace = &AnalyserText::ParseTrace;
    return family;
}

} // namespace

HP9010::HP9010()
    : acquisition_(*this, InstrumentMutex(), N9010Family(), [this](std::int32_t trace) { StartSweep(trace); })
{
    ServiceRequestEvent.Connect(this, &HP9010::OnServiceRequest);
}

HP9010::~HP9010()
{
    BeginDestruction();
    // Closing disables the session's service requests and waits for one the
    // library is delivering.
    Close();
    ServiceRequestEvent.Disconnect();
}

void HP9010::SetTriggerSource(std::int32_t source)
{
    // Line trigger has no branch here: TriggerLine, like any code other than external and video,
    // selects "IMM".
    const char* name = source == TriggerExternal ? "EXT" : source == TriggerVideo ? "VID" : "IMM";
    Write(std::string(":TRIGger:SEQuence:SOURce ") + name);
}

std::int32_t HP9010::TriggerSource()
{
    const std::string answer = QueryValue(":TRIGger:SEQuence:SOURce?");
    if (Contains(answer, "EXT"))
        return TriggerExternal;
    if (Contains(answer, "IMM"))
        return TriggerImmediate;
    if (Contains(answer, "VID"))
        return TriggerVideo;
    // An empty answer, or one that names another source such as "LINE", is reported as immediate.
    return TriggerImmediate;
}

void HP9010::SetStartFrequency(double hertz)
{
    // Six significant digits are sent: 2.4835 GHz goes out exactly as "2.4835e+09", but 2483567890
    // Hz becomes "2.48357e+09", 2110 Hz higher.
    Write(":SENSe:FREQuency:STARt " + Number(hertz));
}

double HP9010::StartFrequency()
{
    return StringToDouble(QueryValue(kN9010StartQuery), 0.0);
}

void HP9010::SetStopFrequency(double hertz)
{
    Write(":SENSe:FREQuency:STOP " + Number(hertz));
}

double HP9010::StopFrequency()
{
    return StringToDouble(QueryValue(kN9010StopQuery), 0.0);
}

void HP9010::SetCenterFrequency(double hertz)
{
    Write(":SENSe:FREQuency:CENTer " + Number(hertz));
}

double HP9010::CenterFrequency()
{
    return StringToDouble(QueryValue(":SENSe:FREQuency:CENter?"), 0.0);
}

void HP9010::SetFullSpan()
{
    Write(":SENSe:FREQuency:SPAN:FULL");
}

void HP9010::SetSpan(double hertz)
{
    Write(":SENSe:FREQuency:SPAN " + Number(hertz));
}

double HP9010::Span()
{
    return StringToDouble(QueryValue(":SENSe:FREQuency:SPAN?"), 0.0);
}

void HP9010::SetAutoAttenuation()
{
    Write(":SENSe:POWer:RF:ATTenuation:AUTO ON");
}

void HP9010::SetAttenuation(double decibels)
{
    Write(":SENSe:POWer:RF:ATTenuation " + Number(decibels));
}

double HP9010::Attenuation()
{
    // Reading changes the analyser: automatic attenuation is off afterwards, and a caller who
    // wants it back has to call SetAutoAttenuation. The lock keeps another thread from switching
    // it on again between the command and the query.
    MutexLock lock(InstrumentMutex());
    Write(":SENSe:POWer:RF:ATTenuation:AUTO OFF");
    return StringToDouble(QueryValue(":SENSe:POWer:RF:ATTenuation?"), 0.0);
}

void HP9010::SetReferenceLevel(double level)
{
    Write(":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel " + Number(level));
}

double HP9010::ReferenceLevel()
{
    return StringToDouble(QueryValue(":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel?"), 0.0);
}

void HP9010::SetPreampEnabled(bool on)
{
    Write(std::string(":SENSe:POWer:RF:GAIN:STATe ") + AnalyserText::OnOff(on));
}

bool HP9010::PreampEnabled()
{
    return IsOnAnswer(QueryValue(":SENSe:POWer:RF:GAIN:STATe?"));
}

void HP9010::SetAutoResolutionBandwidth()
{
    Write(":SENSe:BANDwidth:RESolution:AUTO ON");
}

void HP9010::SetResolutionBandwidth(double hertz)
{
    Write(":SENSe:BANDwidth:RESolution " + Number(hertz));
}

double HP9010::ResolutionBandwidth()
{
    return StringToDouble(QueryValue(":SENSe:BANDwidth:RESolution?"), 0.0);
}

void HP9010::SetAutoVideoBandwidth()
{
    Write(":SENSe:BANDwidth:VIDeo:AUTO ON");
}

void HP9010::SetVideoBandwidth(double hertz)
{
    Write(":SENSe:BANDwidth:VIDeo " + Number(hertz));
}

double HP9010::VideoBandwidth()
{
    return StringToDouble(QueryValue(":SENSe:BANDwidth:VIDeo?"), 0.0);
}

void HP9010::SetAveraging(std::int32_t count)
{
    // The lock keeps state and count a pair. Both are written in either case: 16 sends ON and a
    // count of 16, 0 sends OFF and a count of 0.
    MutexLock lock(InstrumentMutex());
    Write(std::string(":SENSe:AVERage:STATe ") + AnalyserText::OnOff(count != 0));
    Write(":SENSe:AVERage:COUNt " + std::to_string(count));
}

std::int32_t HP9010::Averaging()
{
    // Only the count is asked for, not the state, whereas E444x::Averaging checks the state first.
    return StringToInt(QueryValue(":SENSe:AVERage:COUNt?"), 0);
}

void HP9010::SetAutoSweepTime()
{
    Write(":SENSe:SWEep:TIME:AUTO ON");
}

void HP9010::SetSweepTime(double milliseconds)
{
    MutexLock lock(InstrumentMutex());
    // Automatic sweep time is switched off before the value is written, so that the written time
    // is the one in force. The analyser takes seconds: 50 milliseconds are sent as "0.05".
    Write(":SENSe:SWEep:TIME:AUTO OFF");
    Write(":SENSe:SWEep:TIME " + Number(milliseconds / 1000.0));
}

double HP9010::SweepTime()
{
    // Seconds to milliseconds, the reverse of SetSweepTime: an answer of 0.05 gives 50. An answer
    // without a number gives 0.
    return StringToDouble(QueryValue(":SENSe:SWEep:TIME?"), 0.0) * 1000.0;
}

void HP9010::SetAmplitudeUnit(std::int32_t unit)
{
    Write(":UNIT:POW " + AnalyserText::UnitName(unit));
}

std::int32_t HP9010::AmplitudeUnit()
{
    return AnalyserText::UnitCode(QueryValue(":UNIT:POW?"));
}

void HP9010::SetContinuousSweep(bool on)
{
    Write(std::string(":INITiate:CONTinuous ") + AnalyserText::OnOff(on));
}

bool HP9010::ContinuousSweep()
{
    return IsOnAnswer(QueryValue(":INITiate:CONTinuous?"));
}

std::int32_t HP9010::TracePoints()
{
    return 1001;
}

void HP9010::AcquireTrace(std::int32_t trace, std::uint64_t segments)
{
    acquisition_.Acquire(trace, segments);
}

void HP9010::SetLogarithmicScale(bool logarithmic)
{
    Write(std::string(":DISPlay:WINDow:TRACe:Y:SPACing ") + (logarithmic ? "LOG" : "LIN"));
}

bool HP9010::LogarithmicScale()
{
    // Raised to upper case first because Contains is case-sensitive; "log" and "LOGarithmic" both
    // count. Any other answer, an empty one included, reads as linear.
    return Contains(ToUpper(QueryValue(":DISPlay:WINDow:TRACe:Y:SPACing?")), "LOG");
}

void HP9010::StartSweep(std::int32_t trace)
{
    // The steps depend on their order: the trace index is in place before the sweep can end, and
    // old events are cleared before the request is enabled, since a completion bit left from
    // earlier would raise it at once.
    MutexLock lock(InstrumentMutex());
    acquisition_.SetTraceIndex(trace);
    IsOperationComplete();
    ReadEventStatus(); // clears the event status register
    // The value 1 is bit 0 of the event status register. With the other bits left out, an error
    // flagged there cannot pass for the end of a sweep.
    EventStatusEnableRegister.Assign(1); // operation complete only
    ServiceRequestEnableRegister.SetBit(kOperationSummaryBit, true);
    Write(":INIT:IMM");
    // Has to follow the start command, so that completion refers to this sweep. Asked for
    // beforehand, it would be reported at once, and the trace would be read before the sweep is
    // done.
    RequestOperationComplete();
}

std::vector<double> HP9010::ReadTrace(std::int32_t trace)
{
    return acquisition_.ReadTrace(trace);
}

void HP9010::OnServiceRequest(ProcessCompletionEvent&)
{
    acquisition_.OnSweepEnd([this] {
        // The request is disabled before the register is read, so nothing new can raise it
        // meanwhile; the read then clears the completion event. StartSweep enables the bit again
        // for the next sweep.
        ServiceRequestEnableRegister.SetBit(kOperationSummaryBit, false);
        ReadEventStatus();
        return true;
    });
}

} // namespace Tolvex
