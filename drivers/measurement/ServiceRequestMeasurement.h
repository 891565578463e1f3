// Tolvex::ServiceRequestMeasurement: a measurement the driver starts and the
// instrument announces, when it is done, by a service request. Multimeters,
// counters, power meters and analysers arm and answer it the same way; only
// the command that starts the measurement and the query that fetches the
// result differ, and those the driver passes in.
//
// Arming, through the IEEE 488.2 status model:
//   "*ESR?"                    clears the standard event status register
//   "*ESE?", "*ESE <v|1>"      operation complete (bit 0) feeds the summary
//   "*SRE?", "*SRE <v|32>"     the summary (bit 5) asks for service
//   "*OPC?"                    whatever ran before has finished
//   <start command>            the measurement itself ("INIT")
//   "*OPC"                     bit 0 is set once the measurement is done
// and Arm returns at once: nothing waits for the measurement.
//
// Answering a request, on the thread the session's ServiceRequestEvent
// delivers on (the GUI thread): "*SRE?", "*SRE <v&~32>" so the instrument
// does not ask again for the same event, "*ESR?" to clear it, then the
// driver's fetch query. Every request is answered so, whatever its cause,
// and Complete raises one MeasureEvent per request.
//
// A fetch whose read timed out or failed gives NaN, whatever bytes came
// before; so does an answer that is not a number or is the SCPI
// not-a-number code 9.91E+37: never a reading that nobody measured.
//
// Each sequence runs under the session's instrument mutex (recursive), so a
// command from another thread can't land between a register's read and its
// write, nor take an answer meant for the sequence. The MeasureEvent is
// raised after the mutex is released.
#pragma once

#include "foundation/threads/Mutex.h"
#include "instrument/scpi/ScpiBase.h"

#include <string>

namespace Tolvex {

class ServiceRequestMeasurement {
public:
    // Bit 0 of the standard event status (enable) register.
    static constexpr int kOperationCompleteBit = 0;
    // Bit 5 of the status byte and of the service-request enable register.
    static constexpr int kEventSummaryBit = 5;

    // The session is the driver; the mutex is its instrument mutex, which
    // only the driver can reach.
    ServiceRequestMeasurement(ScpiBase& session, Mutex& instrumentMutex);

    void Arm(const std::string& startCommand);
    // The first two steps of answering a request: the summary's enable bit
    // cleared and the event status read.
    void Acknowledge();
    // Acknowledge, then the fetch query; the reading, or NaN when the
    // read timed out or failed or the answer is no reading.
    double Fetch(const std::string& fetchQuery);
    // Fetch, then one MeasureEvent with the reading through the session's
    // MeasurementEvent (nothing is raised when nothing is bound to it).
    void Complete(const std::string& fetchQuery);

    // The number an answer begins with; NaN for an empty answer, one that
    // does not begin with a number, and the not-a-number code 9.91E+37.
    static double ParseReading(const std::string& answer);

private:
    ScpiBase& session_;
    Mutex& mutex_;
};

} // namespace Tolvex
