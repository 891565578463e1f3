/*
 * Turns path and position requests into relay commands over compact channel lists. The path
 * methods work from rows of the path table, which is read here and filled by a derived class; the
 * channel methods take their relays from the caller and pass through WriteChannels or QueryStates,
 * which append the list text. A module wait follows each switching or configuring command, so the
 * reset, open and close steps of a selection are sent with a wait between them.
 */
#include "drivers/measurement/mux/Ex7000.h"

#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <cstddef>

namespace Tolvex {

namespace {

// Leaves out the K or R, which ChannelList adds: module 1, relay 7 becomes "1_7".
std::string ChannelText(const SwitchChannel& c)
{
    return std::to_string(c.module) + "_" + std::to_string(c.relay);
}

// The second follows the first directly. Relay numbers are any int32, so
// their difference is taken in 64 bits.
bool Adjacent(const SwitchChannel& first, const SwitchChannel& second)
{
    return first.module == second.module &&
           static_cast<std::int64_t>(second.relay) - static_cast<std::int64_t>(first.relay) == 1;
}

} // namespace

Ex7000::~Ex7000() = default;

// The result points into paths_, so the table must not change while a caller holds it.
const SwitchPath* Ex7000::PathAt(std::int32_t path, const char* operation)
{
    if (path >= 0 && static_cast<std::size_t>(path) < paths_.size())
        return &paths_[static_cast<std::size_t>(path)];
    GetTrace().Write(std::string("Ex7000::") + operation + ": path " + std::to_string(path) +
                     " is not in the table of " + std::to_string(paths_.size()) + " paths; nothing sent");
    return nullptr;
}

void Ex7000::SelectPosition(std::int32_t path, std::int32_t position)
{
    const SwitchPath* row = PathAt(path, "SelectPosition");
    if (row == nullptr)
        return;
    if (position < 0 || static_cast<std::size_t>(position) >= row->relays.size()) {
        GetTrace().Write("Ex7000::SelectPosition: position " + std::to_string(position) + " is not one of the " +
                         std::to_string(row->relays.size()) + " positions of path " + std::to_string(path) +
                         "; nothing sent");
        return;
    }
    if (row->relays.size() >= 3)
        ResetPath(path);
    // The whole path is opened before one relay closes, so the old position is released before the
    // new one connects. With relays 7 to 12 of module 1, position 2 opens (@K1_7:K1_12) and then
    // closes (@K1_9).
    OpenChannels(row->relays);
    CloseChannels({row->relays[static_cast<std::size_t>(position)]});
}

std::int32_t Ex7000::Position(std::int32_t path)
{
    const SwitchPath* row = PathAt(path, "Position");
    if (row == nullptr)
        return 0;
    const std::vector<std::int32_t> states = ClosedStates(row->relays);
    // An answer longer than the path names relays it does not have.
    const std::size_t count = std::min(states.size(), row->relays.size());
    const auto end = states.begin() + static_cast<std::ptrdiff_t>(count);
    // max_element gives the first of equal values: states 0,1,1 give position 1. All zeros give 0,
    // which a caller cannot tell from position 0 being closed. An empty answer makes the range
    // empty and the result its end.
    const auto largest = std::max_element(states.begin(), end);
    return largest == end ? 0 : static_cast<std::int32_t>(largest - states.begin());
}

void Ex7000::ResetPath(std::int32_t path)
{
    const SwitchPath* row = PathAt(path, "ResetPath");
    if (row == nullptr)
        return;
    // Written directly because WriteChannels uses the K prefix, while a reset line needs R, as in
    // (@R1_2). The wait between close and open separates the two edges of the pulse.
    const std::string line = ChannelList({{row->module, row->resetLine}}, false);
    Write("ROUTe:CLOSe" + line);
    WaitForModule();
    Write("ROUTe:OPEN" + line);
    WaitForModule();
}

void Ex7000::OpenAllPaths()
{
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        // The pulse does not depend on the number of relays here, unlike in SelectPosition. Paths
        // that share a reset line pulse it once each.
        ResetPath(static_cast<std::int32_t>(i));
        OpenChannels(paths_[i].relays);
    }
}

void Ex7000::WriteChannels(const std::string& command, const Channels& channels)
{
    Write(command + ChannelList(channels, true));
    WaitForModule();
}

std::vector<std::int32_t> Ex7000::QueryStates(const std::string& command, const Channels& channels)
{
    return ParseStates(QueryValue(command + ChannelList(channels, true)));
}

void Ex7000::CloseChannels(const Channels& channels)
{
    WriteChannels("ROUTe:CLOSe", channels);
}

std::vector<std::int32_t> Ex7000::ClosedStates(const Channels& channels)
{
    return QueryStates("ROUTe:CLOSe?", channels);
}

void Ex7000::OpenChannels(const Channels& channels)
{
    WriteChannels("ROUTe:OPEN", channels);
}

void Ex7000::OpenAll()
{
    Write("ROUTe:OPEN:ALL;");
    WaitForModule();
}

void Ex7000::SetChannelVerify(const Channels& channels, bool on)
{
    // The trailing comma separates the switch value from the list that WriteChannels appends, as
    // in "1,(@K1_1)".
    WriteChannels(std::string("ROUTe:CHANnel:VERify ") + (on ? "1" : "0") + ",", channels);
}

std::vector<std::int32_t> Ex7000::ChannelVerify(const Channels& channels)
{
    return QueryStates("ROUTe:CHANnel:VERify?", channels);
}

void Ex7000::SetVerifyPolarity(const Channels& channels, bool on)
{
    WriteChannels(std::string("ROUTe:CHANnel:VERify:POLarity ") + (on ? "1" : "0") + ",", channels);
}

std::vector<std::int32_t> Ex7000::VerifyPolarity(const Channels& channels)
{
    return QueryStates("ROUTe:CHANnel:VERify:POLarity?", channels);
}

void Ex7000::WaitForModule()
{
    Write("ROUTe:MODule:WAIT");
}

bool Ex7000::IsBusy()
{
    return StringToInt(QueryValue("ROUT:MOD:BUSY?"), 0) != 0;
}

// Works in one pass: a relay that directly follows the current run extends it, and one that does
// not ends the run and starts the next. The caller's order is kept and nothing is sorted or
// merged, so relays 3, 2 stay two entries and a repeated relay is written twice. An empty list
// gives "(@)".
std::string Ex7000::ChannelList(const Channels& channels, bool relayPrefix)
{
    const std::string prefix = relayPrefix ? "K" : "R";
    std::vector<std::string> pieces;
    // Only the prefix of the last relay is added here; the final loop adds the first, so the piece
    // is still "1_7:K1_12" at this point.
    auto range = [&](const SwitchChannel& first, const SwitchChannel& last) {
        return ChannelText(first) + ":" + prefix + ChannelText(last);
    };
    // The current run: first alone, or first to last.
    SwitchChannel first;
    // Meaningful only while single is false.
    SwitchChannel last;
    bool inRun = false;
    bool single = true;
    for (const SwitchChannel& c : channels) {
        if (!inRun) {
            first = c;
            inRun = true;
            single = true;
        } else if (single) {
            if (Adjacent(first, c)) {
                last = c;
                single = false;
            } else {
                pieces.push_back(ChannelText(first));
                first = c;
            }
        } else if (Adjacent(last, c)) {
            last = c;
        } else {
            // A run of two inside the list becomes a range too: relays 1, 2, 4 give
            // K1_1:K1_2,K1_4, while 4, 1, 2 give K1_4,K1_1,K1_2.
            pieces.push_back(range(first, last));
            first = c;
            single = true;
        }
    }
    // The loop writes a run only when the next one starts, so the last run is still pending here.
    // Its ends differ by exactly 1 only when it has two relays, so Adjacent tells its length
    // without a counter.
    if (inRun) {
        // A run of two that ends the list is written as its two relays.
        if (!single && !Adjacent(first, last)) {
            pieces.push_back(range(first, last));
        } else {
            pieces.push_back(ChannelText(first));
            if (!single)
                pieces.push_back(ChannelText(last));
        }
    }
    std::string list = "(@";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        list += (i == 0 ? "" : ",") + prefix + pieces[i];
    return list + ")";
}

// An entry's index matches its channel only in an answer without empty pieces: "1,,0" gives two
// states, not three.
std::vector<std::int32_t> Ex7000::ParseStates(const std::string& answer)
{
    std::vector<std::int32_t> states;
    for (const std::string& piece : SplitTokens(answer, ","))
        states.push_back(StringToInt(piece, 0));
    return states;
}

} // namespace Tolvex
