// The line settings of one serial port (baud rate, parity, data bits, stop
// bits, flow control), which VISA cannot discover. They are kept per port in
// the current user's registry below Software\Tolvex\Visa\<port>, as the
// labels a user picks from lists ("  9600", "None", "8", "1", "None"); the
// tables turn each label into the value of its VISA attribute.
//
// A port name that is empty (an empty interface description, or one that
// starts with a comma) or that holds a backslash (it would address some
// other key) names no port: such a set is never loaded, saved or deleted.
#pragma once

#include "instrument/discovery/ResourceRecord.h"

#include <cstdint>
#include <map>
#include <string>

class SerialPortSettings {
public:
    using Table = std::map<std::string, std::uint32_t>;

    // Fills the tables, sets the default labels, then loads what is stored
    // for the port; values that are missing keep their defaults.
    explicit SerialPortSettings(const std::string& portName);
    ~SerialPortSettings();

    // Writes the five labels; false when the key can't be opened or created
    // or a write fails.
    bool Save();
    // True when a key is stored for the port.
    bool Exists();
    bool Delete();

    // The interface description up to its first comma (all of it without one).
    static std::string PortName(const ResourceRecord& record);
    // The value of a label by exact text; 0 for a text that is not a label.
    static std::uint32_t Value(const Table& table, const std::string& label);
    // Whether the name can be a key below "Visa".
    static bool IsValidPortName(const std::string& portName);

    std::string port;
    std::string baud;
    std::string parity;
    std::string dataBits;
    std::string stopBits;
    std::string flowControl;

    Table baudTable;
    Table parityTable;
    Table dataBitsTable;
    Table stopBitsTable;
    Table flowControlTable;
};
