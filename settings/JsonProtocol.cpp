#include "settings/JsonProtocol.h"

#include "foundation/NumberConvert.h"

#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Parser.h>

#include <istream>
#include <ostream>

namespace Tolvex {

namespace {
std::string element(const std::string& key, std::size_t index)
{
    return key + "[" + IntToString(static_cast<std::int32_t>(index)) + "]";
}
} // namespace

JsonProtocol::JsonProtocol(std::int32_t maxLineLength)
    : IniProtocol(maxLineLength), root_(new Poco::JSON::Object()),
      configuration_(new Poco::Util::JSONConfiguration(root_))
{
}

JsonProtocol::~JsonProtocol() = default;

std::uint64_t JsonProtocol::ReadStringList(const std::string& key, StringList& list, bool)
{
    list.Clear();
    const unsigned int count = configuration_->getUInt(key + ".Size", 0);
    // The stored count is only trusted as far as the array goes, so a wrong
    // "Size" can neither invent items nor make the loop run for long.
    for (unsigned int i = 0; i < count; ++i) {
        const std::string itemKey = key + ".Data" + element(std::string(), i);
        if (!configuration_->has(itemKey))
            break;
        list.Add(configuration_->getString(itemKey));
    }
    return list.Count();
}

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
    return static_cast<float>(configuration_->getDouble(key, static_cast<double>(defaultValue)));
}

double JsonProtocol::ReadReal(const std::string& key, double defaultValue)
{
    return ReadDouble(key, defaultValue);
}

double JsonProtocol::ReadDouble(const std::string& key, double defaultValue)
{
    return configuration_->getDouble(key, defaultValue);
}

std::string JsonProtocol::ReadString(const std::string& key, const std::string& defaultValue)
{
    return configuration_->getString(key, defaultValue);
}

std::size_t JsonProtocol::ReadBoolArray(const std::string& key, std::vector<std::uint8_t>& flags)
{
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (configuration_->has(element(key, i)))
            flags[i] = configuration_->getBool(element(key, i)) ? 1 : 0;
    return flags.size();
}

std::size_t JsonProtocol::ReadIntArray(const std::string& key, std::vector<std::int32_t>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        if (configuration_->has(element(key, i)))
            values[i] = configuration_->getInt(element(key, i));
    return values.size();
}

std::size_t JsonProtocol::ReadFloatArray(const std::string& key, std::vector<float>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        if (configuration_->has(element(key, i)))
            values[i] = static_cast<float>(configuration_->getDouble(element(key, i)));
    return values.size();
}

std::size_t JsonProtocol::ReadDoubleArray(const std::string& key, std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        if (configuration_->has(element(key, i)))
            values[i] = configuration_->getDouble(element(key, i));
    return values.size();
}

void JsonProtocol::ReadStringArray(const std::string& key, std::vector<std::string>& values)
{
    for (std::size_t i = 0; configuration_->has(element(key, i)); ++i)
        values.push_back(configuration_->getString(element(key, i)));
}

void JsonProtocol::WriteStringList(const std::string& key, const StringList& list, bool)
{
    configuration_->setInt(key + ".Size", static_cast<int>(list.Count()));
    for (std::uint64_t i = 0; i < list.Count(); ++i)
        configuration_->setString(key + ".Data" + element(std::string(), static_cast<std::size_t>(i)), list.At(i));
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
    configuration_->setDouble(key, value);
}

void JsonProtocol::WriteString(const std::string& key, const std::string& value)
{
    configuration_->setString(key, value);
}

void JsonProtocol::WriteBoolArray(const std::string& key, const std::vector<std::uint8_t>& flags)
{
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
    const Poco::Dynamic::Var result = parser.parse(in);
    if (result.type() != typeid(Poco::JSON::Object::Ptr))
        throw Poco::JSON::JSONException("Expected a JSON object at the top level");
    ReplaceDocument(result.extract<Poco::JSON::Object::Ptr>());
}

void JsonProtocol::SaveTo(std::ostream& out)
{
    configuration_->save(out, 2);
}

void JsonProtocol::ReplaceDocument(const Poco::JSON::Object::Ptr& object)
{
    if (object.get() == root_.get())
        return;
    root_->clear();
    for (const auto& name : object->getNames())
        root_->set(name, object->get(name));
}

} // namespace Tolvex
