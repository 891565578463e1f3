// The REGEDIT4 text form of one registry root, readable and editable by hand:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Tolvex\Visa\COM1]
//   "Baud"="  9600"
//   "Count"=dword:00000005
//   "Raw"=hex:01,02,ff
//   "List"=hex(7):61,00,00
//
// A quoted string is the value's exact bytes (REG_SZ, no NUL added); inside
// it, \\ and \" stand for a backslash and a quote. String values that hold a
// NUL, CR or LF are written as hex(1). "@" names the unnamed value. Lines
// starting with ';' are comments; a hex list may continue on the next line
// after a trailing backslash.
#pragma once

#include "platform/registry/RegistryNode.h"

#include <memory>
#include <string>

namespace Platform {

class RegFileFormat {
public:
    static std::string Write(const RegistryNode& root, const std::string& rootName);
    // Builds a fresh tree from the text. On failure returns false with the
    // line number and the reason in error, and root is left untouched.
    static bool Parse(const std::string& text, const std::string& rootName, std::shared_ptr<RegistryNode>& root,
                      std::string& error);
};

} // namespace Platform
