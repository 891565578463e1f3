/*
 * Turns card, channel and clock requests into SCPI text sent through owner_, and the answers back
 * into numbers. DiscoverCards matches each slot's card type against the built-in table and stores
 * the relay counts in slotTable. Both clock readers go through TimeOfAnswers, which gathers the
 * fields for one parser. AppendFormatCommands sends nothing: it adds commands to a list that its
 * caller has to send.
 */
#include "drivers/measurement/daq/DaqMainframe.h"

#include "drivers/measurement/daq/DaqText.h"
#include "foundation/diagnostics/Trace.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBase.h"

namespace Tolvex {

namespace {

// The unit separates the numbers of its lists and clock fields with any of these.
const char* const kFieldDelimiters = "\n\r\t: ,";

// Bit 5 of the service-request enable register: the event summary, through
// which a finished scan asks for service.
constexpr int kEventSummaryBit = 5;

} // namespace

// Maps a model number to ranges of channel numbers within a slot, both ends included. The table is
// built on the first call and shared afterwards. An empty range list, as for 34907, means the card
// is known but no relay counts are asked for.
const DaqCardTable& BuiltInDaqCards()
{
    static const DaqCardTable cards = {
        {"34901", {{1, 22}}},
        {"34902", {{1, 16}}},
        {"34903", {{1, 20}}},
        {"34904", {{1, 32}}},
        {"34905", {{11, 14}, {21, 24}}},
        {"34906", {{11, 14}, {21, 24}}},
        {"34907", {}},
    };
    return cards;
}

void DaqMainframe::DiscoverCards()
{
    // Keeps a finished scan from asking for service during the queries below; the bit is still off
    // on return.
    owner_.ServiceRequestEnableRegister.SetBit(kEventSummaryBit, false);
    const DaqCardTable& cards = BuiltInDaqCards();
    // The result is unused: the query is there to wait until earlier operations have finished.
    owner_.IsOperationComplete();
    for (int slot : kSlots) {
        DaqSlotInfo& info = slotTable[slot];
        info.cardType = owner_.Query("SYSTem:CTYPe? " + std::to_string(slot));
        // Cleared even when no model matches, so a slot whose card was exchanged keeps no counts
        // of the old one.
        info.relayCycles.clear();
        for (const auto& [model, ranges] : cards) {
            if (info.cardType.find(model) == std::string::npos)
                continue;
            // With a slot number of 100, the 34905 ranges ask for (@111:114) and then (@121:124).
            // The counts are appended in that order, so a position in relayCycles is not a channel
            // number.
            for (const auto& [first, last] : ranges) {
                // One query: the write and its read under the instrument mutex
                // held across both, so no other thread's command takes the answer.
                const std::string answer = owner_.QueryValue("DIAGnostic:RELay:CYCLes? (@" +
                                                             std::to_string(slot + first) + ":" +
                                                             std::to_string(slot + last) + ")");
                StringList pieces;
                pieces.Tokenize(answer, kFieldDelimiters);
                // PopFront shortens the list, which is what ends the loop.
                while (pieces.Count() > 0)
                    info.relayCycles.push_back(FieldToInt(StripLeadingZeros(pieces.PopFront())));
            }
        }
    }
    dmmCycles = FieldToInt(owner_.QueryValue("DIAGnostic:DMM:CYCLes?"));
}

void DaqMainframe::Monitor(int channel)
{
    owner_.Write("ROUTe:MONitor " + std::to_string(channel));
}

// The text is sent as given, so it must already be a SCPI channel list such as (@101,103);
// CloseChannels expects the same.
void DaqMainframe::OpenChannels(const std::string& channelList)
{
    owner_.Write("ROUTe:OPEN " + channelList);
}

void DaqMainframe::CloseChannels(const std::string& channelList, bool exclusive)
{
    owner_.Write((exclusive ? "ROUTe:CLOSe:EXCLusive " : "ROUTe:CLOSe ") + channelList);
}

void DaqMainframe::ResetCard(int slot)
{
    // Waits for running operations first, so the card is not reset in the middle of one.
    owner_.IsOperationComplete();
    owner_.Write("SYSTem:CPON " + std::to_string(slot));
}

void DaqMainframe::WriteDigitalByte(int channel, int value)
{
    owner_.Write("SOURce:DIGital:DATA:BYTE " + std::to_string(value) + "," + ChannelListText(channel));
}

void DaqMainframe::SetDacVoltage(int channel, float volts)
{
    owner_.Write("SOURce:VOLTage " + CommandNumber(volts) + "," + ChannelListText(channel));
}

int DaqMainframe::DigitalState(int channel)
{
    // One query: the write and the read under the instrument mutex.
    return FieldToInt(owner_.QueryValue("SOURce:DIGital:STATe? " + ChannelListText(channel)));
}

void DaqMainframe::SetClock(std::int64_t time)
{
    bool held = false;
    const CalendarTime local = TimeToLocalCalendar(time, &held);
    // Tested before the first write, so a time that can't be converted leaves both date and time
    // untouched.
    if (!held) {
        Trace(true, 5).Write("34970 clock: " + std::to_string(time) + " s has no local calendar date, nothing set");
        return;
    }
    owner_.Write("SYSTem:DATE " + std::to_string(local.year) + "," + std::to_string(local.month) + "," +
                 std::to_string(local.day));
    // Fields go out without zero padding: 14, 7 and 9 give "SYSTem:TIME 14,7,9".
    owner_.Write("SYSTem:TIME " + std::to_string(local.hour) + "," + std::to_string(local.minute) + "," +
                 std::to_string(local.second));
}

std::int64_t DaqMainframe::Clock()
{
    // The date has to come first, as the answers' fields reach the parser in query order.
    return TimeOfAnswers({"SYSTem:DATE?", "SYSTem:TIME?"});
}

std::int64_t DaqMainframe::ScanStartTime()
{
    return TimeOfAnswers({"SYSTem:TIME:SCAN?"});
}

std::int64_t DaqMainframe::TimeOfAnswers(const std::vector<std::string>& queries)
{
    // One list collects the fields of all the answers, so a date and a time from two queries parse
    // like the single answer about the scan start.
    StringList fields;
    for (const std::string& query : queries)
        fields.Tokenize(owner_.QueryValue(query), kFieldDelimiters);
    bool complete = false;
    bool held = false;
    const std::int64_t time = ParseInstrumentTime(fields, &complete, &held);
    // Only a complete date that can't be held is traced; incomplete answers return the parser's
    // result without a trace line.
    if (complete && !held)
        Trace(true, 5).Write("34970 clock: the unit gave a date the time type cannot hold, read as 0");
    return time;
}

void DaqMainframe::AppendFormatCommands(StringList& commands) const
{
    // The std::string is needed because two character pointers can't be joined with +.
    commands.Add(std::string("FORMat:READing:TIME:TYPE ") + (absoluteTime ? "ABSolute" : "RELative"));
    commands.Add(std::string("FORMat:READing:TIME ") + OnOff(timeStampOn));
    commands.Add(std::string("FORMat:READing:CHANnel ") + OnOff(channelTagOn));
    commands.Add(std::string("FORMat:READing:UNIT ") + OnOff(unitTagOn));
}

} // namespace Tolvex
