// Number parsing and formatting. All conversions use the C
// locale (decimal point '.', no grouping) whatever the process locale.
//
// Parsers come in two forms. The flag form (text, ok) returns the value and
// sets ok to false when the text does not parse (it never sets it to true);
// the default form (text, default) returns the default instead. An empty text
// gives 0 and counts as success in both forms. The number is read from the
// start of the text (leading white space skipped, optional sign) and anything
// after it is ignored: "12abc" gives 12.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvex {

// Base 16; a second character 'x' drops the first two characters, whatever the first.
std::uint32_t ParseHexUInt(const std::string& text, bool& ok);
std::uint32_t HexToUInt(const std::string& text, std::uint32_t defaultValue);
std::uint64_t ParseHexUInt64(const std::string& text, bool& ok);
std::uint64_t HexToUInt64(const std::string& text, std::uint64_t defaultValue);

// Base 8.
std::int32_t ParseOctInt(const std::string& text, bool& ok);
std::int32_t OctToInt(const std::string& text, std::int32_t defaultValue);
std::uint64_t ParseOctUInt64(const std::string& text, bool& ok);
std::uint64_t OctToUInt64(const std::string& text, std::uint64_t defaultValue);

// Base 10.
std::int32_t ParseDecInt(const std::string& text, bool& ok);
std::int32_t DecToInt(const std::string& text, std::int32_t defaultValue);
std::uint32_t ParseDecUInt(const std::string& text, bool& ok);
std::uint32_t DecToUInt(const std::string& text, std::uint32_t defaultValue);
std::uint64_t ParseDecUInt64(const std::string& text, bool& ok);
std::uint64_t DecToUInt64(const std::string& text, std::uint64_t defaultValue);
std::int64_t ParseDecInt64(const std::string& text, bool& ok);

// Base by prefix: "0x"/"0X" hexadecimal (bits taken as signed), any other
// leading '0' octal, everything else (leading blanks or a sign included)
// decimal. So "0x1F" = 31, "010" = 8, "09" = 0, " 0x1F" = 0, "0x" fails.
std::int32_t ParseInt(const std::string& text, bool& ok);
std::int32_t StringToInt(const std::string& text, std::int32_t defaultValue);
std::uint64_t ParseUInt64(const std::string& text, bool& ok);
std::uint64_t StringToUInt64(const std::string& text, std::uint64_t defaultValue);
std::int64_t ParseInt64(const std::string& text, bool& ok);
std::int64_t StringToInt64(const std::string& text, std::int64_t defaultValue);

// Decimal floating point.
float ParseFloat(const std::string& text, bool& ok);
float StringToFloat(const std::string& text, float defaultValue);
double ParseDouble(const std::string& text, bool& ok);
double StringToDouble(const std::string& text, double defaultValue);

// Base 16 (lower-case digits, prefix "0x"), 8 (prefix "0") or otherwise 10
// (no prefix). Negative values in base 8 and 16 are written as their
// two's-complement bit pattern of the value's width.
std::string IntToString(std::int32_t value, int base = 10, bool prefix = false);
std::string UIntToString(std::uint32_t value, int base = 10, bool prefix = false);
std::string UInt64ToString(std::uint64_t value, int base = 10, bool prefix = false);
std::string Int64ToString(std::int64_t value, int base = 10, bool prefix = false);

// Fixed or scientific notation with precision digits after the point.
std::string DoubleToString(double value, int precision, bool fixed);
std::string FloatToString(float value, int precision, bool fixed);

// "DDD HH:MM:SS", days zero-filled to at least three digits.
std::string FormatDuration(std::uint64_t seconds);

// A number (as strtod reads it) followed by an optional SI prefix (m, µ in
// UTF-8, n, p, f, a, z, y, k, M, G, T, P, E, Z, Y; not u, h, d or c):
// "5 ms" = 0.005, "2.5 MHz" = 2.5e6. No number gives 0.
double ParseSi(const std::string& text);
// A number followed by one prefix letter of "YZEPTGMkhdcmunpfazy", written in
// scientific notation ("1.5k", 3 -> "1.500e+03"); other texts unchanged.
std::string SiToScientific(const std::string& text, unsigned int precision);

// Engineering notation: the mantissa in [1, 1000) with `digits` significant
// digits, then an SI prefix (prefix mode, after the separator) or an exponent
// "e<3d>" (exponent mode, forced beyond 1e±24), then the unit. With 4 digits,
// unit V and separator " ": 1234 -> "1.234 kV" or "1.234e3 V", 0.5 ->
// "500.0 mV". NaN gives "NaN", an infinity "INFINITE".
std::string FormatEngineering(double value, int digits, bool exponentMode, const std::string& unit,
                              const std::string& separator);
// Adds or subtracts one unit of the last of `digits` (at least 3) significant
// digits to the value of an engineering text and formats the result with an
// empty unit and the separator " ": "1.234 k" up -> "1.235 k".
std::string StepEngineering(const std::string& text, int digits, bool exponentMode, bool up);

// Stein's algorithm. Gcd(a, 0) = |a|, Gcd(0, 0) = 0; Lcm with a zero argument
// is 0. Negative arguments are not expected; the int form works on their
// magnitudes. Lcm wraps beyond the type's range.
int Gcd(int a, int b);
unsigned int Gcd(unsigned int a, unsigned int b);
int Lcm(int a, int b);
unsigned int Lcm(unsigned int a, unsigned int b);

} // namespace Tolvex
