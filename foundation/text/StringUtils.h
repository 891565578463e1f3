// String utilities: free functions on 8-bit byte strings.
// Character classes and case mapping are those of the C locale, applied to the
// bytes 0x00-0x7F only, whatever locale the process runs in; bytes 0x80-0xFF
// belong to no class and are never case-mapped. No function changes its input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tolvex {

// Character classes of the C locale.
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// isspace's set: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsCWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trimming: a blank is a control character or white space (0x00-0x20, 0x7F).
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
std::string Trim(const std::string& text);
// Removes trailing NUL bytes only (registry strings may carry their NULs).
std::string StripTrailingNuls(const std::string& text);

// ASCII-only case mapping; the length never changes.
std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);

// Case-insensitive comparison of the upper-cased bytes as signed 8-bit values
// (so bytes 0x80-0xFF order before 0x00-0x7F); results -1, 0 or 1.
// Prefix form: 0 when no difference is found within n positions or before a
// NUL, whatever the lengths. The string form uses n = the shorter length, so a
// text equals every text of which it is a prefix.
int ComparePrefixNoCase(const char* first, const char* second, std::size_t count);
int ComparePrefixNoCase(const std::string& first, const std::string& second);
// As ComparePrefixNoCase, but a tie is broken by the lengths up to the first
// NUL, the longer text first: Key2 orders before Key. The key order of the
// INI store.
int CompareNoCase(const char* first, const char* second, std::size_t count);
int CompareNoCase(const std::string& first, const std::string& second);

// Writes 2 * count upper-case hex digits (no terminating NUL).
void HexEncode(const void* source, char* destination, std::size_t count);
// Reads count pairs of hex digits into count bytes; false at the first
// non-hex character (the bytes decoded before it stay written).
bool HexDecode(const char* source, void* destination, std::size_t count);

// Encloses the text in the quote character, doubling every quote inside.
std::string QuoteString(const std::string& text, char quote);
// Drops an opening and a closing quote (each tested on its own) and undoubles
// every doubled quote; the inverse of QuoteString.
std::string UnquoteString(const std::string& text, char quote);

// The tokens of the text up to its first NUL, a token being a maximal run of
// characters not in the delimiter set (strtok's rule: runs of delimiters count
// as one, leading and trailing ones give nothing). A null set is empty.
std::vector<std::string> SplitTokens(const std::string& text, const char* delimiters);

// The tokens of SplitTokens at "\n\r\t: ," joined with the separator; a text
// with no token is returned unchanged (whole, NULs included).
std::string NormalizeSeparators(const std::string& text, char separator);
// Every white-space character becomes '+'.
std::string SpacesToPlus(const std::string& text);
// The text before the last occurrence of the marker (1000HZ, HZ -> 1000);
// unchanged when either is empty or the marker does not occur.
std::string StripSuffix(const std::string& text, const std::string& marker);
// The text before the first '-', or the whole text.
std::string TextBeforeDash(const std::string& text);
// Appends '/' to a non-empty text that does not end with it.
std::string EnsureTrailingSlash(const std::string& text);

} // namespace Tolvex
