/*
 * Speaks the analyser's own short mnemonics: setters write one command, getters query and parse
 * the answer, and no setting is kept in the object. For a trace, AcquireTrace passes to
 * acquisition_, which starts sweeps by calling StartSweep through the constructor's lambda. The
 * end of a sweep arrives as a service request at OnServiceRequest, which hands acquisition_ the
 * step that switches the request mask off. StartSweep therefore has to set the mask anew for each
 * sweep.
 */
#include "drivers/measurement/spectrum/HP8560.h"

#include "drivers/measurement/spectrum/AnalyserText.h"
#include "foundation/text/NumberConvert.h"

namespace Tolvex {

namespace {

using AnalyserText::Contains;
using AnalyserText::Number;

// The span's read-backs, shared by the getters and the acquisition.
constexpr const char* kHp8560StartQuery = "FA?";
constexpr const char* kHp8560StopQuery = "FB?";

// No setupCommand is assigned, unlike in the E444x family, so that field keeps its default. The
// trace query tests for 0 only: trace 1 and trace 3 both give "TRB?".
TraceFamily HP8562Family()
{
    TraceFamily family;
    family.stopWrittenForOneSegment = false;
    family.continuousBeforeEvent = false;
    family.startQuery = kHp8560StartQuery;
    family.stopQuery = kHp8560StopQuery;
    family.traceQuery = [](std::int32_t trace) { return std::string(trace == 0 ? "TRA?" : "TRB?"); };
    family.parseTrace = &AnalyserText::ParseTrace;
    return family;
}

// "<mnemonic> <number>;"
std::string Command(const char* mnemonic, double value)
{
    // Number switches to exponent notation from a million up: Command("RB", 300000) gives "RB
    // 300000;", Command("RB", 3000000) gives "RB 3e+06;". More than six significant digits are
    // rounded away.
    return std::string(mnemonic) + " " + Number(value) + ";";
}

} // namespace

HP8560::HP8560()
    : acquisition_(*this, InstrumentMutex(), HP8562Family(), [this](std::int32_t trace) { StartSweep(trace); })
{
    ServiceRequestEvent.Connect(this, &HP8560::OnServiceRequest);
}

HP8560::~HP8560()
{
    // The order matters: the session closes and the handler is unbound while acquisition_ still
    // exists, because members are destroyed only after this body, and OnServiceRequest uses
    // acquisition_.
    BeginDestruction();
    Close();
    ServiceRequestEvent.Disconnect();
}

void HP8560::Preset()
{
    Write("IP;");
}

void HP8560::SetTriggerSource(std::int32_t source)
{
    const char* mode = source == TriggerLine       ? "LINE"
                       : source == TriggerVideo    ? "VID"
                       : source == TriggerExternal ? "EXT"
                                                   : "FREE";
    Write(std::string("TM ") + mode + ";");
}

std::int32_t HP8560::TriggerSource()
{
    // "FREE" needs no test of its own: it falls through to TriggerImmediate, as does an empty or
    // unknown answer. The tests are case-sensitive and accept the word anywhere in the answer.
    const std::string answer = QueryValue("TM?");
    if (Contains(answer, "EXT"))
        return TriggerExternal;
    if (Contains(answer, "LINE"))
        return TriggerLine;
    if (Contains(answer, "VID"))
        return TriggerVideo;
    return TriggerImmediate;
}

void HP8560::SetStartFrequency(double hertz)
{
    Write(Command("FA", hertz));
}

double HP8560::StartFrequency()
{
    // An answer without a number gives 0.0, as in the other frequency, level and bandwidth
    // getters, so 0 can also mean that nothing readable came.
    return StringToDouble(QueryValue(kHp8560StartQuery), 0.0);
}

void HP8560::SetStopFrequency(double hertz)
{
    Write(Command("FB", hertz));
}

double HP8560::StopFrequency()
{
    return StringToDouble(QueryValue(kHp8560StopQuery), 0.0);
}

void HP8560::SetCenterFrequency(double hertz)
{
    Write(Command("CF", hertz));
}

double HP8560::CenterFrequency()
{
    return StringToDouble(QueryValue("CF?"), 0.0);
}

void HP8560::SetFullSpan()
{
    Write("SP FULL;");
}

void HP8560::SetSpan(double hertz)
{
    Write(Command("SP", hertz));
}

double HP8560::Span()
{
    return StringToDouble(QueryValue("SP?"), 0.0);
}

void HP8560::SetAutoAttenuation()
{
    Write("AT AUTO;");
}

void HP8560::SetAttenuation(double decibels)
{
    Write(Command("AT", decibels));
}

double HP8560::Attenuation()
{
    return static_cast<double>(StringToInt(QueryValue("AT?"), 0));
}

void HP8560::SetReferenceLevel(double level)
{
    Write(Command("RL", level));
}

double HP8560::ReferenceLevel()
{
    return StringToDouble(QueryValue("RL?"), 0.0);
}

void HP8560::SetPreampEnabled(bool) {}

bool HP8560::PreampEnabled()
{
    return false;
}

void HP8560::SetAutoResolutionBandwidth()
{
    Write("RB AUTO;");
}

void HP8560::SetResolutionBandwidth(double hertz)
{
    Write(Command("RB", hertz));
}

double HP8560::ResolutionBandwidth()
{
    return StringToDouble(QueryValue("RB?"), 0.0);
}

void HP8560::SetAutoVideoBandwidth()
{
    Write("VB AUTO;");
}

void HP8560::SetVideoBandwidth(double hertz)
{
    Write(Command("VB", hertz));
}

double HP8560::VideoBandwidth()
{
    return StringToDouble(QueryValue("VB?"), 0.0);
}

void HP8560::SetAveraging(std::int32_t count)
{
    // Zero is the switch, not a count: 16 sends "VAVG 16;", 0 sends "VAVG OFF;". One command
    // covers state and count, so no lock is taken.
    Write(count != 0 ? "VAVG " + std::to_string(count) + ";" : std::string("VAVG OFF;"));
}

std::int32_t HP8560::Averaging()
{
    return StringToInt(QueryValue("VAVG?"), 0);
}

void HP8560::SetAutoSweepTime()
{
    Write("ST AUTO;");
}

void HP8560::SetSweepTime(double seconds)
{
    // Built by hand because Command has no place for the unit: 0.05 seconds gives "ST 0.05S;".
    Write("ST " + Number(seconds) + "S;");
}

double HP8560::SweepTime()
{
    return StringToDouble(QueryValue("ST?"), 0.0);
}

void HP8560::SetAmplitudeUnit(std::int32_t unit)
{
    // The analyser takes this one without a semicolon.
    Write("AUNITS " + AnalyserText::UnitName(unit));
}

std::int32_t HP8560::AmplitudeUnit()
{
    // The result is an index into kUnitNames, so "dBm" gives 0; an answer that names no entry
    // gives -1.
    return AnalyserText::UnitCode(QueryValue("AUNITS?"));
}

void HP8560::SetContinuousSweep(bool on)
{
    Write(on ? "CONTS;" : "SNGLS;");
}

bool HP8560::ContinuousSweep()
{
    // The sweep mode is picked out of the MEAS? answer by its mnemonic; an answer without "CONTS",
    // an empty one included, counts as single sweep.
    return Contains(QueryValue("MEAS?"), "CONTS");
}

std::int32_t HP8560::TracePoints()
{
    return 601;
}

void HP8560::AcquireTrace(std::int32_t trace, std::uint64_t segments)
{
    acquisition_.Acquire(trace, segments);
}

void HP8560::StartSweep(std::int32_t trace)
{
    // The lock keeps the sequence whole. The trace index and the text format are set before the
    // sweep starts, so both are in place when its end is reported, and an old request is cleared
    // before the mask is set, so it cannot pass for the end of this sweep.
    MutexLock lock(InstrumentMutex());
    acquisition_.SetTraceIndex(trace);
    Write("TDF P;"); // decimal text, the trace format ReadTrace parses
    ReadStatusByte(); // clears a request still latched
    Write("TS;RQS 4;"); // one sweep; request service at its end
}

std::vector<double> HP8560::ReadTrace(std::int32_t trace)
{
    return acquisition_.ReadTrace(trace);
}

void HP8560::SetLogScale(std::int32_t decibelsPerDivision)
{
    // Zero selects the linear scale: 5 sends "LG  5;", 0 sends "LN;".
    Write(decibelsPerDivision != 0 ? "LG  " + std::to_string(decibelsPerDivision) + ";" : std::string("LN;"));
}

std::int32_t HP8560::LogScale()
{
    return StringToInt(QueryValue("LG?"), 0);
}

void HP8560::PeakSearch()
{
    Write("MKPK");
}

void HP8560::OnServiceRequest(ProcessCompletionEvent&)
{
    acquisition_.OnSweepEnd([this] {
        // An empty mask stops further requests until StartSweep sets mask 4 again, so sweeps taken
        // outside an acquisition do not come in here.
        Write("RQS 0;");
        return true;
    });
}

} // namespace Tolvex
