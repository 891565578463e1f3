// Tolvex::VisaDelayLineBase: what a caller can ask of any programmable delay
// line: the delay in seconds within the model's range and step, an offset
// the caller adds to every delay, the step mode, calibration and self test.
//
// Slow requests (calibration, self test, setting a delay) may be served on a
// thread of the driver; their outcome arrives as the driver's completion
// event. Delay lines answer errors with their own query, so SystemError is
// pure again: the SCPI layer's "SYST:ERR?" is not theirs. Getters are not
// const: a driver may ask the instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <string>

namespace Tolvex {

class VisaDelayLineBase : public VisaScpi {
public:
    ~VisaDelayLineBase() override;

    std::string SystemError() override = 0;

    virtual void StartCalibration() = 0;
    virtual void StartSelfTest() = 0;
    // True halves the range and the step, where the model has that mode.
    virtual void SetStepMode(bool halfStep) = 0;
    virtual bool StepMode() = 0;
    // Clamps the delay to MinimumDelay ... MaximumDelay and returns the delay
    // applied, offset included; with waitForCompletion it returns once the
    // instrument has taken it.
    virtual double SetDelay(double delay, bool waitForCompletion) = 0;
    // The instrument's delay plus the offset.
    virtual double Delay() = 0;
    virtual void SetOffset(double offset) = 0;
    virtual double Offset() = 0;
    // The delay step.
    virtual double Resolution() = 0;
    virtual double MinimumDelay() = 0;
    virtual double MaximumDelay() = 0;
};

} // namespace Tolvex
