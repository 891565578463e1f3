// The command texts the waveform-generator drivers share.
#pragma once

#include <locale>
#include <sstream>
#include <string>

namespace Tolvex {
namespace ArbText {

// The stream's default notation: 6 significant digits for levels, offsets
// and phases; frequencies take 15 (all a double holds), since six would set
// 1234567.891 Hz as 1.23457e+06, 2.1 Hz off.
constexpr int kDigits = 6;
constexpr int kFrequencyDigits = 15;

// The value in the stream's default notation, whatever the process locale.
inline std::string Number(double value, int digits = kDigits)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(digits);
    text << value;
    return text.str();
}

// "ON" or "OFF".
inline const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

} // namespace ArbText
} // namespace Tolvex
