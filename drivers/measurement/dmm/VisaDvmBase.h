// Tolvex::VisaDvmBase: what a caller can ask of any digital multimeter: its
// measurement configuration (function, range, resolution), the trigger
// source, a screen image, and measurements that end in a MeasureEvent.
//
// A measurement is armed by ScpiBase::Initiate and returns at once; the
// instrument raises a service request when it is done and the driver then
// fetches the value and raises it through ScpiBase::MeasurementEvent.
//
// Every multimeter has its own trigger commands, so the trigger source is
// pure again here: the SCPI layer's stored code would not say what the
// instrument does. Getters are not const: they ask the instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <string>

namespace Tolvex {

// The measurement function codes of DvmConfiguration::function.
enum DvmFunction : std::int32_t {
    DvmVoltageDc = 0,
    DvmVoltageDcRatio = 1,
    DvmVoltageAc = 2,
    DvmCurrentDc = 3,
    DvmCurrentAc = 4,
    DvmResistance = 5,
    DvmFourWireResistance = 6,
    DvmFrequency = 7,
    DvmPeriod = 8,
    DvmContinuity = 9, // takes no range or resolution
    DvmDiode = 10,     // takes no range or resolution
};

// The three-way setting of a multimeter's extras (detector bandwidth,
// aperture, integration time): its minimum, its maximum, or the one fixed
// value each extra has.
enum DvmChoice : std::int32_t {
    DvmMinimum = 0,
    DvmMaximum = 1,
    DvmFixed = 2,
};

struct DvmConfiguration {
    std::int32_t function = DvmVoltageDc; // DvmFunction
    // Written into the command as they are: a number in the instrument's
    // syntax or a keyword.
    std::string range = "DEF";
    std::string resolution = "DEF";
};

class VisaDvmBase : public VisaScpi {
public:
    ~VisaDvmBase() override;

    void SetTriggerSource(std::int32_t source) override = 0;
    std::int32_t TriggerSource() override = 0;

    // 1.
    virtual std::int32_t ChannelCount();
    // No capture: an empty image.
    virtual std::string CaptureScreen();
    virtual void ConfigureMeasurement(const DvmConfiguration& configuration) = 0;
    virtual DvmConfiguration MeasurementConfiguration() = 0;
};

} // namespace Tolvex
