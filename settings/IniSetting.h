// A typed setting of value type T with a default given as D. The bound
// variable is not owned and must outlive the setting and all its clones.
// Instances: IniSetting<std::string, const char*> and
// IniSetting<unsigned int, int>.
#pragma once

#include "settings/IIniSaveable.h"
#include "settings/IniProtocol.h"

#include <string>

namespace Tolvex {

template <typename T, typename D>
class IniSetting;

namespace IniSettingDetail {
// How a value type is read and written through the protocol, and how its
// default is kept (a text default is kept as its own copy).
template <typename T, typename D>
struct Access;

template <>
struct Access<std::string, const char*> {
    using Stored = std::string;
    static Stored Keep(const char* value) { return value ? std::string(value) : std::string(); }
    static std::string Read(IniProtocol& protocol, const std::string& key, const Stored& defaultValue)
    {
        return protocol.ReadString(key, defaultValue);
    }
    static void Write(IniProtocol& protocol, const std::string& key, const std::string& value)
    {
        protocol.WriteString(key, value);
    }
};

template <>
struct Access<unsigned int, int> {
    using Stored = int;
    static Stored Keep(int value) { return value; }
    static unsigned int Read(IniProtocol& protocol, const std::string& key, Stored defaultValue)
    {
        return protocol.ReadUInt(key, static_cast<unsigned int>(defaultValue));
    }
    static void Write(IniProtocol& protocol, const std::string& key, unsigned int value)
    {
        protocol.WriteUInt(key, value);
    }
};
} // namespace IniSettingDetail

template <typename T, typename D>
class IniSetting : public IIniSaveable {
    using Access = IniSettingDetail::Access<T, D>;

public:
    IniSetting(const std::string& section, const std::string& key, T* target, D defaultValue)
        : section_(section), key_(key), target_(target), default_(Access::Keep(defaultValue))
    {
    }

    void Save(IniProtocol& protocol) override
    {
        protocol.SetCurrentSection(section_);
        Access::Write(protocol, key_, *target_);
        protocol.SetCurrentSection(std::string());
    }

    void Load(IniProtocol& protocol) override
    {
        protocol.SetCurrentSection(section_);
        *target_ = Access::Read(protocol, key_, default_);
        protocol.SetCurrentSection(std::string());
    }

    IIniSaveable* Clone() const override { return new IniSetting(*this); }

    const std::string& Section() const { return section_; }
    const std::string& Key() const { return key_; }

private:
    std::string section_;
    std::string key_; // used verbatim
    T* target_;
    typename Access::Stored default_;
};

} // namespace Tolvex
