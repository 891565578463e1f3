// What a simulated bench is made of: resources per host, the instrument behind
// each resource and the answers it gives. Built by the bench parser from a
// file or by tests in code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Visa {

// One answer of an instrument to one command line.
struct Answer {
    enum class Kind { Bytes, Silence, IoError };
    Kind kind = Kind::Bytes;
    // The whole response message, terminator and block header included; the
    // instrument sends END with its last byte.
    std::string bytes;
    uint32_t delayMs = 0;
    // When set, only this many bytes ever arrive and END never comes.
    std::optional<size_t> cutAfter;

    // Text answer: the text followed by the line feed that ends a response.
    static Answer Text(const std::string& text);
    // IEEE 488.2 definite block "#<n><len>" + payload + line feed.
    static Answer DefiniteBlock(const std::string& payload);
    // Indefinite block "#0" + payload + line feed (END on the line feed).
    static Answer IndefiniteBlock(const std::string& payload);
    // The bytes exactly as given, END on the last one.
    static Answer Raw(const std::string& bytes);
    // A response message of no bytes: only END.
    static Answer Empty();
    static Answer Silence();
    static Answer IoError();

    Answer Delayed(uint32_t ms) const;
    Answer CutAfter(size_t count) const;
};

// Block builders for tests and the bench parser.
std::string MakeDefiniteBlock(const std::string& payload);
std::string MakeIndefiniteBlock(const std::string& payload);

// Serial line settings as VISA attribute values.
struct SerialSettings {
    uint32_t baud = 9600;
    uint16_t dataBits = 8;
    uint16_t parity = 0;    // VI_ASRL_PAR_NONE
    uint16_t stopBits = 10; // VI_ASRL_STOP_ONE
    uint16_t flowControl = 0;
    bool operator==(const SerialSettings& o) const
    {
        return baud == o.baud && dataBits == o.dataBits && parity == o.parity && stopBits == o.stopBits &&
               flowControl == o.flowControl;
    }
    bool operator!=(const SerialSettings& o) const { return !(*this == o); }
};

struct InstrumentDefinition {
    // Answer to "*IDN?"; none: the instrument does not know "*IDN?".
    std::optional<std::string> identity;
    // IEEE 488.2 common commands and SYST:ERR? (on unless the bench says no).
    bool statusModel = true;
    // Exact command lines (without the line feed) and what they answer; a
    // command without answer is a setting that is accepted silently.
    std::map<std::string, std::optional<Answer>> commands;
    // Serial line settings the instrument needs; it hears nothing otherwise.
    std::optional<SerialSettings> serial;
};

struct OpenBehaviour {
    int32_t status = 0;     // VI_SUCCESS, a positive completion code or an error
    uint32_t delayMs = 0;   // time the open takes; more than the open time-out fails it
};

// A value given to a VISA attribute by the bench: a number or a text.
struct AttributeValue {
    bool isText = false;
    int64_t number = 0;
    std::string text;
};

struct ResourceDefinition {
    std::string descriptor;
    std::map<uint32_t, AttributeValue> attributes;
    std::vector<uint32_t> unreadable;
    OpenBehaviour open;
    // None: nothing answers at this address.
    std::optional<InstrumentDefinition> instrument;
};

struct BenchDefinition {
    std::vector<ResourceDefinition> local;
    // Remote hosts reached through "visa://host/", in file order.
    std::vector<std::pair<std::string, std::vector<ResourceDefinition>>> remote;
};

} // namespace Visa
