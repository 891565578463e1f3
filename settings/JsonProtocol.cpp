/*
 * Serves typed reads and writes from one tree of JSON objects, mostly through a Poco configuration
 * laid over root_. Array lengths and the texts of non-finite numbers are looked up by a separate
 * query on that same root. The tree in memory holds names and texts as raw bytes; LoadFrom and
 * SaveTo cross to and from the file form, each by building a mapped copy of the whole tree. The
 * root object is emptied and refilled on a load, not exchanged, because the configuration shares
 * it.
 */
#include "settings/JsonProtocol.h"

#include "foundation/text/NumberConvert.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Query.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace Tolvex {

namespace {

std::string element(const std::string& key, std::size_t index)
{
    // Key "list" and index 2 give "list[2]"; an empty key gives just "[2]", which the string list
    // methods append after ".Data".
    return key + "[" + IntToString(static_cast<std::int32_t>(index)) + "]";
}

// JSON has no form for NaN and the infinities; the store writes them as these
// texts, and its number reads take them back.
const char* const kNaN = "nan";
const char* const kInfinity = "inf";
const char* const kMinusInfinity = "-inf";

// The value must be NaN or an infinity: the sign test below would name any finite number an
// infinity too.
const char* nonFiniteText(double value)
{
    if (std::isnan(value))
        return kNaN;
    return value > 0 ? kInfinity : kMinusInfinity;
}

// Returns false and leaves the result alone unless the value is a string that matches one of the
// three texts exactly, so "NaN" or "12" falls through to the caller's ordinary conversion.
bool nonFiniteValue(const Poco::Dynamic::Var& value, double& result)
{
    // extract needs the exact stored type and throws on another one, so numbers and absent values
    // have to leave here.
    if (!value.isString())
        return false;
    const std::string& text = value.extract<std::string>();
    if (text == kNaN)
        result = std::numeric_limits<double>::quiet_NaN();
    else if (text == kInfinity)
        result = std::numeric_limits<double>::infinity();
    else if (text == kMinusInfinity)
        result = -std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

// Texts are byte strings, but a JSON file holds UTF-8 and the parser refuses
// anything else; it also cuts a member name at a NUL. Each byte that is not
// part of a valid UTF-8 sequence, and a NUL in a member name, is written as
// the private-use character U+10FE00 plus the byte's value; reading turns
// those characters back into the bytes. A text that holds such a character
// itself has its bytes written the same way, so every text reads back as the
// bytes it was.
constexpr std::uint32_t kEscapeBase = 0x10FE00;

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the top bits 10, which is the range 0x80 to 0xBF.
    return (byte & 0xC0) == 0x80;
}

unsigned char byteAt(const std::string& text, std::size_t at)
{
    // char may be signed; without the cast a byte such as 0xE9 would compare as a negative number
    // and fail every range test.
    return static_cast<unsigned char>(text[at]);
}

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t sequenceLength(const std::string& text, std::size_t at)
{
    // The position must lie inside the text; nothing here checks it for the lead byte.
    const unsigned char lead = byteAt(text, at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length test has to come first, as it keeps the reads of the second byte and of those
    // after it inside the text. A text that ends in E2 82 gives 0 here, since three bytes are
    // needed and two remain.
    if (at + length > text.size() || byteAt(text, at + 1) < low || byteAt(text, at + 1) > high)
        return 0;
    // Only the second byte has ranges that depend on the lead; the third and fourth may be any
    // continuation byte.
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byteAt(text, at + i)))
            return 0;
    return length;
}

// Whether a valid four-byte sequence at text[at] is one of the escape
// characters; gives the byte it stands for.
bool isEscape(const std::string& text, std::size_t at, unsigned char& byte)
{
    // U+10FE00 to U+10FEFF encode as F4 8F, then B8 to BB, then 80 to BF. The mask 0xFC lets
    // exactly those four third bytes pass.
    if (at + 4 > text.size() || byteAt(text, at) != 0xF4 || byteAt(text, at + 1) != 0x8F ||
        (byteAt(text, at + 2) & 0xFC) != 0xB8 || !isContinuation(byteAt(text, at + 3)))
        return false;
    // The third byte carries the top two bits and the fourth the lower six: F4 8F BB A9 gives 3 <<
    // 6 | 0x29, which is 0xE9.
    byte = static_cast<unsigned char>(((byteAt(text, at + 2) & 0x03) << 6) | (byteAt(text, at + 3) & 0x3F));
    return true;
}

void appendEscaped(std::string& out, unsigned char byte)
{
    // The low eight bits of the base are zero, so adding a byte never carries and isEscape can
    // take the byte back out of the low bits. Byte 0xE9 gives U+10FEE9, written as F4 8F BB A9.
    const std::uint32_t code = kEscapeBase + byte;
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

std::string toFileText(const std::string& text, bool escapeNul)
{
    // Names and texts differ only in the NUL: it counts as plain in a text and has to be escaped
    // in a name.
    const auto plain = [escapeNul](char c) {
        return static_cast<unsigned char>(c) < 0x80 && (c != '\0' || !escapeNul);
    };
    // Pure ASCII needs no mapping and takes this short way out.
    if (std::all_of(text.begin(), text.end(), plain))
        return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        unsigned char ignored = 0;
        // Three things are escaped: a byte that starts no valid sequence, a character that already
        // looks like an escape, and a NUL where names are written. Without the second case a text
        // holding U+10FEE9 would read back as the single byte 0xE9.
        if (length == 0 || (length == 4 && isEscape(text, at, ignored)) || (escapeNul && text[at] == '\0')) {
            // An invalid byte has length 0 but must still advance by one, or the loop would not
            // end. A lookalike escape is taken as its four bytes and becomes four escapes, 16
            // bytes in all.
            const std::size_t count = std::max<std::size_t>(length, 1);
            for (std::size_t i = 0; i < count; ++i)
                appendEscaped(out, byteAt(text, at + i));
            at += count;
        } else {
            // A valid sequence is copied whole, so the next round starts on a lead byte again.
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string nameToFile(const std::string& text)
{
    return toFileText(text, true);
}

std::string textToFile(const std::string& text)
{
    return toFileText(text, false);
}

std::string fromFileText(const std::string& text)
{
    // Every escape starts with these two bytes, so a text without them has nothing to turn back.
    if (text.find("\xF4\x8F") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        unsigned char byte = 0;
        // The test may run at every byte offset, because 0xF4 occurs in valid UTF-8 only as a lead
        // byte and can't match inside another character. Decoded bytes are not looked at again, so
        // an escaped lookalike comes out as its original four bytes.
        if (isEscape(text, at, byte)) {
            out += static_cast<char>(byte);
            at += 4;
        } else {
            out += text[at++];
        }
    }
    return out;
}

using TextMapping = std::string (*)(const std::string&);

// A copy of the value in which every member name and text went through its
// mapping; with forFile, non-finite numbers become their texts as well.
Poco::Dynamic::Var mapped(const Poco::Dynamic::Var& value, TextMapping names, TextMapping texts, bool forFile)
{
    // Poco can hold an object by pointer or by value; both are brought to a pointer so that one
    // loop serves them. Arrays are treated the same way below.
    if (value.type() == typeid(Poco::JSON::Object::Ptr) || value.type() == typeid(Poco::JSON::Object)) {
        const Poco::JSON::Object::Ptr source = value.type() == typeid(Poco::JSON::Object::Ptr)
                                                   ? value.extract<Poco::JSON::Object::Ptr>()
                                                   : new Poco::JSON::Object(value.extract<Poco::JSON::Object>());
        // The members go into a new object and the source stays untouched, so saving does not
        // alter the live document.
        Poco::JSON::Object::Ptr copy = new Poco::JSON::Object();
        if (source.isNull())
            return copy;
        for (const auto& member : *source)
            copy->set(names(member.first), mapped(member.second, names, texts, forFile));
        return copy;
    }
    if (value.type() == typeid(Poco::JSON::Array::Ptr) || value.type() == typeid(Poco::JSON::Array)) {
        const Poco::JSON::Array::Ptr source = value.type() == typeid(Poco::JSON::Array::Ptr)
                                                  ? value.extract<Poco::JSON::Array::Ptr>()
                                                  : new Poco::JSON::Array(value.extract<Poco::JSON::Array>());
        Poco::JSON::Array::Ptr copy = new Poco::JSON::Array();
        if (source.isNull())
            return copy;
        // Every element is added, nulls included, so the indexes in the copy match those in the
        // source.
        for (std::size_t i = 0; i < source->size(); ++i)
            copy->add(mapped(source->get(static_cast<unsigned int>(i)), names, texts, forFile));
        return copy;
    }
    if (value.isString())
        return texts(value.extract<std::string>());
    // Only these two types can hold a non-finite number. On reading, forFile is false and the
    // texts "nan", "inf" and "-inf" stay texts.
    if (forFile && (value.type() == typeid(double) || value.type() == typeid(float))) {
        const double number = value.convert<double>();
        if (!std::isfinite(number))
            return std::string(nonFiniteText(number));
    }
    // Integers, booleans, finite numbers and nulls are the same in both forms.
    return value;
}

} // namespace

// root_ is declared before configuration_ and so is built first; with the members swapped the
// configuration would be given a pointer not yet constructed.
JsonProtocol::JsonProtocol(std::int32_t maxLineLength)
    : IniProtocol(maxLineLength), root_(new Poco::JSON::Object()),
      configuration_(new Poco::Util::JSONConfiguration(root_))
{
}

JsonProtocol::~JsonProtocol() = default;

// An absent key finds an empty value, which matches neither array type and ends in 0.
std::size_t JsonProtocol::ArrayLength(const std::string& key) const
{
    // The configuration's own lookup applies an index to a value that is not
    // an array by returning the value itself, for every index: only a real
    // array has elements.
    const Poco::Dynamic::Var value = Poco::JSON::Query(root_).find(key);
    if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
        const auto array = value.extract<Poco::JSON::Array::Ptr>();
        return array.isNull() ? 0 : array->size();
    }
    if (value.type() == typeid(Poco::JSON::Array))
        return value.extract<Poco::JSON::Array>().size();
    return 0;
}

// The three texts are recognised first, and everything else, including an absent key, is left to
// getDouble and its default.
double JsonProtocol::DoubleAt(const std::string& key, double defaultValue) const
{
    double result = 0;
    if (nonFiniteValue(Poco::JSON::Query(root_).find(key), result))
        return result;
    return configuration_->getDouble(key, defaultValue);
}

// Without a default getDouble throws for an absent key, so the array reads check has() before they
// call this.
double JsonProtocol::DoubleAt(const std::string& key) const
{
    double result = 0;
    if (nonFiniteValue(Poco::JSON::Query(root_).find(key), result))
        return result;
    return configuration_->getDouble(key);
}

// Reads min(Size, length of Data) items: a Size of 5 over 3 elements gives 3, a Size of 2 gives
// the first 2, and a missing Size gives none.
std::uint64_t JsonProtocol::ReadStringList(const std::string& key, StringList& list, bool)
{
    list.Clear();
    // The stored count is only trusted as far as the array goes, so a wrong
    // "Size" can neither invent items nor make the loop run for long.
    const std::size_t count =
        std::min<std::size_t>(configuration_->getUInt(key + ".Size", 0), ArrayLength(key + ".Data"));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string itemKey = key + ".Data" + element(std::string(), i);
        // An element the configuration reports as absent, such as a null, ends the list early.
        if (!configuration_->has(itemKey))
            break;
        list.Add(configuration_->getString(itemKey));
    }
    return list.Count();
}

// As in the other scalar reads, the default stands for an absent key; a value that is present but
// can't be converted makes the configuration throw.
bool JsonProtocol::ReadBool(const std::string& key, bool defaultValue)
{
    return configuration_->getBool(key, defaultValue);
}

int JsonProtocol::ReadInt(const std::string& key, int defaultValue)
{
    return configuration_->getInt(key, defaultValue);
}

unsigned int JsonProtocol::ReadUInt(const std::string& key, unsigned int defaultValue)
{
    return configuration_->getUInt(key, defaultValue);
}

std::uint64_t JsonProtocol::ReadUInt64(const std::string& key, std::uint64_t defaultValue)
{
    return configuration_->getUInt64(key, defaultValue);
}

std::int64_t JsonProtocol::ReadInt64(const std::string& key, std::int64_t defaultValue)
{
    return configuration_->getInt64(key, defaultValue);
}

float JsonProtocol::ReadFloat(const std::string& key, float defaultValue)
{
    // A float widened to double by WriteFloat narrows back to the same value here.
    return static_cast<float>(DoubleAt(key, static_cast<double>(defaultValue)));
}

double JsonProtocol::ReadReal(const std::string& key, double defaultValue)
{
    // Goes through the virtual ReadDouble, so an override of that one governs both.
    return ReadDouble(key, defaultValue);
}

double JsonProtocol::ReadDouble(const std::string& key, double defaultValue)
{
    return DoubleAt(key, defaultValue);
}

std::string JsonProtocol::ReadString(const std::string& key, const std::string& defaultValue)
{
    return configuration_->getString(key, defaultValue);
}

std::size_t JsonProtocol::ReadBoolArray(const std::string& key, std::vector<std::uint8_t>& flags)
{
    // The caller sizes the vector beforehand, and an empty one reads nothing. With 4 flags and 2
    // stored elements, the loop stops after index 1 and the result is still 4.
    const std::size_t stored = std::min(flags.size(), ArrayLength(key));
    for (std::size_t i = 0; i < stored; ++i)
        if (configuration_->has(element(key, i)))
            flags[i] = configuration_->getBool(element(key, i)) ? 1 : 0;
    return flags.size();
}

std::size_t JsonProtocol::ReadIntArray(const std::string& key, std::vector<std::int32_t>& values)
{
    const std::size_t stored = std::min(values.size(), ArrayLength(key));
    for (std::size_t i = 0; i < stored; ++i)
        if (configuration_->has(element(key, i)))
            values[i] = configuration_->getInt(element(key, i));
    return values.size();
}

std::size_t JsonProtocol::ReadFloatArray(const std::string& key, std::vector<float>& values)
{
    // The elements go through DoubleAt and not straight to getDouble, so that non-finite ones
    // saved as texts are read back.
    const std::size_t stored = std::min(values.size(), ArrayLength(key));
    for (std::size_t i = 0; i < stored; ++i)
        if (configuration_->has(element(key, i)))
            values[i] = static_cast<float>(DoubleAt(element(key, i)));
    return values.size();
}

std::size_t JsonProtocol::ReadDoubleArray(const std::string& key, std::vector<double>& values)
{
    const std::size_t stored = std::min(values.size(), ArrayLength(key));
    for (std::size_t i = 0; i < stored; ++i)
        if (configuration_->has(element(key, i)))
            values[i] = DoubleAt(element(key, i));
    return values.size();
}

void JsonProtocol::ReadStringArray(const std::string& key, std::vector<std::string>& values)
{
    // The vector grows here and needs no size beforehand. The bound matters for a key with a plain
    // value, where has() would be true for every index and the loop would not end.
    const std::size_t stored = ArrayLength(key);
    for (std::size_t i = 0; i < stored && configuration_->has(element(key, i)); ++i)
        values.push_back(configuration_->getString(element(key, i)));
}

void JsonProtocol::WriteStringList(const std::string& key, const StringList& list, bool)
{
    // Size decides how many items a later read gives: writing 2 items over 3 leaves the third in
    // Data, and the Size of 2 hides it.
    configuration_->setInt(key + ".Size", static_cast<int>(list.Count()));
    std::size_t i = 0;
    for (const std::string& item : list)
        configuration_->setString(key + ".Data" + element(std::string(), i++), item);
}

void JsonProtocol::WriteBool(const std::string& key, bool value)
{
    configuration_->setBool(key, value);
}

void JsonProtocol::WriteInt(const std::string& key, int value)
{
    configuration_->setInt(key, value);
}

void JsonProtocol::WriteUInt(const std::string& key, unsigned int value)
{
    configuration_->setUInt(key, value);
}

void JsonProtocol::WriteUInt64(const std::string& key, std::uint64_t value)
{
    configuration_->setUInt64(key, value);
}

void JsonProtocol::WriteInt64(const std::string& key, std::int64_t value)
{
    configuration_->setInt64(key, value);
}

void JsonProtocol::WriteFloat(const std::string& key, float value)
{
    configuration_->setDouble(key, static_cast<double>(value));
}

void JsonProtocol::WriteReal(const std::string& key, double value)
{
    WriteDouble(key, value);
}

void JsonProtocol::WriteDouble(const std::string& key, double value)
{
    // A NaN or an infinity goes in as a number; it becomes a text only in the copy that SaveTo
    // makes.
    configuration_->setDouble(key, value);
}

void JsonProtocol::WriteString(const std::string& key, const std::string& value)
{
    configuration_->setString(key, value);
}

void JsonProtocol::WriteBoolArray(const std::string& key, const std::vector<std::uint8_t>& flags)
{
    // Any nonzero flag is stored as true, so a 5 reads back as 1.
    for (std::size_t i = 0; i < flags.size(); ++i)
        configuration_->setBool(element(key, i), flags[i] != 0);
}

void JsonProtocol::WriteIntArray(const std::string& key, const std::vector<std::int32_t>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        configuration_->setInt(element(key, i), values[i]);
}

void JsonProtocol::WriteFloatArray(const std::string& key, const std::vector<float>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        configuration_->setDouble(element(key, i), static_cast<double>(values[i]));
}

void JsonProtocol::WriteDoubleArray(const std::string& key, const std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        configuration_->setDouble(element(key, i), values[i]);
}

void JsonProtocol::WriteStringArray(const std::string& key, const std::vector<std::string>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        configuration_->setString(element(key, i), values[i]);
}

void JsonProtocol::LoadFrom(std::istream& in)
{
    Poco::JSON::Parser parser;
    // A parse error leaves by exception here, before the document has been touched.
    const Poco::Dynamic::Var result = parser.parse(in);
    if (result.type() != typeid(Poco::JSON::Object::Ptr))
        throw Poco::JSON::JSONException("Expected a JSON object at the top level");
    // The mapped copy is complete before ReplaceDocument clears anything, so a failure while
    // mapping also keeps the old document.
    ReplaceDocument(mapped(result, fromFileText, fromFileText, false).extract<Poco::JSON::Object::Ptr>());
}

void JsonProtocol::SaveTo(std::ostream& out)
{
    // The same text as the configuration's own save, from a copy in which
    // whatever JSON can't hold has its readable form.
    mapped(root_, nameToFile, textToFile, true).extract<Poco::JSON::Object::Ptr>()->stringify(out, 2);
}

void JsonProtocol::ReplaceDocument(const Poco::JSON::Object::Ptr& object)
{
    // Given its own root, the clear below would empty the very object whose members are to be
    // copied.
    if (object.get() == root_.get())
        return;
    // The object is cleared in place because the configuration points to it; a new object in root_
    // would leave the configuration reading the old one.
    root_->clear();
    // Only the top level is copied: nested objects and arrays held by pointer are then shared with
    // the given object.
    for (const auto& name : object->getNames())
        root_->set(name, object->get(name));
}

} // namespace Tolvex
