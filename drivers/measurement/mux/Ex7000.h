// Tolvex::Ex7000: switch units driven by relay commands ("ROUTe:CLOSe",
// "ROUTe:OPEN", "ROUTe:MODule:WAIT") over channel lists of relay names
// ("(@K1_7:K1_12)"). It knows no switch paths of its own: a model's driver
// gives it its path table (Ex7204).
//
// A path is a group of relays, one per position, with a reset line; a path
// of three or more positions has its reset line pulsed before a new position
// is selected. A path or position outside the table is refused: nothing is
// sent, Position gives 0, and the trace says why.
#pragma once

#include "drivers/measurement/mux/VisaMuxBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

// One relay: written "K" (or "R" for a reset line) + module + "_" + relay.
struct SwitchChannel {
    std::int32_t module = 0;
    std::int32_t relay = 0;
};

// One row of a path table.
struct SwitchPath {
    std::vector<SwitchChannel> relays; // the relay of each position, position 0 first
    std::int32_t module = 0;           // module of the reset line
    std::int32_t firstRelay = 0;       // relay of position 0
    std::int32_t resetLine = 0;        // written "R" + module + "_" + reset line
};

class Ex7000 : public VisaMuxBase {
public:
    using Channels = std::vector<SwitchChannel>;

    Ex7000() = default;
    ~Ex7000() override;

    // Pulses the reset line of a path of three or more relays, opens all
    // its relays, then closes the one of the position.
    void SelectPosition(std::int32_t path, std::int32_t position) override;
    // The index of the first relay of the path that reads closed the most;
    // 0 when the answer holds no number.
    std::int32_t Position(std::int32_t path) override;
    void ResetPath(std::int32_t path) override;
    // Every path in table order: its reset pulse, then its relays opened.
    void OpenAllPaths() override;

    void CloseChannels(const Channels& channels);
    std::vector<std::int32_t> ClosedStates(const Channels& channels);
    void OpenChannels(const Channels& channels);
    void OpenAll();
    void SetChannelVerify(const Channels& channels, bool on);
    std::vector<std::int32_t> ChannelVerify(const Channels& channels);
    void SetVerifyPolarity(const Channels& channels, bool on);
    std::vector<std::int32_t> VerifyPolarity(const Channels& channels);

    // Follows every command that switches or configures relays.
    void WaitForModule();
    // Busy when the answer is an integer other than 0 ("2" as well as "1");
    // an answer that is not whole reads as none, that is idle.
    bool IsBusy();

    // "(@K1_1:K1_3,K1_5)": runs of consecutive relays of one module become
    // ranges, except a run of two that ends the list. Prefix "K" for relays,
    // "R" (relayPrefix false) for reset lines.
    static std::string ChannelList(const Channels& channels, bool relayPrefix);
    // The comma-separated answer of a state query, empty pieces dropped;
    // what is not a number reads as 0.
    static std::vector<std::int32_t> ParseStates(const std::string& answer);

protected:
    // Filled by the model's constructor, fixed afterwards.
    std::vector<SwitchPath> paths_;

private:
    // The path's row, or null (and a trace line naming the operation) when
    // the index is outside the table.
    const SwitchPath* PathAt(std::int32_t path, const char* operation);
    void WriteChannels(const std::string& command, const Channels& channels);
    std::vector<std::int32_t> QueryStates(const std::string& command, const Channels& channels);
};

} // namespace Tolvex
