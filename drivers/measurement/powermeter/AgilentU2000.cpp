/*
 * Writes sensor settings as SCPI text and turns the answers back into values, with a fixed
 * fall-back for an unreadable one. A measurement takes two steps: StartMeasurement arms it, and
 * the service request connected in the constructor leads to OnServiceRequest, which fetches the
 * value.
 */
#include "drivers/measurement/powermeter/AgilentU2000.h"

#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <locale>
#include <sstream>
#include <string>

namespace Tolvex {

AgilentU2000::AgilentU2000()
{
    ServiceRequestEvent.Connect(this, &AgilentU2000::OnServiceRequest);
}

AgilentU2000::~AgilentU2000()
{
    BeginDestruction();
    // The session's service-request callback runs on the library's thread
    // and calls into this object: closing waits for it and ends it before
    // this object's part is gone.
    Close();
}

ServiceRequestMeasurement AgilentU2000::Measurement()
{
    return ServiceRequestMeasurement(*this, InstrumentMutex());
}

void AgilentU2000::SetFrequency(double hertz)
{
    std::ostringstream command;
    // Keeps the decimal point and avoids digit grouping whatever the global locale is: 2.45 GHz is
    // written "2.45e+09".
    command.imbue(std::locale::classic());
    command << "FREQ " << hertz;
    Write(command.str());
}

double AgilentU2000::Frequency()
{
    return StringToDouble(QueryValue("FREQ?"), 0.0);
}

void AgilentU2000::SetAveragingCount(std::int32_t count)
{
    Write(count == 0 ? std::string("AVER:COUN AUTO") : "AVER:COUN " + IntToString(count));
}

std::int32_t AgilentU2000::AveragingCount()
{
    return StringToInt(QueryValue("AVER:COUN?"), 0);
}

void AgilentU2000::SetRange(bool range)
{
    Write(range ? "POW:AC:RANG 1" : "POW:AC:RANG 0");
}

bool AgilentU2000::Range()
{
    return IsOnAnswer(QueryValue("POW:AC:RANG?"));
}

void AgilentU2000::SetUnit(std::int32_t unit)
{
    Write(unit == UnitDbm ? "UNIT:POW dBM" : "UNIT:POW W");
}

std::int32_t AgilentU2000::Unit()
{
    // The search is case-sensitive and expects capitals, although the setter writes "dBM"; other
    // answers read as watt.
    return QueryValue("UNIT:POW?").find("DBM") != std::string::npos ? UnitDbm : UnitWatt;
}

void AgilentU2000::Zero(bool external)
{
    // The type goes first, so that it is in force when CAL starts the calibration.
    Write(external ? "CAL:ZERO:TYPE EXT" : "CAL:ZERO:TYPE INT");
    Write("CAL");
}

void AgilentU2000::StartMeasurement()
{
    Measurement().Arm("INIT");
}

void AgilentU2000::OnServiceRequest(ProcessCompletionEvent&)
{
    Measurement().Complete("FETCh?");
}

} // namespace Tolvex
