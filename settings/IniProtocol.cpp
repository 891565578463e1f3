/*
 * Typed writes turn a value into text and pass it through WriteString to SetValue, the one place
 * where entries enter the map; typed reads fetch the text through GetValue and parse it. Both work
 * on the current section, which the caller sets beforehand, while LoadFrom takes section names
 * from the text and leaves the current one alone. SetValue refuses what LoadFrom could not read
 * back whole, so the length limit holds for typed writes and loaded text alike.
 */
#include "settings/IniProtocol.h"

#include "foundation/diagnostics/Trace.h"
#include "foundation/text/NumberConvert.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <type_traits>

namespace Tolvex {

namespace {

// A value or name must not carry a line end into the file: it would end the
// line there and let the rest read as further keys or sections.
std::size_t firstLineLength(const std::string& text)
{
    const auto end = text.find_first_of("\r\n");
    return end == std::string::npos ? text.size() : end;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, firstLineLength(text));
}

// The classic locale keeps the decimal point a '.' whatever the global locale is; parseNumber
// relies on the same. The precision counts significant digits, so with 6 the value 1234567 becomes
// "1.23457e+06".
std::string formatNumber(double value, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

// Takes the number at the start of the text and ignores what follows: "12 px" gives 12. Text that
// doesn't start with a number gives zero, not the caller's default.
template <typename T>
T parseNumber(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value)) {
        // A number beyond the range fails with the largest value of its sign
        // stored. A double written with 16 digits can round just above the
        // largest double, so that is what the text meant.
        if (std::is_floating_point<T>::value && (value == std::numeric_limits<T>::max() ||
                                                 value == std::numeric_limits<T>::lowest()))
            return value;
        // An integer out of range ends here too and becomes 0 instead of the limit that the stream
        // stored.
        return T{};
    }
    return value;
}

// For messages: a name as long as a line would drown the rest.
std::string shortened(const std::string& name)
{
    constexpr std::size_t shown = 60;
    return name.size() <= shown ? name : name.substr(0, shown) + "...";
}

// Two digits per byte, taken from the elements as they lie in memory, so the text depends on the
// machine's byte order and element size. Two 32-bit values give 16 digits; an empty vector gives
// an empty text, which reads back as nothing stored.
template <typename T>
std::string encodeArray(const std::vector<T>& values)
{
    const std::size_t bytes = values.size() * sizeof(T);
    std::string text(bytes * 2, '0');
    if (bytes)
        HexEncode(values.data(), &text[0], bytes);
    return text;
}

// Grows the vector to the number of whole elements stored and decodes as
// many bytes as were stored, but never more than the vector holds.
template <typename T>
std::size_t decodeArray(const std::string& text, std::vector<T>& values)
{
    if (text.empty())
        return 0;
    // An odd last digit is dropped. For 32-bit elements, 20 digits are 10 bytes and 2 whole
    // elements. An empty vector grows to 2 and takes min(10, 8) = 8 bytes; a vector of 3 takes all
    // 10, so half of its third element is overwritten as well.
    const std::size_t storedBytes = text.size() / 2;
    const std::size_t storedElements = storedBytes / sizeof(T);
    if (values.size() < storedElements)
        values.resize(storedElements, T{});
    const std::size_t bytes = std::min(storedBytes, values.size() * sizeof(T));
    if (bytes)
        HexDecode(text.data(), values.data(), bytes);
    // Counts the elements the vector held beyond the stored ones too, which keep their values.
    return values.size();
}

} // namespace

IniProtocol::IniProtocol(std::int32_t maxLineLength) : maxLineLength_(maxLineLength) {}

IniProtocol::~IniProtocol() = default;

std::uint64_t IniProtocol::ReadStringList(const std::string& key, StringList& list, bool indexed)
{
    list.Clear();
    if (indexed) {
        // The first missing index ends the list: with key0, key1 and key3 stored, two items are
        // read. The test is for the key and not for its text, so empty items survive.
        for (std::uint64_t i = 0;; ++i) {
            const std::string itemKey = key + std::to_string(i);
            if (!HasKey(currentSection_, itemKey))
                break;
            list.Add(ReadString(itemKey, std::string()));
        }
        return list.Count();
    }
    const std::string text = ReadString(key, std::string());
    if (text.empty())
        return 0;
    list.FromString(text);
    // The joined form ends with a separator, which Split turns into one more
    // empty item that was never in the list.
    const std::string& separator = StringList::DefaultSeparator;
    if (text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        list.RemoveAt(list.Count() - 1);
    return list.Count();
}

// An empty text counts as missing and gives the default. Other text is judged as a number: "2" is
// true, while "true" holds no number and is false.
bool IniProtocol::ReadBool(const std::string& key, bool defaultValue)
{
    const std::string text = GetValue(currentSection_, key, std::string());
    if (text.empty())
        return defaultValue;
    return parseNumber<int>(text) != 0;
}

int IniProtocol::ReadInt(const std::string& key, int defaultValue)
{
    const std::string text = GetValue(currentSection_, key, std::string());
    if (text.empty())
        return defaultValue;
    return StringToInt(text, 0);
}

unsigned int IniProtocol::ReadUInt(const std::string& key, unsigned int defaultValue)
{
    // Unsigned values travel as the int with the same bits: 4294967295 is stored as "-1" and comes
    // back through this cast.
    return static_cast<unsigned int>(ReadInt(key, static_cast<int>(defaultValue)));
}

std::uint64_t IniProtocol::ReadUInt64(const std::string& key, std::uint64_t defaultValue)
{
    // The cast to 32 unsigned bits must come before the halves are joined: a low half stored as
    // "-1" would otherwise be sign-extended and overwrite the high half. Each half falls back on
    // its own half of the default.
    const auto low = static_cast<std::uint32_t>(ReadInt(key, static_cast<int>(defaultValue & 0xFFFFFFFFu)));
    const auto high = static_cast<std::uint32_t>(ReadInt(key + "_", static_cast<int>(defaultValue >> 32)));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::int64_t IniProtocol::ReadInt64(const std::string& key, std::int64_t defaultValue)
{
    return static_cast<std::int64_t>(ReadUInt64(key, static_cast<std::uint64_t>(defaultValue)));
}

float IniProtocol::ReadFloat(const std::string& key, float defaultValue)
{
    const std::string text = GetValue(currentSection_, key, std::string());
    if (text.empty())
        return defaultValue;
    return parseNumber<float>(text);
}

double IniProtocol::ReadReal(const std::string& key, double defaultValue)
{
    return ReadDouble(key, defaultValue);
}

double IniProtocol::ReadDouble(const std::string& key, double defaultValue)
{
    const std::string text = GetValue(currentSection_, key, std::string());
    if (text.empty())
        return defaultValue;
    return parseNumber<double>(text);
}

// Unlike the numeric reads, a key stored with an empty value gives that empty text; the default is
// only for a missing key or section.
std::string IniProtocol::ReadString(const std::string& key, const std::string& defaultValue)
{
    return GetValue(currentSection_, key, defaultValue);
}

std::size_t IniProtocol::ReadBoolArray(const std::string& key, std::vector<std::uint8_t>& flags)
{
    return decodeArray(ReadString(key, std::string()), flags);
}

std::size_t IniProtocol::ReadIntArray(const std::string& key, std::vector<std::int32_t>& values)
{
    return decodeArray(ReadString(key, std::string()), values);
}

std::size_t IniProtocol::ReadFloatArray(const std::string& key, std::vector<float>& values)
{
    return decodeArray(ReadString(key, std::string()), values);
}

void IniProtocol::WriteStringList(const std::string& key, const StringList& list, bool indexed)
{
    if (!indexed) {
        WriteString(key, list.ToString());
        return;
    }
    // After the writes i equals the item count, the first index that no longer belongs to the
    // list. Writing 2 items over 4 leaves i at 2, and key2 and key3 are removed.
    std::uint64_t i = 0;
    for (const std::string& item : list)
        WriteString(key + std::to_string(i++), item);
    // Keys left by an earlier, longer list would read back as further items.
    while (HasKey(currentSection_, key + std::to_string(i)))
        RemoveKey(currentSection_, key + std::to_string(i++));
}

void IniProtocol::WriteBool(const std::string& key, bool value)
{
    WriteString(key, value ? "1" : "0");
}

void IniProtocol::WriteInt(const std::string& key, int value)
{
    WriteString(key, std::to_string(value));
}

void IniProtocol::WriteUInt(const std::string& key, unsigned int value)
{
    WriteInt(key, static_cast<int>(value));
}

void IniProtocol::WriteUInt64(const std::string& key, std::uint64_t value)
{
    // 4294967298 is 1 * 2^32 + 2, so the key gets "2" and the key with "_" gets "1".
    WriteInt(key, static_cast<int>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu)));
    WriteInt(key + "_", static_cast<int>(static_cast<std::uint32_t>(value >> 32)));
}

// The two's complement bits are split: -2 is stored as "-2" in the low half and "-1" in the high
// half.
void IniProtocol::WriteInt64(const std::string& key, std::int64_t value)
{
    WriteUInt64(key, static_cast<std::uint64_t>(value));
}

void IniProtocol::WriteFloat(const std::string& key, float value)
{
    WriteString(key, formatNumber(static_cast<double>(value), 6));
}

void IniProtocol::WriteReal(const std::string& key, double value)
{
    WriteDouble(key, value);
}

// Sixteen digits turn the largest double, 1.7976931348623157e308, into 1.797693134862316e+308,
// which is out of range when read; parseNumber then returns the largest double.
void IniProtocol::WriteDouble(const std::string& key, double value)
{
    WriteString(key, formatNumber(value, 16));
}

// The result of SetValue is dropped: a refused value shows only in the trace, and the old one
// stays.
void IniProtocol::WriteString(const std::string& key, const std::string& value)
{
    SetValue(currentSection_, key, value);
}

void IniProtocol::WriteBoolArray(const std::string& key, const std::vector<std::uint8_t>& flags)
{
    WriteString(key, encodeArray(flags));
}

void IniProtocol::WriteIntArray(const std::string& key, const std::vector<std::int32_t>& values)
{
    WriteString(key, encodeArray(values));
}

void IniProtocol::WriteFloatArray(const std::string& key, const std::vector<float>& values)
{
    WriteString(key, encodeArray(values));
}

void IniProtocol::LoadFrom(std::istream& in)
{
    // getline needs room for the closing NUL, so a length of 10 takes lines of 9 characters. At
    // least one element keeps the buffer valid for a zero or negative length.
    std::vector<char> buffer(static_cast<std::size_t>(std::max<std::int32_t>(maxLineLength_, 1)));
    std::string section; // the section being filled, not the current section
    const char newLine = in.widen('\n');
    while (in.good()) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        // A line that doesn't fit sets the fail bit, so its first part is still handled below and
        // the loop then ends. A last line without a line end is handled as well; after a final
        // line end an empty text comes back and is skipped.
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()), newLine);
        if (in.bad())
            break;
        // The buffer is a C string: a NUL in the line ends it.
        std::string text(buffer.data());
        text = firstLine(text); // also drops the CR of a Windows line end

        // The last ']' counts: "[a]b] x" names the section "a]b" and drops the rest. A line with
        // '[' but no ']' is treated as a key.
        const auto closing = text.rfind(']');
        if (!text.empty() && text[0] == '[' && closing != std::string::npos) {
            section = text.substr(1, closing - 1);
            // An empty key only creates the section, so one without keys survives loading and
            // saving.
            SetValue(section, std::string(), std::string());
            continue;
        }
        if (text.empty())
            continue;
        // "a=b=c" gives key "a" and value "b=c". With nothing before the '=', the key is empty and
        // SetValue stores no value.
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            SetValue(section, text.substr(0, equals), text.substr(equals + 1));
        else
            SetValue(section, text, std::string());
    }
}

void IniProtocol::SaveTo(std::ostream& out)
{
    // An empty value is written without '=', which LoadFrom reads back as the same key with an
    // empty value.
    auto writeKeys = [&out](const Keys& keys) {
        for (const auto& entry : keys) {
            const std::string value = firstLine(entry.second);
            out << firstLine(entry.first);
            if (!value.empty())
                out << '=' << value;
            out << '\n';
        }
    };
    // Keys outside every section must come before the first header, or they would be read back
    // into the section above them.
    auto unnamed = sections_.find(std::string());
    if (unnamed != sections_.end())
        writeKeys(unnamed->second);
    for (const auto& section : sections_) {
        if (section.first.empty())
            continue;
        out << '\n' << '[' << firstLine(section.first) << ']' << '\n';
        writeKeys(section.second);
    }
    out.flush();
}

void IniProtocol::Clear()
{
    sections_.clear();
    currentSection_.clear();
}

// Looking up never creates a section or key, and a stored empty value is returned as it is.
std::string IniProtocol::GetValue(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const
{
    auto s = sections_.find(section);
    if (s == sections_.end())
        return defaultValue;
    auto k = s->second.find(key);
    return k == s->second.end() ? defaultValue : k->second;
}

// One less than the buffer LoadFrom uses, because of the closing NUL. A zero or negative maximum
// gives 0, so that every key with a non-empty first line is refused.
std::size_t IniProtocol::LongestLine() const
{
    return static_cast<std::size_t>(std::max<std::int32_t>(maxLineLength_, 1) - 1);
}

void IniProtocol::ReportLongLine(const std::string& what, std::size_t length) const
{
    // Level 0 passes every threshold: a setting that is not stored is always reported.
    Trace trace(true, 0);
    trace.Write("Settings value not stored: the line of " + what + " would have " + std::to_string(length) +
                " characters, more than the reader takes (" + std::to_string(LongestLine()) + ")");
}

bool IniProtocol::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    // A line longer than the reader takes would come back cut and end the
    // reading there, losing every line after it: such an entry is refused.
    const std::size_t valueLength = firstLineLength(value);
    // Counts what SaveTo will write: "Width" with "1280" is 5 + 1 + 4 = 10 characters, and without
    // a value just 5. Only first lines count, since the rest is never written.
    const std::size_t keyLine = firstLineLength(key) + (valueLength == 0 ? 0 : 1 + valueLength);
    // Tested before the section is looked up, so a refused key doesn't leave a new, empty section
    // behind.
    if (!key.empty() && keyLine > LongestLine()) {
        ReportLongLine("key \"" + shortened(key) + "\" in section [" + shortened(section) + "]", keyLine);
        return false;
    }
    auto s = sections_.find(section);
    if (s == sections_.end()) {
        // The two extra characters are the brackets; the unnamed part has no header. An existing
        // section passed this test when it was created.
        const std::size_t headerLine = section.empty() ? 0 : firstLineLength(section) + 2;
        if (headerLine > LongestLine()) {
            ReportLongLine("section [" + shortened(section) + "]", headerLine);
            return false;
        }
        s = sections_.emplace(section, Keys()).first;
    }
    if (key.empty())
        return true;
    // The last write's spelling wins: an entry stored before under other
    // letter case goes, and the key is stored as this call spells it.
    s->second.erase(key);
    // emplace doesn't overwrite an existing entry, so the erase before it is also what lets the
    // new value in.
    s->second.emplace(key, value);
    return true;
}

bool IniProtocol::HasSection(const std::string& section) const
{
    return sections_.find(section) != sections_.end();
}

bool IniProtocol::HasKey(const std::string& section, const std::string& key) const
{
    auto s = sections_.find(section);
    return s != sections_.end() && s->second.find(key) != s->second.end();
}

bool IniProtocol::HasKey(const std::string& key) const
{
    return HasKey(currentSection_, key);
}

// The current section's name stays set even when that section is removed, and the next write
// creates it again.
bool IniProtocol::RemoveSection(const std::string& section)
{
    return sections_.erase(section) != 0;
}

bool IniProtocol::RemoveSection()
{
    return RemoveSection(currentSection_);
}

bool IniProtocol::RemoveKey(const std::string& section, const std::string& key)
{
    auto s = sections_.find(section);
    if (s == sections_.end())
        return false;
    s->second.erase(key);
    return true;
}

bool IniProtocol::RemoveKey(const std::string& key)
{
    return RemoveKey(currentSection_, key);
}

// Adds to the lines already in the list. A key with an empty value gives "key=" here, whereas
// SaveTo writes only "key".
bool IniProtocol::GetSectionLines(const std::string& section, StringList& lines) const
{
    auto s = sections_.find(section);
    if (s == sections_.end())
        return false;
    for (const auto& entry : s->second)
        lines.Add(entry.first + "=" + entry.second);
    return true;
}

bool IniProtocol::GetSectionLines(StringList& lines) const
{
    return GetSectionLines(currentSection_, lines);
}

// An unknown section leaves the list as it was, just as a section without keys does.
void IniProtocol::GetKeys(const std::string& section, StringList& keys) const
{
    auto s = sections_.find(section);
    if (s == sections_.end())
        return;
    for (const auto& entry : s->second)
        keys.Add(entry.first);
}

void IniProtocol::GetKeys(StringList& keys) const
{
    GetKeys(currentSection_, keys);
}

} // namespace Tolvex
