// Tolvex::Hp34970: the driver of the three-slot data-acquisition/switch
// mainframes 34970A and 34972A with their plug-in cards.
//
// The driver keeps its configuration between calls: the channel table (one
// record per channel, in ascending channel number), the trigger settings of a
// scan series and the mainframe's reading-format switches. The caller edits
// them, then calls Configure, which sends all of it. StartScan arms the
// unit's status registers so that it asks for service when the series is
// done, and returns; the service request fetches the readings into the
// channel records and raises ScanCompletionHandler with the status byte. A
// read-out whose read timed out or failed adds no readings (a trace line
// says so); the completion is raised all the same.
//
// Construct, configure and scan on the GUI thread: the service request and
// the completion are delivered there, and only that thread touches the
// channel table.
#pragma once

#include "drivers/measurement/daq/DaqMainframe.h"
#include "drivers/measurement/daq/DaqSettings.h"
#include "drivers/measurement/daq/VisaDaqBase.h"
#include "foundation/diagnostics/Trace.h"

#include <map>
#include <string>

namespace Tolvex {

class Hp34970 : public VisaDaqBase {
public:
    Hp34970();
    // Closes the session first, so that no service request reaches a driver
    // that is going.
    ~Hp34970() override;

    // Opens the session, then reads the installed cards (also when the open
    // failed: the slots then read as empty).
    void Open() override;
    // Sends the channel, scan-list, trigger and format settings; leaves the
    // I/O time-out at 8000 ms and no scan armed.
    void Configure() override;
    void StartScan(bool clearReadings) override;
    // Seconds: the channel delays plus the timer's waits between the scans.
    float EstimatedScanTime() override;

    // A new record for the channel with the function's defaults, replacing
    // any record the channel had.
    DaqChannelConfiguration& AddChannel(int channel, int function);
    // False when the channel had no record.
    bool RemoveChannel(int channel);
    // Null when the channel has no record.
    DaqChannelConfiguration* FindChannel(int channel);
    std::map<int, DaqChannelConfiguration>& Channels() { return channels_; }
    DaqTriggerSettings& Trigger() { return trigger_; }
    DaqMainframe& Mainframe() { return mainframe_; }

    void ClearReadings();
    // The scan-list command of the channel table.
    std::string ScanListCommand() const;
    // Appends the readings of a read-out to the channels, scan by scan in
    // ascending channel number.
    void ParseReadings(const std::string& answer);

protected:
    void OnServiceRequest(ProcessCompletionEvent& event);

private:
    std::map<int, DaqChannelConfiguration> channels_;
    DaqTriggerSettings trigger_;
    DaqMainframe mainframe_{*this};
    Trace trace_{true, 5};
};

} // namespace Tolvex
