// The base of the settings stores: an ordered list of settings that load
// from and save to one protocol, in the order in which they were added.
#pragma once

#include "settings/IIniSaveable.h"
#include "settings/SettingRef.h"

#include <cstddef>
#include <vector>

namespace Tolvex {

class IniProtocol;

class IniSettingsStore {
public:
    IniSettingsStore() = default;
    virtual ~IniSettingsStore();
    IniSettingsStore(const IniSettingsStore&) = delete;
    IniSettingsStore& operator=(const IniSettingsStore&) = delete;

    // Keeps a clone of the setting; the caller's setting may be a temporary.
    void Add(const IIniSaveable& setting);
    void Clear();
    std::size_t Count() const { return settings_.size(); }
    void LoadAll(IniProtocol& protocol);
    void SaveAll(IniProtocol& protocol);

private:
    std::vector<SettingRef> settings_;
};

} // namespace Tolvex
