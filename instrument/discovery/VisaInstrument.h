// Tolvex::VisaInstrument: runs a discovery through a VisaScpi session of its
// own (the scanner) and re-raises the scanner's discovery events, so that a
// user binds to this object and not to the session inside it. After the scan
// the scanner serves as the session of the selected instrument.
//
// Between the end of a scan and the completion event the user sees,
// RegisterDrivers runs; UnregisterDrivers runs at the start of every Rescan.
// A derived class registers the typed drivers of one instrument category
// there and narrows the scanner's list to their models.
//
// Create, use and destroy it on the GUI thread: its events deliver on the
// thread that created them. Destroying it waits for a running scan to end.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/EventSource.h"
#include "foundation/events/SynchronizedEventHandler.h"
#include "foundation/events/ThunkedEventHandler.h"
#include "foundation/text/StringList.h"
#include "foundation/threads/Mutex.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Tolvex {

class VisaInstrument {
public:
    VisaInstrument();
    virtual ~VisaInstrument();
    VisaInstrument(const VisaInstrument&) = delete;
    VisaInstrument& operator=(const VisaInstrument&) = delete;

private:
    // The two events below arrive in the order they were raised.
    EventSource eventSource_;

public:
    // One per resource a scan lists, with a copy of its record.
    Sylvarn::ThunkedEventHandler<InstrumentDiscoveryEvent> ResourceFoundEvent{eventSource_};
    // One per scan, after every ResourceFoundEvent of it and after
    // RegisterDrivers, with the scanner's count of listed resources.
    Sylvarn::SynchronizedEventHandler<ProcessCompletionEvent> ScanCompletionEvent{eventSource_};

    // Starts a scan with a find expression as FindQuery::Expression builds it.
    // With a filled process-wide cache the whole event chain runs before this
    // returns; otherwise the events follow from the scanner's scan thread.
    // A Rescan while a scan of this object runs (a double click) waits for
    // that scan's completion and is served right after it, each in turn, so
    // that every completion sees the list its own RegisterDrivers left, and
    // with its own expression. Always true. Not while the scanner is open.
    bool Rescan(const std::string& expression);

    // Empties the process-wide resource cache shared by every session.
    virtual void ClearCache();

    // Display texts of the scanner's resource list, in list order.
    StringList ResourceTexts() const;
    // The scanner's record at the index; throws Tolvex::Exception when the
    // index lies outside the list.
    ResourceRecord ResourceAt(std::uint32_t index) const;

    // The session that discovers and is then opened on a selected resource.
    VisaScpi& Scanner() { return scanner; }
    const VisaScpi& Scanner() const { return scanner; }

protected:
    virtual void RegisterDrivers() {}
    virtual void UnregisterDrivers() {}

    VisaScpi scanner;
    StringList driverModels; // models of the drivers a derived class registers

private:
    void OnResourceFound(InstrumentDiscoveryEvent& event);
    void OnScanCompleted(ProcessCompletionEvent& event);

    void StartScan(const std::string& expression);
    void StartWaitingRescans();

    // A scan runs from its start until its completion reaches this object;
    // a Rescan meanwhile only queues its expression. The lock is never held
    // while a hook runs or an event is raised.
    Mutex scanStateLock_;
    bool scanning_ = false;
    std::deque<std::string> waitingExpressions_; // of the waiting Rescans, in order
    bool startingWaiting_ = false;               // StartWaitingRescans is running
};

} // namespace Tolvex
