// The configuration records of the data-acquisition mainframe: their
// defaults and the exact commands each appends.
#include "drivers/measurement/daq/DaqSettings.h"
#include "foundation/text/StringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;
using Lines = std::vector<std::string>;

// Checks the exact text that channel and trigger settings turn into, and the defaults behind it.
// LinesOf copies a StringList into a vector, so that one comparison covers the content, number and
// order of the commands. The channel tests hand tables of rows to RunChannelRows, which edits a
// new configuration and compares what it appends. Since a row sets just what differs from the
// defaults, a changed default shows up in many rows at once.
Lines LinesOf(const StringList& list)
{
    return Lines(list.begin(), list.end());
}

TEST(DaqSettings, NewChannelDefaults)
{
    // Counts through the function codes, so they must be consecutive, with DaqVoltage the lowest
    // and DaqTotalize the highest.
    for (int function = DaqVoltage; function <= DaqTotalize; ++function) {
        SCOPED_TRACE(function);
        const DaqChannelConfiguration channel(function);
        EXPECT_EQ(function, channel.function);
        // The source of the \"ROUte:CHANnel:DELay 0.1\" line that ends most of the expected
        // command lists below.
        EXPECT_EQ(0.1f, channel.delay);
        // Gain 1 with offset 0 changes no reading, and it is the pair for which the commands
        // switch scaling off.
        EXPECT_EQ(1.0f, channel.gain);
        EXPECT_EQ(0.0f, channel.offset);
        EXPECT_EQ("", channel.scaleUnit);
        EXPECT_FALSE(channel.lowerLimitApplied);
        EXPECT_FALSE(channel.upperLimitApplied);
        // The settings of voltage, current and frequency are there whatever the function is, so
        // their defaults are checked on every pass.
        EXPECT_TRUE(channel.voltage.dc);
        // The settings hold codes. Checking the text ties the default code and its table together,
        // as a command needs both to be right.
        EXPECT_EQ("AUTO", VoltageRangeText(channel.voltage.range));
        EXPECT_EQ("DEF", ResolutionText(channel.voltage.resolution));
        EXPECT_EQ("20", IntegrationText(channel.voltage.integration));
        EXPECT_EQ("20", AcBandwidthText(channel.voltage.acBandwidth));
        EXPECT_TRUE(channel.current.dc);
        // Mode 0 is sent as AUTO, as the frequency rows further down show.
        EXPECT_EQ(0, channel.frequency.rangeMode);
        EXPECT_TRUE(channel.readings.empty());
    }
    // Giving a range selects mode 4, in which the number itself is sent in place of a word such as
    // AUTO or MAX.
    const DaqFrequencySettings ten(10.0f);
    EXPECT_EQ(4, ten.rangeMode);
    EXPECT_EQ(10.0f, ten.range);

    const DaqTriggerSettings trigger;
    // Source 1 is sent as IMM, so a new trigger gives \"TRIGger:SOURce IMM\" and \"TRIGger:COUNt
    // 1\".
    EXPECT_EQ(1, trigger.source);
    EXPECT_EQ(1, trigger.count);
    EXPECT_EQ(0, trigger.timer);
}

// A code outside its table, negative ones included, gives an empty text. Resolution and
// integration are tried on both sides of their upper end: 5 and 6, 7 and 8. Resistance code 7
// repeats 10E3, and the codes after it count on that place: 8 is 1E6 and 10 is 100E6.
TEST(DaqSettings, CodeTablesAndCodesOutsideThem)
{
    struct Row {
        const char* name;
        std::function<std::string(int)> text;
        int code;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"resolution 5", ResolutionText, 5, "6.5"},
        {"resolution 6 has none", ResolutionText, 6, ""},
        {"integration 0", IntegrationText, 0, "0.02"},
        {"integration 7", IntegrationText, 7, "200"},
        {"integration 8", IntegrationText, 8, ""},
        {"voltage range 8", VoltageRangeText, 8, "300"},
        {"current range 4", CurrentRangeText, 4, ".01"},
        {"resistance range 7 (ten kilohms again)", ResistanceRangeText, 7, "10E3"},
        {"resistance range 10", ResistanceRangeText, 10, "100E6"},
        {"probe 4", TemperatureProbeText, 4, "THERmistor"},
        {"sensor 12", TemperatureSensorText, 12, "10000"},
        {"unit 2", TemperatureUnitText, 2, "K"},
        {"junction 2", ReferenceJunctionText, 2, "FIXed"},
        {"totalize 1", TotalizeModeText, 1, "RRESEt"},
        {"trigger 6", TriggerSourceText, 6, "ALARM4"},
        {"trigger 7", TriggerSourceText, 7, "TIMer"},
        {"negative code", TriggerSourceText, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text is a std::string, so this compares characters and not pointers. Upper and lower
        // case count, as in \"THERmistor\".
        EXPECT_EQ(row.expected, row.text(row.code));
    }
}

struct ChannelRow {
    const char* name;
    int channel;
    // Changes the new configuration before its commands are built; nullptr leaves the defaults.
    std::function<void(DaqChannelConfiguration&)> edit;
    Lines commands;
    // Stands last with a default, so that voltage rows can leave it out.
    int function = DaqVoltage;
};

void RunChannelRows(const std::vector<ChannelRow>& rows)
{
    for (const ChannelRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new configuration for each row, so that no edit carries over to the next.
        DaqChannelConfiguration channel(row.function);
        // Calling an empty std::function throws, so rows with nullptr must skip the edit.
        if (row.edit)
            row.edit(channel);
        StringList commands;
        channel.AppendCommands(row.channel, commands);
        // Compares whole lists: a command that is missing, extra or out of order fails the row.
        EXPECT_EQ(row.commands, LinesOf(commands));
    }
}

// The function's own commands come first, then scaling, then the delay. Function code 6 has no
// commands of its own, yet scaling and delay are still sent for it.
TEST(DaqSettings, FunctionCommands)
{
    // These two texts name channel 101, so rows for other channels write theirs out.
    const char* scaleOff = "CALCulate:SCALe:STATe OFF,(@101)";
    const char* delay = "ROUte:CHANnel:DELay 0.1,(@101)";
    RunChannelRows({
        {"new voltage channel", 101, nullptr,
         {":VOLTage:DC AUTO,DEF,(@101)", "INP:IMP:AUTO OFF,(@101)", "SENSe:VOLTage:DC:NPLC 20,(@101)", scaleOff,
          delay}},
        {"AC voltage", 101,
         [](DaqChannelConfiguration& c) {
             // With AC the bandwidth command takes the place of the impedance and integration
             // commands. Range 7 is 100, resolution 4 is 5.5 and bandwidth 2 is 200.
             c.voltage.dc = false;
             c.voltage.range = 7;
             c.voltage.resolution = 4;
             c.voltage.acBandwidth = 2;
         },
         {":VOLTage:AC 100,5.5,(@101)", "SENS:VOLT:AC:BAND 200,(@101)", scaleOff, delay}},
        {"DC voltage, auto impedance, integration 0.02", 101,
         [](DaqChannelConfiguration& c) {
             c.voltage.autoImpedance = true;
             c.voltage.integration = 0;
         },
         {":VOLTage:DC AUTO,DEF,(@101)", "INP:IMP:AUTO ON,(@101)", "SENSe:VOLTage:DC:NPLC 0.02,(@101)", scaleOff,
          delay}},
        {"codes outside the tables leave their place empty", 101,
         [](DaqChannelConfiguration& c) {
             // Each code lies just past the end of its table. The commands are still sent and the
             // commas stay, giving \":VOLTage:DC ,,(@101)\".
             c.voltage.range = 9;
             c.voltage.resolution = 6;
             c.voltage.integration = 8;
         },
         {":VOLTage:DC ,,(@101)", "INP:IMP:AUTO OFF,(@101)", "SENSe:VOLTage:DC:NPLC ,(@101)", scaleOff, delay}},
        {"DC current", 101, nullptr, {"CONFigure:CURRent:DC AUTO,DEF,(@101)", scaleOff, delay}, DaqCurrent},
        {"AC current", 101,
         [](DaqChannelConfiguration& c) {
             // Range 6 is 1 and resolution 0 is MIN. Unlike AC voltage, AC current sends no
             // bandwidth command.
             c.current.dc = false;
             c.current.range = 6;
             c.current.resolution = 0;
         },
         {"CONFigure:CURRent:AC 1,MIN,(@101)", scaleOff, delay}, DaqCurrent},
        {"four-wire resistance", 103, nullptr,
         {"CONFigure:FRESistance AUTO,DEF,(@103)", "RES:OCOM OFF", "CALCulate:SCALe:STATe OFF,(@103)",
          "ROUte:CHANnel:DELay 0.1,(@103)"},
         DaqResistance},
        {"two-wire resistance with offset compensation", 103,
         [](DaqChannelConfiguration& c) {
             // Two-wire turns FRESistance into RESistance. The RES:OCOM command is sent in both
             // states, and it carries no channel list.
             c.resistance.twoWire = true;
             c.resistance.offsetCompensation = true;
             c.resistance.range = 8;
         },
         {"CONFigure:RESistance 1E6,DEF,(@103)", "RES:OCOM ON", "CALCulate:SCALe:STATe OFF,(@103)",
          "ROUte:CHANnel:DELay 0.1,(@103)"},
         DaqResistance},
        {"thermocouple", 102, nullptr,
         {"CONFigure:TEMPerature TCouple,K,1,(@102)",
          "SENSe:TEMPerature:TRANSducer:TCouple:RJUNction:TYPE INTernal,(@102)", "UNIT:TEMPerature C,(@102)",
          "CALCulate:SCALe:STATe OFF,(@102)", "ROUte:CHANnel:DELay 0.1,(@102)"},
         DaqTemperature},
        {"thermistor has no reference junction", 102,
         [](DaqChannelConfiguration& c) {
             // Sensor 11 is 5000 and unit 1 is F. The range value 0.5 takes the place where the
             // thermocouple row has 1.
             c.temperature.probe = 4;
             c.temperature.sensor = 11;
             c.temperature.unit = 1;
             c.temperature.rangeValue = 0.5f;
         },
         {"CONFigure:TEMPerature THERmistor,5000,0.5,(@102)", "UNIT:TEMPerature F,(@102)",
          "CALCulate:SCALe:STATe OFF,(@102)", "ROUte:CHANnel:DELay 0.1,(@102)"},
         DaqTemperature},
        {"frequency, auto range", 104, nullptr,
         {"CONFigure:FREQuency AUTO,(@104)", "CALCulate:SCALe:STATe OFF,(@104)", "ROUte:CHANnel:DELay 0.1,(@104)"},
         DaqFrequency},
        {"period with a range value", 104,
         [](DaqChannelConfiguration& c) {
             // The whole record is replaced here, so kind must be set afterwards; the other way
             // round, the assignment would overwrite it.
             c.frequency = DaqFrequencySettings(2.5f);
             c.frequency.kind = 1;
         },
         {"CONFigure:PERiod 2.5,(@104)", "CALCulate:SCALe:STATe OFF,(@104)", "ROUte:CHANnel:DELay 0.1,(@104)"},
         DaqFrequency},
        {"frequency, range MAX", 104, [](DaqChannelConfiguration& c) { c.frequency.rangeMode = 2; },
         {"CONFigure:FREQuency MAX,(@104)", "CALCulate:SCALe:STATe OFF,(@104)", "ROUte:CHANnel:DELay 0.1,(@104)"},
         DaqFrequency},
        {"totalize, read and reset", 105, [](DaqChannelConfiguration& c) { c.totalize.mode = 1; },
         {"CONFigure:TOTalize RRESEt,(@105)", "CALCulate:SCALe:STATe OFF,(@105)", "ROUte:CHANnel:DELay 0.1,(@105)"},
         DaqTotalize},
        {"no function outside 0 to 5", 106, nullptr,
         {"CALCulate:SCALe:STATe OFF,(@106)", "ROUte:CHANnel:DELay 0.1,(@106)"}, 6},
    });
}

TEST(DaqSettings, ScalingLimitsAndDelay)
{
    // What a default DC voltage channel 101 sends before scaling. The rows below leave these
    // settings alone, so each spells out just the lines that follow.
    const Lines function = {":VOLTage:DC AUTO,DEF,(@101)", "INP:IMP:AUTO OFF,(@101)",
                            "SENSe:VOLTage:DC:NPLC 20,(@101)"};
    auto with = [&function](Lines tail) {
        // Works on a copy, so the shared start stays the same for the next row.
        Lines lines = function;
        lines.insert(lines.end(), tail.begin(), tail.end());
        return lines;
    };
    // A gain other than 1 or an offset other than 0 is enough to switch scaling on, and then both
    // values are sent: an offset of -0.25 alone still sends gain 1. A scaling unit is sent ahead
    // of the state but does not switch scaling on.
    RunChannelRows({
        {"gain 2, offset 0", 101, [](DaqChannelConfiguration& c) { c.gain = 2.0f; },
         with({"CALCulate:SCALe:GAIN 2,(@101)", "CALCulate:SCALe:OFFset 0,(@101)", "CALCulate:SCALe:STATe ON,(@101)",
               "ROUte:CHANnel:DELay 0.1,(@101)"})},
        {"offset alone", 101, [](DaqChannelConfiguration& c) { c.offset = -0.25f; },
         with({"CALCulate:SCALe:GAIN 1,(@101)", "CALCulate:SCALe:OFFset -0.25,(@101)",
               "CALCulate:SCALe:STATe ON,(@101)", "ROUte:CHANnel:DELay 0.1,(@101)"})},
        {"scaling unit, quotes doubled", 101, [](DaqChannelConfiguration& c) { c.scaleUnit = "in\"H2O"; },
         with({"CALCulate:SCALe:UNIt \"in\"\"H2O\",(@101)", "CALCulate:SCALe:STATe OFF,(@101)",
               "ROUte:CHANnel:DELay 0.1,(@101)"})},
        {"both limits applied", 101,
         [](DaqChannelConfiguration& c) {
             c.lowerLimit = -1.5f;
             // The applied flag decides whether a limit is sent at all, and the state flag whether
             // it is sent as ON or OFF. The lower limit's state is left at its default here, so
             // its value goes out followed by OFF.
             c.lowerLimitApplied = true;
             c.upperLimit = 2.5f;
             c.upperLimitState = true;
             c.upperLimitApplied = true;
         },
         with({"CALCulate:SCALe:STATe OFF,(@101)", "CALCulate:LIMit:LOWer -1.5,(@101)",
               "CALCulate:LIMit:LOWer:STATe OFF,(@101)", "CALCulate:LIMit:UPPer 2.5,(@101)",
               "CALCulate:LIMit:UPPer:STATe ON,(@101)", "ROUte:CHANnel:DELay 0.1,(@101)"})},
        {"a limit state alone sends nothing", 101, [](DaqChannelConfiguration& c) { c.lowerLimitState = true; },
         with({"CALCulate:SCALe:STATe OFF,(@101)", "ROUte:CHANnel:DELay 0.1,(@101)"})},
        {"delay of six digits", 101, [](DaqChannelConfiguration& c) { c.delay = 1.2345678f; },
         with({"CALCulate:SCALe:STATe OFF,(@101)", "ROUte:CHANnel:DELay 1.23457,(@101)"})},
    });
}

// The order is source, timer, count. The timer goes out with source 7, while the bus row sets it
// to 10 and sends none. A count of 0 means endless and is sent as INF.
TEST(DaqSettings, TriggerCommands)
{
    struct Row {
        const char* name;
        DaqTriggerSettings trigger;
        Lines commands;
    };
    // Takes source, count and timer in that order, so trigger(7, 0, 10) is the timer source,
    // endless, with interval 10.
    auto trigger = [](int source, int count, int timer) {
        DaqTriggerSettings t;
        t.source = source;
        t.count = count;
        t.timer = timer;
        return t;
    };
    const std::vector<Row> rows = {
        {"defaults", DaqTriggerSettings(), {"TRIGger:SOURce IMM", "TRIGger:COUNt 1"}},
        {"timer, endless", trigger(7, 0, 10), {"TRIGger:SOURce TIMer", "TRIGger:TIMer 10", "TRIGger:COUNt INF"}},
        {"bus, the timer not sent", trigger(0, 5, 10), {"TRIGger:SOURce BUS", "TRIGger:COUNt 5"}},
        {"alarm 2", trigger(4, 3, 0), {"TRIGger:SOURce ALARM2", "TRIGger:COUNt 3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringList commands;
        row.trigger.AppendCommands(commands);
        EXPECT_EQ(row.commands, LinesOf(commands));
    }
}

} // namespace
