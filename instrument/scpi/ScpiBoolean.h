// The one reading of an instrument's answer to an on/off query.
#pragma once

#include <string>

namespace Tolvex {

// On when the answer, trimmed, is "1", "+1" (the signed form many
// instruments give a boolean) or "ON" in any letter case; off for anything
// else: "0", "+0", "OFF", an empty answer and garbage alike. A '1' inside a
// garbled number ("-2147483648", "9.91E37") is no state.
bool IsOnAnswer(const std::string& answer);

} // namespace Tolvex
