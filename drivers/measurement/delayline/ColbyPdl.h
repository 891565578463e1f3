// Tolvex::ColbyPdl: delay lines of one command set ("DEL", "MODE", "ERR?",
// "*CAL?", "*TST?"). Abstract: Pdl10, Pdl100 and Cpdl100 give the range and
// the step of their models.
//
// Setting a delay, calibration and self test are served on the driver's
// support thread, in the order they were asked for; each raises one
// ProcessCompletionEvent through CompletionHandler, on the GUI thread: 0
// after a delay was written, the instrument's answer to "*CAL?" or "*TST?",
// or -1 when that answer did not come (closed session, an empty or
// non-numeric answer). Each request is one unit on the session: its command
// and its answer are never split by another thread's query.
//
// Construct the driver on the GUI thread. Every driver class derived from it
// stops the support thread first in its destructor (StopSupportThread), so
// that no request is served on a half-destroyed driver; requests not started
// by then are dropped, and nothing is raised for them or for the one in
// flight.
#pragma once

#include "drivers/measurement/delayline/ColbySupportThread.h"
#include "drivers/measurement/delayline/VisaDelayLineBase.h"
#include "foundation/events/Event.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/threads/Mutex.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class ColbyPdl : public VisaDelayLineBase {
public:
    ColbyPdl();
    ~ColbyPdl() override;

    // Raised once per served request, on the GUI thread.
    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> CompletionHandler{GetEventSource()};

    void StartCalibration() override;
    void StartSelfTest() override;
    // The family has no step mode; models that have one override both.
    void SetStepMode(bool halfStep) override;
    bool StepMode() override;
    // Clamps, hands "DEL <delay - offset>" to the support thread and gives
    // the delay applied, offset included. With waitForCompletion it returns
    // once the support thread has written that delay and the instrument has
    // answered "*OPC?" for it.
    double SetDelay(double delay, bool waitForCompletion) override;
    double Delay() override;
    void SetOffset(double offset) override;
    double Offset() override;
    double MinimumDelay() override;
    // "ERR?", trimmed.
    std::string SystemError() override;

    // Takes one time value ("-100NS", "312.5PS") off the front of the text:
    // the number up to the first letter, then a two-letter unit. Other units
    // and a unit cut short give 0; a number that does not read gives 0 and
    // leaves the text as it was.
    static double TakeDuration(std::string& text);

protected:
    // What the models with a half-step mode share: its command ("MODE
    // 312.5PS" or "MODE 625PS") and the step it gives (0.25 or 0.5 ps).
    static std::string StepModeCommand(bool halfStep);
    static double StepModeResolution(bool halfStep);

    void StopSupportThread();
    // For tests that need to see a destruction begin (IsStopRequested).
    const Thread& SupportThread() const { return supportThread_; }

private:
    std::int32_t Serve(ColbySupportThread::RequestKind kind, const std::string& command);

    // Declared after the handler it raises: it ends before the handler goes.
    ColbySupportThread supportThread_;
    // Set on one thread while another sets a delay; recursive, because the
    // models' MaximumDelay reads the offset while SetDelay holds it.
    Mutex offsetLock_;
    double offset_ = 0.0; // under offsetLock_
};

} // namespace Tolvex
