// Tolvex::Hp34401: the 34401A multimeter, and the base of the 3446x family.
//
// The driver keeps nothing in memory: every setting goes to the instrument
// at once and every getter asks it. A measurement is armed by Initiate and
// reported later, when the meter asks for service, as one MeasureEvent
// through MeasurementEvent (ServiceRequestMeasurement); a fetch the meter
// does not answer with a number reports NaN.
//
// Getters match the answer by its text; on a closed session, or when the
// meter stays silent, they give their fall-backs: trigger source 1
// (external), switches off, DvmChoice getters DvmFixed, the configuration
// function 0 with empty range and resolution.
//
// Construct on the GUI thread: service requests are delivered there.
#pragma once

#include "drivers/measurement/ServiceRequestMeasurement.h"
#include "drivers/measurement/dmm/VisaDvmBase.h"
#include "foundation/events/Event.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class Hp34401 : public VisaDvmBase {
public:
    Hp34401();
    ~Hp34401() override;

    // Arms one measurement and returns at once; its value arrives as a
    // MeasureEvent.
    void Initiate() override;
    // 0 immediate, 1 external, 2 bus; any other source writes nothing. The
    // source is not stored: TriggerSource asks the meter.
    void SetTriggerSource(std::int32_t source) override;
    std::int32_t TriggerSource() override;
    // "CONF:<function> <range>,<resolution>"; continuity, diode and unknown
    // functions take no range and resolution.
    void ConfigureMeasurement(const DvmConfiguration& configuration) override;
    DvmConfiguration MeasurementConfiguration() override;

    void SetAutoImpedance(bool on);
    bool AutoImpedance();
    void SetAutoZero(bool on);
    bool AutoZero();
    // Choices outside DvmChoice write nothing.
    void SetDetectorBandwidth(std::int32_t choice);
    std::int32_t DetectorBandwidth();
    // Only the frequency and period functions have an aperture: for the
    // others, and for choices outside DvmChoice, nothing is written after the
    // configuration query.
    void SetAperture(std::int32_t choice);
    std::int32_t Aperture();
    // Of the configured function; every choice but minimum and maximum is
    // the fixed 10 power-line cycles.
    void SetIntegrationTime(std::int32_t choice);
    std::int32_t IntegrationTime();

    // Answers one service request of the session: fetches and raises.
    void OnServiceRequest(ProcessCompletionEvent& event);

private:
    ServiceRequestMeasurement Measurement();
};

} // namespace Tolvex
