/*
 * Drives the analyser with text commands: setters format a value and write it, getters query and
 * parse the answer, and no setting is kept in the object. An acquisition makes a loop:
 * AcquireTrace hands over to acquisition_, which starts sweeps by calling StartSweep through the
 * constructor's lambda, and the service request at the end of a sweep comes back through
 * OnServiceRequest to acquisition_.OnSweepEnd. StartSweep, Averaging and CaptureScreen hold
 * InstrumentMutex() across their several exchanges, so that another thread's commands cannot fall
 * between them.
 */
#include "drivers/measurement/spectrum/E444x.h"

#include "drivers/measurement/spectrum/AnalyserText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/capture/CaptureAnswer.h"
#include "instrument/scpi/ScpiBoolean.h"

namespace Tolvex {

namespace {

using AnalyserText::Contains;
using AnalyserText::Number;

// The span's read-backs, shared by the getters and the acquisition.
constexpr const char* kE444xStartQuery = "FREQ:STAR?";
constexpr const char* kE444xStopQuery = "FREQ:STOP?";

// The dialect SegmentedTrace works with. Its start and stop queries are the constants the getters
// send too, so both read the span in the same way. The trace number is appended without an offset,
// so callers count from 1 here, whereas the HP9010 family adds 1 itself.
TraceFamily E444xFamily()
{
    TraceFamily family;
    family.stopWrittenForOneSegment = false;
    family.continuousBeforeEvent = true;
    family.setupCommand = "SWE:POIN 2048";
    family.startQuery = kE444xStartQuery;
    family.stopQuery = kE444xStopQuery;
    family.traceQuery = [](std::int32_t trace) { return "TRAC:DATA? TRACE" + std::to_string(trace); };
    family.parseTrace = &AnalyserText::ParseTrace;
    return family;
}

// The number sits inside the mnemonic, so what has to bring its own leading colon: Marker(2,
// ":MAX") gives "CALCulate:MARK2:MAX". For a setting it also brings the blank before the value, as
// ":TRCK " does.
std::string Marker(std::int32_t marker, const char* what)
{
    return "CALCulate:MARK" + std::to_string(marker) + what;
}

} // namespace

// The lambda and both connections hold this, so the object must stay at its address. The lambda
// calls the virtual StartSweep, so an override in a derived class takes part in acquisitions too.
E444x::E444x()
    : sweepEnd_(*this, InstrumentMutex()),
      acquisition_(*this, InstrumentMutex(), E444xFamily(), [this](std::int32_t trace) { StartSweep(trace); })
{
    ServiceRequestEvent.Connect(this, &E444x::OnServiceRequest);
    OpenedEvent.Connect(this, &E444x::OnOpened);
}

E444x::~E444x()
{
    BeginDestruction();
    Shutdown();
}

// Runs twice when an E440x goes, once from each destructor, so every step has to bear a repeat. It
// must finish before sweepEnd_ and acquisition_ are destroyed, since OnServiceRequest uses both.
void E444x::Shutdown()
{
    Close();
    ServiceRequestEvent.Disconnect();
    OpenedEvent.Disconnect();
}

void E444x::Close()
{
    // Here, not from the closing notification: that one is delivered on the
    // GUI thread, after a close on another thread has ended the session.
    SetFullScreen(false);
    VisaSpectrumBase::Close();
}

void E444x::Preset()
{
    Write("SYST:PRES");
    SetFullScreen(true);
}

void E444x::Reset()
{
    VisaSpectrumBase::Reset();
    SetFullScreen(true);
}

void E444x::SetTriggerSource(std::int32_t source)
{
    const char* name = source == TriggerLine       ? "LINE"
                       : source == TriggerVideo    ? "VID"
                       : source == TriggerExternal ? "EXT1"
                                                   : "IMM";
    Write(std::string("TRIG:SOUR ") + name);
}

std::int32_t E444x::TriggerSource()
{
    // The tests look for a part of the answer, so "EXT1", as SetTriggerSource sends it, and
    // "EXTERNAL" both count as external. Case matters. An empty or unknown answer ends as
    // TriggerImmediate.
    const std::string answer = QueryValue("TRIG:SOUR?");
    if (Contains(answer, "EXT"))
        return TriggerExternal;
    if (Contains(answer, "LINE"))
        return TriggerLine;
    if (Contains(answer, "VID"))
        return TriggerVideo;
    return TriggerImmediate;
}

// Number keeps six significant digits, so a frequency is rounded on its way out: 1234567890 Hz is
// sent as "1.23457e+09", which is 2110 Hz higher. Code that compares a read-back with the
// requested value has to allow for this.
void E444x::SetStartFrequency(double hertz) { Write("FREQ:STARt " + Number(hertz)); }
// An answer without a number reads as 0.0, here and in the other getters with that default, so a
// caller cannot tell it from a true zero.
double E444x::StartFrequency() { return StringToDouble(QueryValue(kE444xStartQuery), 0.0); }
void E444x::SetStopFrequency(double hertz) { Write("FREQ:STOP " + Number(hertz)); }
double E444x::StopFrequency() { return StringToDouble(QueryValue(kE444xStopQuery), 0.0); }
void E444x::SetCenterFrequency(double hertz) { Write("FREQ:CENT " + Number(hertz)); }
double E444x::CenterFrequency() { return StringToDouble(QueryValue("FREQ:CENT?"), 0.0); }
void E444x::SetFullSpan() { Write("FREQ:SPAN:FULL"); }
void E444x::SetSpan(double hertz) { Write("FREQ:SPAN " + Number(hertz)); }
double E444x::Span() { return StringToDouble(QueryValue("FREQ:SPAN?"), 0.0); }
void E444x::SetAutoAttenuation() { Write("POW:ATT:AUTO ON"); }
void E444x::SetAttenuation(double decibels) { Write("POW:ATT " + Number(decibels)); }
double E444x::Attenuation() { return StringToDouble(QueryValue("POW:ATT?"), 0.0); }
void E444x::SetReferenceLevel(double level) { Write("DISP:WIND:TRAC:Y:RLEV " + Number(level) + " dBm"); }
double E444x::ReferenceLevel() { return StringToDouble(QueryValue("DISP:WIND:TRAC:Y:RLEV?"), 0.0); }
void E444x::SetScalePerDivision(double decibels) { Write("DISP:WIND:TRAC:Y:PDIV " + Number(decibels) + " dB"); }
double E444x::ScalePerDivision() { return StringToDouble(QueryValue("DISP:WIND:TRAC:Y:PDIV?"), 0.0); }
void E444x::SetPreampEnabled(bool) {}
bool E444x::PreampEnabled() { return false; }
void E444x::SetAutoResolutionBandwidth() { Write("BWID:RES:AUTO ON"); }
void E444x::SetResolutionBandwidth(double hertz) { Write("BWID:RES " + Number(hertz) + " Hz"); }
double E444x::ResolutionBandwidth() { return StringToDouble(QueryValue("BWID:RES?"), 0.0); }
void E444x::SetAutoVideoBandwidth() { Write("BWID:VID:AUTO ON"); }
void E444x::SetVideoBandwidth(double hertz) { Write("BWID:VID " + Number(hertz) + " Hz"); }
double E444x::VideoBandwidth() { return StringToDouble(QueryValue("BWID:VID?"), 0.0); }

void E444x::SetAveraging(std::int32_t count)
{
    // State and count travel in one write, so no lock is needed to keep them together: 10 gives
    // "AVER ON;AVER:COUN 10". Zero sends "AVER OFF" alone and writes no count.
    Write(count != 0 ? "AVER ON;AVER:COUN " + std::to_string(count) : std::string("AVER OFF"));
}

std::int32_t E444x::Averaging()
{
    // The state and the count go together: no other thread's command between them.
    MutexLock lock(InstrumentMutex());
    if (!IsOnAnswer(QueryValue("AVER?")))
        return 0;
    return StringToInt(QueryValue("AVER:COUN?"), 0);
}

void E444x::SetAutoSweepTime() { Write("SWEep:TIME:AUTO ON"); }
void E444x::SetSweepTime(double seconds) { Write("SWEep:TIME " + Number(seconds) + "S"); }
double E444x::SweepTime() { return StringToDouble(QueryValue("SWEep:TIME?"), 0.0); }
void E444x::SetAmplitudeUnit(std::int32_t unit) { Write("AUNITS " + AnalyserText::UnitName(unit)); }
std::int32_t E444x::AmplitudeUnit() { return AnalyserText::UnitCode(QueryValue("AUNITS?")); }
void E444x::SetContinuousSweep(bool on) { Write(std::string("INIT:CONT ") + AnalyserText::OnOff(on)); }

bool E444x::ContinuousSweep()
{
    return IsOnAnswer(QueryValue("INIT:CONT?"));
}

void E444x::SetMarkerTracking(std::int32_t marker, bool on)
{
    Write(Marker(marker, ":TRCK ") + AnalyserText::OnOff(on));
}

bool E444x::MarkerTracking(std::int32_t marker)
{
    return IsOnAnswer(QueryValue(Marker(marker, ":TRCK?")));
}

std::int32_t E444x::TracePoints() { return 601; }

void E444x::AcquireTrace(std::int32_t trace, std::uint64_t segments)
{
    acquisition_.Acquire(trace, segments);
}

std::string E444x::CaptureScreen()
{
    // The lock spans store, read and delete because every capture uses the same file name: a
    // second capture in between could overwrite the picture or delete it before it is read.
    MutexLock lock(InstrumentMutex());
    Write(":MMEM:STOR:SCR 'R:SCREEN.GIF'");
    std::string image = CaptureAnswer::Query(*this, ":MMEM:DATA? 'R:SCREEN.GIF'");
    // The file goes, whatever the read gave.
    Write(":MMEM:DEL 'R:SCREEN.GIF'");
    return image;
}

void E444x::MarkerToPeak(std::int32_t marker) { Write(Marker(marker, ":MAX")); }

void E444x::SetExternalReference(bool external)
{
    Write(std::string("ROSCillator:SOURce ") + (external ? "EXT" : "INT"));
}

bool E444x::ExternalReference()
{
    return Contains(QueryValue("ROSCillator:SOURce?"), "EXT");
}

void E444x::StartSweep(std::int32_t trace)
{
    // The trace index is stored and an old request cleared before Arm sends the restart. With the
    // restart first, the end of a short sweep could be cleared along with the old request, and the
    // acquisition would wait for a request that never comes.
    MutexLock lock(InstrumentMutex());
    acquisition_.SetTraceIndex(trace);
    ReadStatusByte(); // clears a request still latched
    sweepEnd_.Arm("INIT:RESTart");
}

void E444x::SetFullScreen(bool on) { Write(std::string("DISP:FSCR ") + AnalyserText::OnOff(on)); }

std::vector<double> E444x::ReadTrace(std::int32_t trace) { return acquisition_.ReadTrace(trace); }

void E444x::SetLogScale(std::int32_t decibelsPerDivision)
{
    // Zero selects the linear scale, not 0 dB per division: 10 sends "LG  10", 0 sends "LN".
    Write(decibelsPerDivision != 0 ? "LG  " + std::to_string(decibelsPerDivision) : std::string("LN"));
}

std::int32_t E444x::LogScale() { return StringToInt(QueryValue("LG?"), 0); }

void E444x::OnServiceRequest(ProcessCompletionEvent&)
{
    // The acknowledgement is passed in as a function, so OnSweepEnd decides when it runs; it
    // reports true in every case.
    acquisition_.OnSweepEnd([this] {
        sweepEnd_.Acknowledge();
        return true;
    });
}

void E444x::OnOpened(Sylvarn::NotifyEvent&) { SetFullScreen(true); }

E440x::~E440x()
{
    BeginDestruction();
    // While the E440x's own full-screen command still answers the close.
    Shutdown();
}

void E440x::SetExternalReference(bool) {}

bool E440x::ExternalReference()
{
    return Contains(QueryValue("CAL:FREQ:REF?"), "EXT");
}

// The inherited Preset, Reset, Close and OnOpened reach this command by virtual dispatch, so they
// need no override of their own.
void E440x::SetFullScreen(bool on) { Write(std::string("DISP:MENU:STAT ") + AnalyserText::OnOff(on)); }

} // namespace Tolvex
