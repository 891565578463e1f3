// The configuration records of the three-slot data-acquisition mainframe:
// one record per configured channel (its six function settings, scaling,
// limits and delay, and the readings collected for it), the trigger settings
// of a scan series, and one reading. Each record appends the SCPI commands
// that send it to a StringList; Hp34970::Configure writes them.
//
// Codes are small ints whose texts come from the tables in DaqSettings.cpp.
// A code outside its table gives no text: the command is still sent, with
// nothing between its separators, as the unit's own front panel would reject
// it rather than this code guessing a replacement.
#pragma once

#include "foundation/text/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

// Texts of the codes, "" for a code outside the table.
std::string ResolutionText(int code);
std::string IntegrationText(int code);
std::string VoltageRangeText(int code);
std::string CurrentRangeText(int code);
std::string ResistanceRangeText(int code);
std::string AcBandwidthText(int code);
std::string TemperatureProbeText(int code);
std::string TemperatureSensorText(int code);
std::string TemperatureUnitText(int code);
std::string ReferenceJunctionText(int code);
std::string TotalizeModeText(int code);
std::string TriggerSourceText(int code);

enum DaqFunction : int {
    DaqVoltage = 0,
    DaqCurrent = 1,
    DaqResistance = 2,
    DaqTemperature = 3,
    DaqFrequency = 4, // frequency or period
    DaqTotalize = 5,
};

// Only the voltage, current and resistance settings send their resolution,
// and only DC voltage its integration; every other record carries both
// codes unsent.
struct DaqSettingsBase {
    int resolution = 2; // "DEF"
    int integration = 5; // 20 power-line cycles
};

struct DaqVoltageSettings : DaqSettingsBase {
    explicit DaqVoltageSettings(bool isDc = true) : dc(isDc) {}
    void AppendCommands(int channel, StringList& commands) const;

    bool dc; // false: AC
    int range = 0;
    bool autoImpedance = false;
    int acBandwidth = 1;
};

struct DaqCurrentSettings : DaqSettingsBase {
    explicit DaqCurrentSettings(bool isDc = true) : dc(isDc) {}
    void AppendCommands(int channel, StringList& commands) const;

    bool dc;
    int range = 0;
};

struct DaqResistanceSettings : DaqSettingsBase {
    void AppendCommands(int channel, StringList& commands) const;

    int range = 0;
    bool offsetCompensation = false;
    bool twoWire = false; // false: four-wire
};

struct DaqTemperatureSettings : DaqSettingsBase {
    void AppendCommands(int channel, StringList& commands) const;

    int probe = 1; // thermocouple
    int unit = 0;
    int sensor = 3; // type K
    int referenceJunction = 0;
    float rangeValue = 1.0f;
};

struct DaqFrequencySettings : DaqSettingsBase {
    // A range value other than 0 is sent as it is (range mode 4); 0 lets the
    // unit choose (AUTO).
    explicit DaqFrequencySettings(float rangeValue = 0.0f) : rangeMode(rangeValue != 0.0f ? 4 : 0), range(rangeValue) {}
    void AppendCommands(int channel, StringList& commands) const;

    int kind = 0; // 0 frequency, anything else period
    int rangeMode; // 0 AUTO, 1 MIN, 2 MAX, 3 DEF, 4 the range value
    float range;
};

struct DaqTotalizeSettings : DaqSettingsBase {
    void AppendCommands(int channel, StringList& commands) const;

    int mode = 0;
};

struct DaqReading {
    double value = 0.0;
    std::string unit; // empty when the reading carries none
    double time = 0.0; // relative time in seconds, when the unit gives it
    int channel = 0; // as the unit gave it; 0 when it gave none
    // Seconds since 1970 UTC: the unit's absolute time of the reading, or
    // the PC's clock when the reading was parsed.
    std::int64_t timeStamp = 0;
};

// One configured channel. It keeps the settings of all six functions;
// `function` selects the one that is sent.
struct DaqChannelConfiguration : DaqSettingsBase {
    explicit DaqChannelConfiguration(int channelFunction = DaqVoltage) : function(channelFunction) {}

    // The function commands, then scaling, limits and delay.
    void AppendCommands(int channel, StringList& commands) const;

    int function;
    DaqVoltageSettings voltage{true};
    DaqCurrentSettings current{true};
    DaqResistanceSettings resistance;
    DaqTemperatureSettings temperature;
    DaqFrequencySettings frequency{0.0f};
    DaqTotalizeSettings totalize;
    float delay = 0.1f; // seconds
    float gain = 1.0f;
    float offset = 0.0f;
    std::string scaleUnit;
    float lowerLimit = 0.0f;
    bool lowerLimitState = false;
    bool lowerLimitApplied = false; // false: no lower-limit command is sent
    float upperLimit = 0.0f;
    bool upperLimitState = false;
    bool upperLimitApplied = false;
    std::vector<DaqReading> readings;
};

struct DaqTriggerSettings {
    enum : int { SourceTimer = 7 };

    void AppendCommands(StringList& commands) const;

    int source = 1; // "IMM"
    int count = 1; // scans in the series; 0 is endless ("INF")
    int timer = 0; // seconds between scans with the timer source
};

} // namespace Tolvex
