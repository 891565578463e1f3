// The texts the analyser drivers share: numbers as the analysers read them,
// the amplitude-unit names and the trace answers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {
namespace AnalyserText {

// The amplitude units the N9010A, N9320B, 8562E and E444x families know, by
// unit code.
constexpr std::array<const char*, 8> kUnitNames = {"DBM", "DBMV", "DBUV", "DBUA", "V", "W", "A", "DM"};

// Six significant digits in the shorter of plain and exponent notation, C
// locale: 1.5e9 is "1.5e+09", 100000 is "100000", -10 is "-10".
std::string Number(double value);

// "ON" or "OFF".
inline const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

// The unit name of a code; empty for a code outside the table (a negative
// one too).
std::string UnitName(std::int32_t code);
// The code of the unit an answer names: the answer trimmed and compared
// whole with each name, ignoring case; -1 when it names none.
std::int32_t UnitCode(const std::string& answer);

// True when the text holds the word anywhere.
bool Contains(const std::string& text, const char* word);

// One value per piece of the answer, pieces being separated by any run of
// line feed, carriage return, tab, colon, blank and comma. Each piece reads
// as StringToDouble with the default 0 reads it: a piece that begins with a
// number gives that number, any other 0. An empty answer gives no values.
std::vector<double> ParseTrace(const std::string& answer);

} // namespace AnalyserText
} // namespace Tolvex
