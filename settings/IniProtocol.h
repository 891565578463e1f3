// The settings protocol through which every typed setting loads and saves
// itself, and at the same time the in-memory INI store: sections of keys with
// text values, typed conversions, and the INI text format.
//
// INI text: "[name]" starts a section (the name runs to the last ']');
// "key=value" splits at the first '='; a line without '=' is a key with an
// empty value. Nothing is trimmed, quoted or escaped; there are no comments.
// Names compare case-insensitively (CompareNoCase) and are written in that
// order. A section keeps the spelling under which it was created; a key takes
// the spelling of its last write.
#pragma once

#include "foundation/text/StringList.h"
#include "foundation/text/StringUtils.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Tolvex {

class IniProtocol {
public:
    static constexpr std::int32_t DefaultMaxLineLength = 100000;

    explicit IniProtocol(std::int32_t maxLineLength = DefaultMaxLineLength);
    virtual ~IniProtocol();
    IniProtocol(const IniProtocol&) = delete;
    IniProtocol& operator=(const IniProtocol&) = delete;

    // Indexed lists use one key per item (key0, key1, ...); the others one
    // key holding the items joined with 0x03. Returns the list's count.
    virtual std::uint64_t ReadStringList(const std::string& key, StringList& list, bool indexed);
    virtual bool ReadBool(const std::string& key, bool defaultValue);
    virtual int ReadInt(const std::string& key, int defaultValue);
    virtual unsigned int ReadUInt(const std::string& key, unsigned int defaultValue);
    // 64-bit values live in two keys: the low half under the key, the high
    // half under the key followed by "_".
    virtual std::uint64_t ReadUInt64(const std::string& key, std::uint64_t defaultValue);
    virtual std::int64_t ReadInt64(const std::string& key, std::int64_t defaultValue);
    virtual float ReadFloat(const std::string& key, float defaultValue);
    virtual double ReadReal(const std::string& key, double defaultValue);
    virtual double ReadDouble(const std::string& key, double defaultValue);
    virtual std::string ReadString(const std::string& key, const std::string& defaultValue);
    // Arrays are stored as the hex digits of their bytes. A read fills the
    // vector from the start, grows it to the stored element count and never
    // shortens it; returns its element count (0 when nothing is stored).
    virtual std::size_t ReadBoolArray(const std::string& key, std::vector<std::uint8_t>& flags);
    virtual std::size_t ReadIntArray(const std::string& key, std::vector<std::int32_t>& values);
    virtual std::size_t ReadFloatArray(const std::string& key, std::vector<float>& values);

    // Every write stores through SetValue, so a value too long for the reader
    // is refused and traced.
    virtual void WriteStringList(const std::string& key, const StringList& list, bool indexed);
    virtual void WriteBool(const std::string& key, bool value);
    virtual void WriteInt(const std::string& key, int value);
    virtual void WriteUInt(const std::string& key, unsigned int value);
    virtual void WriteUInt64(const std::string& key, std::uint64_t value);
    virtual void WriteInt64(const std::string& key, std::int64_t value);
    virtual void WriteFloat(const std::string& key, float value);
    virtual void WriteReal(const std::string& key, double value);
    virtual void WriteDouble(const std::string& key, double value);
    virtual void WriteString(const std::string& key, const std::string& value);
    virtual void WriteBoolArray(const std::string& key, const std::vector<std::uint8_t>& flags);
    virtual void WriteIntArray(const std::string& key, const std::vector<std::int32_t>& values);
    virtual void WriteFloatArray(const std::string& key, const std::vector<float>& values);

    // Merges INI text into the content. Reading stops at the end of input,
    // at a read error, or after a line longer than the maximum line length
    // minus one (its first characters still count as a line).
    virtual void LoadFrom(std::istream& in);
    // Writes the whole content as INI text.
    virtual void SaveTo(std::ostream& out);
    // Removes every section and key and empties the current section.
    virtual void Clear();

    // The section on which the typed reads and writes work; empty means the
    // part outside every section.
    void SetCurrentSection(const std::string& section) { currentSection_ = section; }
    const std::string& CurrentSection() const { return currentSection_; }
    std::int32_t MaxLineLength() const { return maxLineLength_; }

    std::string GetValue(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Stores the value; an entry under the key in other letter case is
    // replaced. False, traced, when the line it would be written as is longer
    // than the reader takes (MaxLineLength minus one): the previous value
    // stays.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value);
    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    bool HasKey(const std::string& key) const;
    bool RemoveSection(const std::string& section);
    bool RemoveSection();
    // True whenever the section exists, whether or not it held the key.
    bool RemoveKey(const std::string& section, const std::string& key);
    bool RemoveKey(const std::string& key);
    // Appends "key=value" per key in key order; false when there is no such section.
    bool GetSectionLines(const std::string& section, StringList& lines) const;
    bool GetSectionLines(StringList& lines) const;
    void GetKeys(const std::string& section, StringList& keys) const;
    void GetKeys(StringList& keys) const;

private:
    std::size_t LongestLine() const;
    void ReportLongLine(const std::string& what, std::size_t length) const;

    struct NameLess {
        bool operator()(const std::string& first, const std::string& second) const
        {
            return CompareNoCase(first, second) < 0;
        }
    };
    using Keys = std::map<std::string, std::string, NameLess>;
    using Sections = std::map<std::string, Keys, NameLess>;

    std::string currentSection_;
    Sections sections_;
    std::int32_t maxLineLength_;
};

} // namespace Tolvex
