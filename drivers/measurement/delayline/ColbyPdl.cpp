/*
 * Splits a delay line's work between two threads. Setting a delay, calibration and self test are
 * queued to the support thread, which runs Serve for each and raises the result through
 * CompletionHandler; delay and error queries run on the caller's thread. Callers see delays with
 * the offset included, while the instrument gets and reports them without it, so SetDelay
 * subtracts the offset and Delay adds it back.
 */
#include "drivers/measurement/delayline/ColbyPdl.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

constexpr std::int32_t kTimeoutMs = 10000;
// The completion of a query whose answer did not come.
constexpr std::int32_t kNoAnswer = -1;

} // namespace

ColbyPdl::ColbyPdl()
    : supportThread_(
          [this](ColbySupportThread::RequestKind kind, const std::string& command) { return Serve(kind, command); },
          [this](std::int32_t result) { CompletionHandler.Raise(ProcessCompletionEvent(result)); })
{
    SetTimeout(kTimeoutMs);
}

// Derived destructors have already stopped the thread; this second stop finds it ended and does no
// harm.
ColbyPdl::~ColbyPdl()
{
    BeginDestruction();
    StopSupportThread();
}

void ColbyPdl::StopSupportThread()
{
    supportThread_.Shutdown();
}

// Runs on the support thread; the value returned here is the one CompletionHandler raises.
std::int32_t ColbyPdl::Serve(ColbySupportThread::RequestKind kind, const std::string& command)
{
    if (kind == ColbySupportThread::RequestKind::Write) {
        // The delay and its "*OPC?" as one unit: no other query takes the answer.
        MutexLock lock(InstrumentMutex());
        Write(command);
        IsOperationComplete();
        return 0;
    }
    const std::string answer = QueryValue(command);
    bool ok = !answer.empty();
    const std::int32_t value = ParseInt(answer, ok);
    if (!ok) {
        // 0 would read as "passed".
        GetTrace().Write("ColbyPdl: \"" + command + "\" answered \"" + answer + "\", reported as " +
                         std::to_string(kNoAnswer));
        return kNoAnswer;
    }
    return value;
}

void ColbyPdl::StartCalibration()
{
    supportThread_.RequestQuery("*CAL?");
}

void ColbyPdl::StartSelfTest()
{
    supportThread_.RequestQuery("*TST?");
}

void ColbyPdl::SetStepMode(bool)
{
}

bool ColbyPdl::StepMode()
{
    return false;
}

std::string ColbyPdl::StepModeCommand(bool halfStep)
{
    return std::string("MODE ") + (halfStep ? "312.5PS" : "625PS");
}

double ColbyPdl::StepModeResolution(bool halfStep)
{
    return halfStep ? 2.5e-13 : 5e-13;
}

double ColbyPdl::SetDelay(double delay, bool waitForCompletion)
{
    double applied = 0.0;
    std::string command;
    {
        // One offset for the range and the command: a SetOffset on another
        // thread comes wholly before or after.
        MutexLock lock(offsetLock_);
        // MinimumDelay and MaximumDelay both include the offset. With offset 1 ns and a 0.625 ns
        // range, a request for 0.5 ns is raised to 1 ns and sent as 0.
        applied = std::min(MaximumDelay(), std::max(MinimumDelay(), delay));
        command = "DEL " + DoubleToString(applied - offset_, 6, false);
    }
    // The offset lock is released by now, so a long wait here does not block SetOffset or Offset
    // on other threads.
    if (waitForCompletion)
        supportThread_.RequestWriteAndWait(command);
    else
        supportThread_.RequestWrite(command);
    return applied;
}

// Asks the instrument directly, so a delay still waiting in the queue does not show yet.
double ColbyPdl::Delay()
{
    return StringToDouble(QueryValue("DEL?"), 0.0) + Offset();
}

void ColbyPdl::SetOffset(double offset)
{
    MutexLock lock(offsetLock_);
    offset_ = offset;
}

double ColbyPdl::Offset()
{
    MutexLock lock(offsetLock_);
    return offset_;
}

double ColbyPdl::MinimumDelay()
{
    return Offset();
}

std::string ColbyPdl::SystemError()
{
    return Query("ERR?");
}

// Successive calls walk through a suffix: "-15.5NS-500PS" gives -1.55e-8 and leaves "-500PS" for
// the next call. Units match in upper case only, so callers convert the text first.
double ColbyPdl::TakeDuration(std::string& text)
{
    const auto letter = static_cast<std::size_t>(std::find_if(text.begin(), text.end(), IsAsciiLetter) - text.begin());
    const std::string number = text.substr(0, letter);
    double value = 0.0;
    if (!number.empty()) {
        std::istringstream in(number);
        // Keeps the point as decimal separator whatever the global locale.
        in.imbue(std::locale::classic());
        in >> value;
        if (in.fail())
            return 0.0;
    }
    text.erase(0, number.size());
    if (text.size() <= 1)
        return 0.0;
    const std::string unit = text.substr(0, 2);
    text.erase(0, 2);
    if (unit == "NS")
        return value * 1e-9;
    if (unit == "PS")
        return value * 1e-12;
    return 0.0;
}

} // namespace Tolvex
