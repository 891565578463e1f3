/*
 * Keeps one port's line settings as text labels, moves them to and from the registry, and
 * translates them into numbers for VISA. The constructor fills the tables and defaults, then
 * overlays stored labels; VisaScpi::ConfigureSerial afterwards checks Exists and passes each table
 * with its label to Value. Changes to the public label fields reach the registry only through
 * Save.
 */
#include "instrument/session/SerialPortSettings.h"

#include "settings/UserRegistry.h"

namespace {

const char* const kProduct = "Visa";
const char* const kCompany = "Tolvex";

// These names are the stored format: after a rename, labels saved earlier are no longer found and
// the defaults apply.
const char* const kBaudName = "Baud";
const char* const kParityName = "Parity";
const char* const kDataBitsName = "Data Bits";
const char* const kStopBitsName = "Stop Bits";
const char* const kFlowControlName = "Flow Control";

} // namespace

SerialPortSettings::SerialPortSettings(const std::string& portName)
    : port(portName), baud("  9600"), parity("None"), dataBits("8"), stopBits("1"), flowControl("None")
{
    // Baud labels are right-aligned in six characters, as the lists show them.
    baudTable = {{"   110", 110},     {"   300", 300},     {"   600", 600},     {"  1200", 1200},
                 {"  2400", 2400},    {"  4800", 4800},    {"  9600", 9600},    {" 14400", 14400},
                 {" 19200", 19200},   {" 38400", 38400},   {" 57600", 57600},   {"115200", 115200},
                 {"128000", 128000},  {"256000", 256000}};
    parityTable = {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}};
    dataBitsTable = {{"7", 7}, {"8", 8}};
    // Stop bits are given in tenths, as VISA expects them: "1.5" becomes 15.
    stopBitsTable = {{"1", 10}, {"1.5", 15}, {"2", 20}};
    flowControlTable = {{"None", 0}, {"Xon/Xoff", 1}, {"Rts/Cts", 2}, {"Dtr/Dsr", 4}};

    if (!IsValidPortName(port))
        return;
    Tolvex::UserRegistry registry(kProduct, kCompany);
    // Opened without creating the key; otherwise constructing the object would make a later Exists
    // true for a port never saved.
    if (!registry.Open(port, false))
        return;
    baud = registry.ReadString(kBaudName, baud);
    parity = registry.ReadString(kParityName, parity);
    dataBits = registry.ReadString(kDataBitsName, dataBits);
    stopBits = registry.ReadString(kStopBitsName, stopBits);
    flowControl = registry.ReadString(kFlowControlName, flowControl);
}

SerialPortSettings::~SerialPortSettings() = default;

bool SerialPortSettings::Save()
{
    if (!IsValidPortName(port))
        return false;
    Tolvex::UserRegistry registry(kProduct, kCompany);
    if (!registry.Open(port, true))
        return false;
    bool ok = registry.WriteString(kBaudName, baud);
    // The write stands left of && so that it runs even after an earlier failure: if parity fails,
    // data bits are still written and the result stays false.
    ok = registry.WriteString(kParityName, parity) && ok;
    ok = registry.WriteString(kDataBitsName, dataBits) && ok;
    ok = registry.WriteString(kStopBitsName, stopBits) && ok;
    ok = registry.WriteString(kFlowControlName, flowControl) && ok;
    return ok;
}

bool SerialPortSettings::Exists()
{
    if (!IsValidPortName(port))
        return false;
    Tolvex::UserRegistry registry(kProduct, kCompany);
    return registry.Open(port, false);
}

bool SerialPortSettings::Delete()
{
    if (!IsValidPortName(port))
        return false;
    Tolvex::UserRegistry registry(kProduct, kCompany);
    // The labels in memory stay, so a later Save stores them again.
    return registry.DeleteKey(port);
}

std::string SerialPortSettings::PortName(const ResourceRecord& record)
{
    const std::string& description = record.interfaceDescription;
    // Without a comma, find gives npos and substr takes the whole text; "COM3,x" gives "COM3".
    return description.substr(0, description.find(','));
}

std::uint32_t SerialPortSettings::Value(const Table& table, const std::string& label)
{
    const auto it = table.find(label);
    // Zero is also the value of "None", so callers can't tell it from an unknown label. Padding
    // counts: "9600" without its two leading spaces gives 0.
    return it != table.end() ? it->second : 0;
}

bool SerialPortSettings::IsValidPortName(const std::string& portName)
{
    // An empty name would open the "Visa" key itself and a backslash a key
    // further down: neither is a port's key.
    return !portName.empty() && portName.find('\\') == std::string::npos;
}
