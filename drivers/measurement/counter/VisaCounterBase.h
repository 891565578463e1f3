// Tolvex::VisaCounterBase: what a caller can ask of any frequency and
// time-interval counter: the input channel (and the second input of the
// two-channel functions), resolution, expected value, trigger level,
// reference, display, input impedance, the measurement function and the
// arming sources, and measurements that end in a MeasureEvent.
//
// The functions and arming sources are indexes into the driver's own name
// lists (FunctionNames, ArmSourceNames). Measure starts one measurement and
// returns at once; its value arrives through ScpiBase::MeasurementEvent.
// Getters are not const: a driver may ask the instrument.
#pragma once

#include "foundation/text/StringList.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>

namespace Tolvex {

class VisaCounterBase : public VisaScpi {
public:
    ~VisaCounterBase() override;

    virtual std::int32_t ChannelCount() = 0;
    // Returns the channel the driver selected (it may bound the request).
    virtual std::uint32_t SetChannel(std::uint32_t channel) = 0;
    virtual std::uint32_t Channel() = 0;
    // The other input of the two-channel functions, zero-based.
    virtual void SetSecondChannel(std::int32_t channel) = 0;
    virtual std::int32_t SecondChannel() = 0;
    virtual void SetResolution(double resolution) = 0;
    virtual double Resolution() = 0;
    virtual void SetExpectedValue(double value) = 0;
    virtual double ExpectedValue() = 0;
    virtual void SetTriggerLevel(double level) = 0;
    virtual double TriggerLevel() = 0;
    virtual void SetExternalReference(bool external) = 0;
    virtual bool ExternalReference() = 0;
    virtual void SetDisplayEnabled(bool on) = 0;
    virtual bool DisplayEnabled() = 0;
    // An index into FunctionNames.
    virtual void SetFunction(std::int32_t index) = 0;
    virtual std::int32_t Function() = 0;
    virtual const StringList& FunctionNames() = 0;
    // An index into ArmSourceNames.
    virtual void SetArmStartSource(std::int32_t index) = 0;
    virtual std::int32_t ArmStartSource() = 0;
    // The value is the argument of a stop source that takes one (a time, a
    // number of digits).
    virtual void SetArmStopSource(std::int32_t index, double value) = 0;
    virtual std::int32_t ArmStopSource() = 0;
    virtual const StringList& ArmSourceNames() = 0;
    // True for a 50 ohm input, false for 1 Mohm.
    virtual void SetFiftyOhmInput(bool on) = 0;
    virtual bool FiftyOhmInput() = 0;
    virtual void Measure() = 0;
};

} // namespace Tolvex
