// Number and switch texts of the RF generators' SCPI commands and answers,
// shared by the RF drivers and the drivers of their LF generators.
//
// Two rules of the SCPI number syntax shape the engineering texts here:
// suffixes are read without regard to case, so "mHz" is read as megahertz
// (an instrument would set a frequency a billion times too high), and a
// program message is 7-bit text, so the micro sign is no valid prefix. The
// engineering form therefore writes a frequency below 1 Hz without a prefix
// and micro as "u".
#pragma once

#include <string>

namespace Tolvex {
namespace RfCommandText {

// The level commands of the ESG and SML generators, which share the command
// set, and the RF level range both accept.
constexpr char kVoltageLevel[] = ":SOUR:POW:LEV:IMM:AMPL";
constexpr char kPowerLevel[] = ":POW";
constexpr double kMinDbm = -135;
constexpr double kMaxDbm = 20;

// The value in the stream's default notation (the shorter of fixed and
// exponent form, trailing zeros dropped) with `precision` significant digits,
// in the classic locale: 100000 at 6 is "100000", 2.5e6 "2.5e+06".
std::string Number(double value, int precision = 6);

// A frequency that reaches the instrument as given: default notation with 15
// significant digits, the most a double keeps for every decimal text, so
// 1234567890 is "1234567890" where 6 digits would set it 2 kHz off.
std::string Frequency(double hertz);

// Nine significant digits, a blank, the SI prefix of the value's power of a
// thousand and the unit ("1.23456789 GHz", "500.000000 mV", "2.00000000 uV").
// Micro is written "u". A value below 1 in magnitude with the unit "Hz" is
// written in plain hertz with nine significant digits ("0.100000000 Hz").
// NaN gives "NaN" and an infinity "INFINITE", without the unit.
std::string Engineering(double value, const std::string& unit);

// "ON" or "OFF".
std::string OnOff(bool on);

// The value limited to [low, high]; NaN stays NaN.
double Clamp(double value, double low, double high);

} // namespace RfCommandText
} // namespace Tolvex
