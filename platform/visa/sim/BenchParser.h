// Reads a bench file (JSON) into a BenchDefinition. Every fault is reported
// as one message naming the file and the place in it.
//
// {
//   "resources": [ <resource>, ... ],                     local bench, find order
//   "hosts": [ { "host": "labpc", "resources": [ ... ] } ] remote benches
// }
// <resource>: {
//   "descriptor": "USB0::0x0957::0x1A07::MY53000001::INSTR",
//   "attributes": { "VI_ATTR_MODEL_NAME": "34461A", "VI_ATTR_SLOT": 4, ... },
//   "unreadable": [ "VI_ATTR_USB_SERIAL_NUM" ],
//   "open": { "status": "VI_SUCCESS_DEV_NPRESENT", "delayMs": 0 },
//   "instrument": null (nothing answers) or {
//     "identity": "<*IDN? answer>", "statusModel": true,
//     "serial": { "baud": 9600, "dataBits": 8, "parity": 0, "stopBits": 10, "flowControl": 0 },
//     "commands": { "<exact line>": null | "<text>" | <answer>, ... } } }
// <answer>: one of "text", "raw", "block" (file beside the bench), "blockBytes"
//   (generated payload of that size), "empty": true, "silence": true, "ioError": true;
//   with "header": "definite" (default) | "indefinite" | "none" for blocks,
//   "delayMs" and "cutAfter".
#pragma once

#include "platform/visa/sim/BenchDefinition.h"

#include <string>

namespace Visa {

class BenchParser {
public:
    // sourceName names the text in messages; payload files are looked up in
    // baseDirectory.
    static bool Parse(const std::string& text, const std::string& sourceName, const std::string& baseDirectory,
                      BenchDefinition& bench, std::string& error);
    static bool ParseFile(const std::string& path, BenchDefinition& bench, std::string& error);
};

} // namespace Visa
