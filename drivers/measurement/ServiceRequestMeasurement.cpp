#include "drivers/measurement/ServiceRequestMeasurement.h"

#include "foundation/events/MeasureEvent.h"
#include "foundation/text/NumberConvert.h"

#include <limits>

namespace Tolvex {

namespace {

// What SCPI instruments answer for a reading that is not a number (an
// overload or an invalid measurement); 9.9E+37 is their infinity and stays.
constexpr double kNotANumberCode = 9.91e37;

} // namespace

ServiceRequestMeasurement::ServiceRequestMeasurement(ScpiBase& session, Mutex& instrumentMutex)
    : session_(session), mutex_(instrumentMutex)
{
}

void ServiceRequestMeasurement::Arm(const std::string& startCommand)
{
    MutexLock lock(mutex_);
    session_.ReadEventStatus();
    session_.EventStatusEnableRegister.SetBit(kOperationCompleteBit, true);
    session_.ServiceRequestEnableRegister.SetBit(kEventSummaryBit, true);
    // Only the wait matters: "*OPC" below must not complete an operation
    // that was still running before this measurement.
    session_.IsOperationComplete();
    session_.Write(startCommand);
    session_.RequestOperationComplete();
}

void ServiceRequestMeasurement::Acknowledge()
{
    MutexLock lock(mutex_);
    session_.ServiceRequestEnableRegister.SetBit(kEventSummaryBit, false);
    session_.ReadEventStatus();
}

double ServiceRequestMeasurement::Fetch(const std::string& fetchQuery)
{
    MutexLock lock(mutex_);
    Acknowledge();
    const std::string answer = session_.Query(fetchQuery);
    // What came before a time-out or an error can still look like a number
    // ("+1.234" of "+1.23456789E+03").
    if (!session_.LastAnswerWhole())
        return std::numeric_limits<double>::quiet_NaN();
    return ParseReading(answer);
}

void ServiceRequestMeasurement::Complete(const std::string& fetchQuery)
{
    MeasureEvent event(Fetch(fetchQuery));
    session_.MeasurementEvent.Raise(event);
}

double ServiceRequestMeasurement::ParseReading(const std::string& answer)
{
    bool ok = true;
    const double value = ParseDouble(answer, ok);
    // ParseDouble takes the empty text for 0.
    if (!ok || answer.empty() || value == kNotANumberCode)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

} // namespace Tolvex
