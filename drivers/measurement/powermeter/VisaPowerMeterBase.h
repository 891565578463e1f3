// Tolvex::VisaPowerMeterBase: what a caller can ask of any power meter: the
// frequency setting its sensor correction uses, averaging, measurement
// range, power unit and zero calibration. Measured values arrive as
// MeasureEvents through ScpiBase::MeasurementEvent, in the unit the meter
// is set to. Getters are not const: they ask the instrument.
#pragma once

#include "instrument/session/VisaScpi.h"

#include <cstdint>

namespace Tolvex {

class VisaPowerMeterBase : public VisaScpi {
public:
    // The unit of SetUnit and Unit; SetUnit takes any code but UnitDbm as watt.
    enum UnitCode : std::int32_t { UnitDbm = 0, UnitWatt = 1 };

    ~VisaPowerMeterBase() override;

    // 1.
    virtual std::int32_t ChannelCount();
    virtual void SetFrequency(double hertz) = 0;
    virtual double Frequency() = 0;
    // The number of readings averaged; 0 lets the meter choose.
    virtual void SetAveragingCount(std::int32_t count) = 0;
    virtual std::int32_t AveragingCount() = 0;
    // Measurement range 1 (true) or 0 (false).
    virtual void SetRange(bool range) = 0;
    virtual bool Range() = 0;
    // UnitCode.
    virtual void SetUnit(std::int32_t unit) = 0;
    virtual std::int32_t Unit() = 0;
    // Selects the external (true) or internal zero type and runs the zero
    // calibration.
    virtual void Zero(bool external) = 0;
};

} // namespace Tolvex
