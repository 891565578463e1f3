// Names of VISA status codes and event types, for bench files and for the
// call journal.
#pragma once

#include <cstdint>
#include <string>

namespace Visa {

// "VI_ERROR_TMO" for 0xBFFF0015; the hexadecimal value for a code without a name.
std::string StatusName(int32_t status);
// Parses a status name or a number (decimal or 0x hexadecimal).
bool StatusFromText(const std::string& text, int32_t& status);

std::string EventTypeName(uint32_t type);

} // namespace Visa
