// Serial-port settings in the registry stand-in: the port name of a record,
// the labels and their VISA values, loading with defaults, and saving,
// testing and deleting a port's key. Names that are no port are never used.
#include "instrument/session/SerialPortSettings.h"
#include "settings/UserRegistry.h"
#include "tests/support/TempRegistryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises SerialPortSettings through its own Save, Exists and Delete, and cross-checks it with a
// UserRegistry opened on the same "Visa" key. Google Test builds a new fixture object for each
// test, so folder_ is there before the body runs and goes after it. The tests rely on starting
// without port keys: one expects ASRL1 not to exist before its first save, another expects COM1 to
// be the only key at its end.
class SerialSettingsTest : public ::testing::Test {
protected:
    // Asks the registry rather than SerialPortSettings, so a key stored under an unexpected name
    // shows up too.
    static std::vector<std::string> PortKeys()
    {
        Tolvex::UserRegistry registry("Visa", "Tolvex");
        const auto list = registry.SubKeyNames();
        return std::vector<std::string>(list.begin(), list.end());
    }

    TestSupport::TempRegistryFolder folder_;
};

TEST_F(SerialSettingsTest, PortNameIsTheDescriptionUpToTheFirstComma)
{
    // Without a comma the whole text is the name; a leading comma, as in ",x", leaves an empty
    // name, which can't be saved.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"ASRL1, /dev/ttyS0", "ASRL1"}, {"COM3", "COM3"}, {"A,B,C", "A"}, {"", ""}, {",x", ""}, {"P,", "P"},
    };
    for (const auto& row : rows) {
        ResourceRecord record;
        record.interfaceDescription = row.first;
        EXPECT_EQ(row.second, SerialPortSettings::PortName(record)) << row.first;
    }
}

TEST_F(SerialSettingsTest, LabelsGiveTheirVisaValuesAndOtherTextsZero)
{
    const SerialPortSettings s("ASRL9");
    struct Row {
        // Refers into s, which must therefore outlive the rows.
        const SerialPortSettings::Table& table;
        std::string label;
        std::uint32_t value;
    };
    // Labels match exactly, padding and case included: "  9600" gives 9600, but "9600" and " 9600"
    // give 0. Parity "None" is 0 as well, so a zero alone doesn't mark an unknown label. Stop bits
    // are ten times their label: "1.5" gives 15.
    const std::vector<Row> rows = {
        {s.baudTable, "   110", 110},       {s.baudTable, "  9600", 9600},     {s.baudTable, " 19200", 19200},
        {s.baudTable, "256000", 256000},    {s.baudTable, "9600", 0},          {s.baudTable, " 9600", 0},
        {s.parityTable, "None", 0},         {s.parityTable, "Mark", 3},        {s.parityTable, "Space", 4},
        {s.parityTable, "space", 0},        {s.dataBitsTable, "7", 7},         {s.dataBitsTable, "5", 0},
        {s.stopBitsTable, "1", 10},         {s.stopBitsTable, "1.5", 15},      {s.stopBitsTable, "2", 20},
        {s.flowControlTable, "Xon/Xoff", 1}, {s.flowControlTable, "Rts/Cts", 2}, {s.flowControlTable, "Dtr/Dsr", 4},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.value, SerialPortSettings::Value(row.table, row.label)) << '"' << row.label << '"';
    // The rows name only some labels, 4 of the 14 baud rates, so the sizes catch an entry added or
    // lost elsewhere.
    EXPECT_EQ(14u, s.baudTable.size());
    EXPECT_EQ(5u, s.parityTable.size());
    EXPECT_EQ(2u, s.dataBitsTable.size());
    EXPECT_EQ(3u, s.stopBitsTable.size());
    EXPECT_EQ(4u, s.flowControlTable.size());
}

TEST_F(SerialSettingsTest, SaveExistsLoadAndDelete)
{
    const SerialPortSettings fresh("ASRL1");
    EXPECT_EQ("  9600", fresh.baud);
    EXPECT_EQ("None", fresh.parity);
    EXPECT_EQ("8", fresh.dataBits);
    EXPECT_EQ("1", fresh.stopBits);
    EXPECT_EQ("None", fresh.flowControl);

    SerialPortSettings settings("ASRL1");
    // Two objects exist for ASRL1 by now: constructing one must not create its key.
    EXPECT_FALSE(settings.Exists());
    // Every value differs from its default, so a load that fell back to defaults would fail below.
    settings.baud = " 19200";
    settings.parity = "Even";
    settings.dataBits = "7";
    settings.stopBits = "2";
    settings.flowControl = "Rts/Cts";
    EXPECT_TRUE(settings.Save());
    EXPECT_TRUE(settings.Exists());

    // What a user (or another tool) reads from the key.
    {
        Tolvex::UserRegistry registry("Visa", "Tolvex");
        ASSERT_TRUE(registry.Open("ASRL1", false));
        // No expected text is empty, so the empty default makes a missing value fail.
        EXPECT_EQ(" 19200", registry.ReadString("Baud", ""));
        EXPECT_EQ("Even", registry.ReadString("Parity", ""));
        EXPECT_EQ("7", registry.ReadString("Data Bits", ""));
        EXPECT_EQ("2", registry.ReadString("Stop Bits", ""));
        EXPECT_EQ("Rts/Cts", registry.ReadString("Flow Control", ""));
    }
    const SerialPortSettings loaded("ASRL1");
    EXPECT_EQ(" 19200", loaded.baud);
    EXPECT_EQ("Even", loaded.parity);
    EXPECT_EQ("7", loaded.dataBits);
    EXPECT_EQ("2", loaded.stopBits);
    EXPECT_EQ("Rts/Cts", loaded.flowControl);

    EXPECT_TRUE(settings.Delete());
    EXPECT_FALSE(settings.Exists());
    // Deleting a key that is already gone reports false.
    EXPECT_FALSE(settings.Delete());
}

TEST_F(SerialSettingsTest, MissingValuesKeepTheirDefaults)
{
    {
        Tolvex::UserRegistry registry("Visa", "Tolvex");
        ASSERT_TRUE(registry.Open("COM2", true));
        // Only one value is stored, so defaults must apply value by value, not just when the whole
        // key is missing.
        ASSERT_TRUE(registry.WriteString("Parity", "Odd"));
    }
    SerialPortSettings s("COM2");
    EXPECT_TRUE(s.Exists());
    EXPECT_EQ("Odd", s.parity);
    EXPECT_EQ("  9600", s.baud);
    EXPECT_EQ("8", s.dataBits);
    EXPECT_EQ("1", s.stopBits);
    EXPECT_EQ("None", s.flowControl);
}

TEST_F(SerialSettingsTest, NamesThatAreNoPortAreNeverStoredOrDeleted)
{
    // An empty name would address the "Visa" key itself, a backslash a key
    // below another port.
    ASSERT_TRUE(SerialPortSettings("COM1").Save());
    for (const std::string name : {"", "COM1\\X", "\\"}) {
        SCOPED_TRACE(name);
        SerialPortSettings s(name);
        EXPECT_FALSE(s.Exists());
        EXPECT_FALSE(s.Save());
        EXPECT_FALSE(s.Delete());
    }
    // An extra name here would mean a refused save wrote a key, an empty list that a refused
    // delete removed COM1.
    EXPECT_EQ((std::vector<std::string>{"COM1"}), PortKeys());
    EXPECT_TRUE(SerialPortSettings("COM1").Exists());
}

} // namespace
