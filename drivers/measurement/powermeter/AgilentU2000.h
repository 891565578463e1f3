// Tolvex::AgilentU2000: the U2004A, U2001H and U2049XA USB power sensors.
//
// The driver keeps nothing in memory: every setting goes to the sensor at
// once and every getter asks it. StartMeasurement arms one measurement and
// returns at once; its value arrives, in the unit the sensor is set to, as
// one MeasureEvent through MeasurementEvent (ServiceRequestMeasurement), NaN
// when the sensor does not answer the fetch with a number. Initiate stays
// the plain "INIT" and arms nothing.
//
// On a closed session, or when the sensor stays silent, the getters give
// Frequency 0, AveragingCount 0, Range false and Unit watt.
//
// Construct on the GUI thread: service requests are delivered there.
#pragma once

#include "drivers/measurement/ServiceRequestMeasurement.h"
#include "drivers/measurement/powermeter/VisaPowerMeterBase.h"
#include "foundation/events/Event.h"

#include <cstdint>

namespace Tolvex {

class AgilentU2000 : public VisaPowerMeterBase {
public:
    AgilentU2000();
    ~AgilentU2000() override;

    // Six significant digits, no unit: 50 MHz is written "5e+07".
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetAveragingCount(std::int32_t count) override;
    std::int32_t AveragingCount() override;
    void SetRange(bool range) override;
    bool Range() override;
    void SetUnit(std::int32_t unit) override;
    std::int32_t Unit() override;
    void Zero(bool external) override;

    void StartMeasurement();
    // Answers one service request of the session: fetches and raises.
    void OnServiceRequest(ProcessCompletionEvent& event);

private:
    ServiceRequestMeasurement Measurement();
};

} // namespace Tolvex
