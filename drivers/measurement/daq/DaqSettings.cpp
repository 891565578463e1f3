/*
 * Turns the configuration records into SCPI command texts, appended to the caller's list in the
 * order they are to be sent. Small integer codes are looked up in constant tables, and the channel
 * list is put at the end of the commands that apply to one channel. A channel configuration
 * appends the commands of its selected function first, then scaling, limits and delay. Nothing is
 * sent from here, and no record is changed.
 */
#include "drivers/measurement/daq/DaqSettings.h"

#include "drivers/measurement/daq/DaqText.h"
#include "foundation/text/StringUtils.h"

#include <array>
#include <cstddef>

namespace Tolvex {

namespace {

// The size N is deduced from the table, so the bound follows when a table grows. The sign is
// tested before the cast, since a negative code would otherwise turn into a huge index.
template <std::size_t N>
std::string TextOf(const std::array<const char*, N>& table, int code)
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[static_cast<std::size_t>(code)] : "";
}

// In this and the following tables the position is the code that the records store, so reordering
// or inserting entries changes what existing settings send. Resolution 2, the default, gives
// "DEF".
const std::array<const char*, 6> kResolution = {"MIN", "MAX", "DEF", "4.5", "5.5", "6.5"};
const std::array<const char*, 8> kIntegration = {"0.02", "0.2", "1", "2", "10", "20", "100", "200"};
const std::array<const char*, 9> kVoltageRange = {"AUTO", "MIN", "MAX", "DEF", ".1", "1", "10", "100", "300"};
const std::array<const char*, 7> kCurrentRange = {"AUTO", "MIN", "MAX", "DEF", ".01", ".1", "1"};
// Codes 6 and 7 are both ten kilohms.
const std::array<const char*, 11> kResistanceRange = {"AUTO", "MIN",  "MAX", "DEF",  "100", "1000",
                                                      "10000", "10E3", "1E6", "10E6", "100E6"};
const std::array<const char*, 3> kAcBandwidth = {"3", "20", "200"};
const std::array<const char*, 5> kTemperatureProbe = {"DEF", "TCouple", "RTD", "FRTD", "THERmistor"};
// One table serves the different probes: codes 0 to 7 are thermocouple letters and the numeric
// entries start at 8. The caller has to choose a code that suits the probe.
const std::array<const char*, 13> kTemperatureSensor = {"B", "E", "J",  "K",  "N",    "R",    "S",
                                                        "T", "85", "91", "2252", "5000", "10000"};
const std::array<const char*, 3> kTemperatureUnit = {"C", "F", "K"};
const std::array<const char*, 3> kReferenceJunction = {"INTernal", "EXTernal", "FIXed"};
const std::array<const char*, 4> kFrequencyRangeMode = {"AUTO", "MIN", "MAX", "DEF"};
const std::array<const char*, 2> kTotalizeMode = {"READ", "RRESEt"};
// "TIMer" must stay at index 7, because SourceTimer holds that number and decides whether the
// interval is sent.
const std::array<const char*, 8> kTriggerSource = {"BUS", "IMM", "EXT", "ALARM1", "ALARM2", "ALARM3", "ALARM4", "TIMer"};

// Brings its own leading comma, so it can only follow a parameter: channel 101 gives ",(@101)".
std::string Suffix(int channel)
{
    return "," + ChannelListText(channel);
}

} // namespace

std::string ResolutionText(int code) { return TextOf(kResolution, code); }
std::string IntegrationText(int code) { return TextOf(kIntegration, code); }
std::string VoltageRangeText(int code) { return TextOf(kVoltageRange, code); }
std::string CurrentRangeText(int code) { return TextOf(kCurrentRange, code); }
std::string ResistanceRangeText(int code) { return TextOf(kResistanceRange, code); }
std::string AcBandwidthText(int code) { return TextOf(kAcBandwidth, code); }
std::string TemperatureProbeText(int code) { return TextOf(kTemperatureProbe, code); }
std::string TemperatureSensorText(int code) { return TextOf(kTemperatureSensor, code); }
std::string TemperatureUnitText(int code) { return TextOf(kTemperatureUnit, code); }
std::string ReferenceJunctionText(int code) { return TextOf(kReferenceJunction, code); }
std::string TotalizeModeText(int code) { return TextOf(kTotalizeMode, code); }
std::string TriggerSourceText(int code) { return TextOf(kTriggerSource, code); }

void DaqVoltageSettings::AppendCommands(int channel, StringList& commands) const
{
    // Default settings on channel 101 give ":VOLTage:DC AUTO,DEF,(@101)".
    const std::string suffix = Suffix(channel);
    // The unit takes the voltage function without "CONFigure" in front.
    commands.Add(std::string(":VOLTage:") + (dc ? "DC " : "AC ") + VoltageRangeText(range) + "," +
                 ResolutionText(resolution) + suffix);
    // Input impedance and integration time go out for DC only, and the bandwidth for AC only; the
    // fields of the other kind stay in the record unsent.
    if (dc) {
        commands.Add(std::string("INP:IMP:AUTO ") + OnOff(autoImpedance) + suffix);
        commands.Add("SENSe:VOLTage:DC:NPLC " + IntegrationText(integration) + suffix);
    } else {
        commands.Add("SENS:VOLT:AC:BAND " + AcBandwidthText(acBandwidth) + suffix);
    }
}

void DaqCurrentSettings::AppendCommands(int channel, StringList& commands) const
{
    commands.Add(std::string("CONFigure:CURRent:") + (dc ? "DC " : "AC ") + CurrentRangeText(range) + "," +
                 ResolutionText(resolution) + Suffix(channel));
}

void DaqResistanceSettings::AppendCommands(int channel, StringList& commands) const
{
    commands.Add(std::string(twoWire ? "CONFigure:RESistance " : "CONFigure:FRESistance ") +
                 ResistanceRangeText(range) + "," + ResolutionText(resolution) + Suffix(channel));
    // Offset compensation is set for the unit as a whole, not per channel.
    commands.Add(std::string("RES:OCOM ") + OnOff(offsetCompensation));
}

void DaqTemperatureSettings::AppendCommands(int channel, StringList& commands) const
{
    const std::string suffix = Suffix(channel);
    // With the defaults on channel 101 this is "CONFigure:TEMPerature TCouple,K,1,(@101)".
    commands.Add("CONFigure:TEMPerature " + TemperatureProbeText(probe) + "," + TemperatureSensorText(sensor) + "," +
                 CommandNumber(rangeValue) + suffix);
    // Code 1 is "TCouple", the one probe here that is measured against a reference junction; for
    // other probes the stored junction is not sent.
    if (probe == 1)
        commands.Add("SENSe:TEMPerature:TRANSducer:TCouple:RJUNction:TYPE " +
                     ReferenceJunctionText(referenceJunction) + suffix);
    commands.Add("UNIT:TEMPerature " + TemperatureUnitText(unit) + suffix);
}

void DaqFrequencySettings::AppendCommands(int channel, StringList& commands) const
{
    // Mode 4 lies just past the table and stands for the number itself. The constructor picks it
    // for a non-zero range, but range and rangeMode are separate fields: setting range later has
    // no effect while the mode is still 0.
    const std::string rangeText = rangeMode == 4 ? CommandNumber(range) : TextOf(kFrequencyRangeMode, rangeMode);
    commands.Add(std::string("CONFigure:") + (kind == 0 ? "FREQuency " : "PERiod ") + rangeText + Suffix(channel));
}

void DaqTotalizeSettings::AppendCommands(int channel, StringList& commands) const
{
    commands.Add("CONFigure:TOTalize " + TotalizeModeText(mode) + Suffix(channel));
}

void DaqChannelConfiguration::AppendCommands(int channel, StringList& commands) const
{
    // Just the selected function's record is used. An unknown function code adds no function
    // command, yet the scaling, limit and delay commands below are still appended.
    switch (function) {
    case DaqVoltage: voltage.AppendCommands(channel, commands); break;
    case DaqCurrent: current.AppendCommands(channel, commands); break;
    case DaqResistance: resistance.AppendCommands(channel, commands); break;
    case DaqTemperature: temperature.AppendCommands(channel, commands); break;
    case DaqFrequency: frequency.AppendCommands(channel, commands); break;
    case DaqTotalize: totalize.AppendCommands(channel, commands); break;
    default: break;
    }

    const std::string suffix = Suffix(channel);
    // An empty text sends nothing, so it does not clear a scale unit set in the instrument
    // earlier.
    if (!scaleUnit.empty())
        commands.Add("CALCulate:SCALe:UNIt " + QuoteString(scaleUnit, '"') + suffix);
    // Gain 1 with offset 0 leaves a reading unchanged, so scaling is needed only when either
    // differs. Both numbers go out before the state is switched on, so that scaling starts with
    // the new values.
    if (offset != 0.0f || gain != 1.0f) {
        commands.Add("CALCulate:SCALe:GAIN " + CommandNumber(gain) + suffix);
        commands.Add("CALCulate:SCALe:OFFset " + CommandNumber(offset) + suffix);
        commands.Add("CALCulate:SCALe:STATe ON" + suffix);
    } else {
        // Sent explicitly, because scaling left on by an earlier configuration would otherwise go
        // on altering the readings.
        commands.Add("CALCulate:SCALe:STATe OFF" + suffix);
    }
    // The two flags differ: lowerLimitApplied decides whether anything is sent, lowerLimitState
    // whether the limit is on. To switch off a limit the unit already holds, applied must be true
    // and the state false.
    if (lowerLimitApplied) {
        commands.Add("CALCulate:LIMit:LOWer " + CommandNumber(lowerLimit) + suffix);
        commands.Add(std::string("CALCulate:LIMit:LOWer:STATe ") + OnOff(lowerLimitState) + suffix);
    }
    // Independent of the lower limit, so either one can be sent alone.
    if (upperLimitApplied) {
        commands.Add("CALCulate:LIMit:UPPer " + CommandNumber(upperLimit) + suffix);
        commands.Add(std::string("CALCulate:LIMit:UPPer:STATe ") + OnOff(upperLimitState) + suffix);
    }
    // The unit accepts this header spelled so.
    commands.Add("ROUte:CHANnel:DELay " + CommandNumber(delay) + suffix);
}

void DaqTriggerSettings::AppendCommands(StringList& commands) const
{
    // These commands carry no channel list, as the trigger belongs to the whole scan series.
    commands.Add("TRIGger:SOURce " + TriggerSourceText(source));
    // The interval is in whole seconds and is left out for every other source, even when timer is
    // set.
    if (source == SourceTimer)
        commands.Add("TRIGger:TIMer " + std::to_string(timer));
    // A count of 0 gives "TRIGger:COUNt INF", an endless series; 5 gives "TRIGger:COUNt 5".
    commands.Add(count == 0 ? std::string("TRIGger:COUNt INF") : "TRIGger:COUNt " + std::to_string(count));
}

} // namespace Tolvex
