// The mainframe of the three-slot data-acquisition unit: which card sits in
// each slot and how often its relays have switched, the reading-format
// switches, and the operations on the mainframe itself (switching, digital
// and analogue outputs, the clock).
//
// Channel numbers are the slot number (100, 200, 300) plus the channel's
// number on its card, and go to the unit as they are.
//
// Every command goes through the owning session, so nothing is sent while it
// is closed; queries then answer empty and read as 0.
#pragma once

#include "drivers/measurement/daq/DaqReadingParser.h"
#include "drivers/measurement/daq/DaqSettings.h"
#include "foundation/text/StringList.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tolvex {

class ScpiBase;

struct DaqSlotInfo {
    std::string cardType; // the unit's answer for the slot
    std::vector<int> relayCycles; // in the order the unit gave them
};

// The plug-in cards whose relays the unit counts, by model number, with the
// relay ranges as (first, last) offsets from the slot number.
using DaqCardTable = std::map<std::string, std::vector<std::pair<int, int>>>;
const DaqCardTable& BuiltInDaqCards();

class DaqMainframe : public DaqSettingsBase {
public:
    static constexpr int kSlots[] = {100, 200, 300};

    explicit DaqMainframe(ScpiBase& owner) : owner_(owner) {}

    // Reads each slot's card type and relay counts and the internal
    // multimeter's relay count, with no service request armed meanwhile. A
    // new discovery replaces the counts of the one before.
    void DiscoverCards();

    // "ROUTe:MONitor 101": the number bare, without a channel list.
    void Monitor(int channel);
    // The channel list as given, such as "(@101,102)".
    void OpenChannels(const std::string& channelList);
    void CloseChannels(const std::string& channelList, bool exclusive);
    // Sets the card in the slot to its power-on state, once the unit has
    // finished what it was given before.
    void ResetCard(int slot);
    void WriteDigitalByte(int channel, int value);
    void SetDacVoltage(int channel, float volts);
    // The state of a digital channel; 0 when the answer is no number.
    int DigitalState(int channel);

    // Sets the unit's clock to the time (seconds since 1970 UTC) in local
    // time. A time with no calendar date an int can hold sends nothing (a
    // trace line says so).
    void SetClock(std::int64_t time);
    // The unit's clock, and the time the last scan began, as seconds since
    // 1970 UTC; 0 when the unit gives fewer than six calendar fields (as a
    // closed session does), and 0 with a trace line for a date the time type
    // cannot hold (a year near the int's limits, as a garbled field gives).
    std::int64_t Clock();
    std::int64_t ScanStartTime();

    void AppendFormatCommands(StringList& commands) const;
    DaqReadingFormat ReadingFormat() const { return {timeStampOn, absoluteTime, channelTagOn}; }

    // By slot number. (Qt takes the word "slots" as a keyword.)
    std::map<int, DaqSlotInfo> slotTable;
    bool timeStampOn = false;
    bool absoluteTime = false;
    bool channelTagOn = false;
    bool unitTagOn = false;
    int dmmCycles = 0;

private:
    std::int64_t TimeOfAnswers(const std::vector<std::string>& queries);

    ScpiBase& owner_;
};

} // namespace Tolvex
