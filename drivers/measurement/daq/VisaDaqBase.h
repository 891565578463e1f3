// Tolvex::VisaDaqBase: what a caller can ask of any data-acquisition/switch
// unit beyond its driver's own configuration: start a scan series of the
// configured channels and estimate how long it takes.
//
// StartScan returns at once; when the unit has finished, the readings are in
// the driver's channel records and ScanCompletionHandler raises a
// ProcessCompletionEvent carrying the status byte of the service request
// that ended the scan. The handler delivers on the thread that constructed
// the driver, so construct it on the GUI thread.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "instrument/session/VisaScpi.h"

namespace Tolvex {

class VisaDaqBase : public VisaScpi {
public:
    ~VisaDaqBase() override;

    Sylvarn::ThunkedEventHandler<ProcessCompletionEvent> ScanCompletionHandler{GetEventSource()};

    // With clearReadings every channel's readings are emptied first;
    // otherwise the new readings are added to them.
    virtual void StartScan(bool clearReadings) = 0;
    // Seconds.
    virtual float EstimatedScanTime() = 0;
};

} // namespace Tolvex
