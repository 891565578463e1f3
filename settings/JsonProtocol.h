// The settings protocol over a JSON document. Keys are key paths of
// Poco::Util::JSONConfiguration ("a.b", "list[2].name"); a setting's section
// plays no part in them. The INI part of the base stays empty.
//
// The protocol owns the document's root object and builds the configuration
// over it, so that the name/value access of JsonSaver can walk the document
// itself; loading or replacing the document keeps that root object.
#pragma once

#include "settings/IniProtocol.h"

#include <Poco/AutoPtr.h>
#include <Poco/JSON/Object.h>
#include <Poco/Util/JSONConfiguration.h>

#include <string>
#include <vector>

namespace Tolvex {

class JsonProtocol : public IniProtocol {
public:
    explicit JsonProtocol(std::int32_t maxLineLength = DefaultMaxLineLength);
    ~JsonProtocol() override;

    // The object holds "Size" and the array "Data"; the indexed flag plays no
    // part. A read gives at most as many items as "Data" holds.
    std::uint64_t ReadStringList(const std::string& key, StringList& list, bool indexed) override;
    bool ReadBool(const std::string& key, bool defaultValue) override;
    int ReadInt(const std::string& key, int defaultValue) override;
    unsigned int ReadUInt(const std::string& key, unsigned int defaultValue) override;
    std::uint64_t ReadUInt64(const std::string& key, std::uint64_t defaultValue) override;
    std::int64_t ReadInt64(const std::string& key, std::int64_t defaultValue) override;
    float ReadFloat(const std::string& key, float defaultValue) override;
    double ReadReal(const std::string& key, double defaultValue) override;
    double ReadDouble(const std::string& key, double defaultValue) override;
    std::string ReadString(const std::string& key, const std::string& defaultValue) override;
    // Array reads keep the vector's length: element i is read when key[i]
    // exists and keeps its value otherwise (every element does when the key
    // does not hold an array). They return the vector's length.
    std::size_t ReadBoolArray(const std::string& key, std::vector<std::uint8_t>& flags) override;
    std::size_t ReadIntArray(const std::string& key, std::vector<std::int32_t>& values) override;
    std::size_t ReadFloatArray(const std::string& key, std::vector<float>& values) override;

    void WriteStringList(const std::string& key, const StringList& list, bool indexed) override;
    void WriteBool(const std::string& key, bool value) override;
    void WriteInt(const std::string& key, int value) override;
    void WriteUInt(const std::string& key, unsigned int value) override;
    void WriteUInt64(const std::string& key, std::uint64_t value) override;
    void WriteInt64(const std::string& key, std::int64_t value) override;
    void WriteFloat(const std::string& key, float value) override;
    void WriteReal(const std::string& key, double value) override;
    void WriteDouble(const std::string& key, double value) override;
    void WriteString(const std::string& key, const std::string& value) override;
    void WriteBoolArray(const std::string& key, const std::vector<std::uint8_t>& flags) override;
    void WriteIntArray(const std::string& key, const std::vector<std::int32_t>& values) override;
    void WriteFloatArray(const std::string& key, const std::vector<float>& values) override;

    // Replaces the document by the parsed text. Poco::JSON::JSONException for
    // malformed text or a text whose top level is not an object, and
    // Poco::SyntaxException for a number the parser can't hold; the
    // document is then unchanged.
    void LoadFrom(std::istream& in) override;
    // The document, indented by 2, in a form that LoadFrom reads back equal:
    // NaN and the infinities are written as the texts "nan", "inf" and
    // "-inf", which the number reads take back; bytes of names and texts that
    // are not UTF-8 (and a NUL in a name) are written as private-use
    // characters (U+10FE00 plus the byte) that LoadFrom turns back into
    // those bytes.
    void SaveTo(std::ostream& out) override;

    std::size_t ReadDoubleArray(const std::string& key, std::vector<double>& values);
    void WriteDoubleArray(const std::string& key, const std::vector<double>& values);
    // Appends key[0], key[1], ... up to the first index that does not exist;
    // nothing when the key does not hold an array.
    void ReadStringArray(const std::string& key, std::vector<std::string>& values);
    void WriteStringArray(const std::string& key, const std::vector<std::string>& values);

    Poco::Util::JSONConfiguration& Configuration() { return *configuration_; }
    // The root object of the document.
    const Poco::JSON::Object::Ptr& Document() const { return root_; }
    // Makes the document hold the members of the given object.
    void ReplaceDocument(const Poco::JSON::Object::Ptr& object);

private:
    // The element count of the array at the key; 0 for anything else.
    std::size_t ArrayLength(const std::string& key) const;
    // getDouble that also takes the texts of the non-finite numbers.
    double DoubleAt(const std::string& key, double defaultValue) const;
    double DoubleAt(const std::string& key) const;

    Poco::JSON::Object::Ptr root_;
    Poco::AutoPtr<Poco::Util::JSONConfiguration> configuration_;
};

} // namespace Tolvex
