/*
 * Passes the protocol to the settings one by one. Where two write the same key, the later one
 * wins.
 */
#include "settings/IniSettingsStore.h"

namespace Tolvex {

IniSettingsStore::~IniSettingsStore() = default;

void IniSettingsStore::Add(const IIniSaveable& setting)
{
    settings_.emplace_back(setting.Clone());
}

void IniSettingsStore::Clear()
{
    // Text already saved to a protocol stays there.
    settings_.clear();
}

void IniSettingsStore::LoadAll(IniProtocol& protocol)
{
    for (auto& setting : settings_)
        setting->Load(protocol);
}

void IniSettingsStore::SaveAll(IniProtocol& protocol)
{
    for (auto& setting : settings_)
        setting->Save(protocol);
}

} // namespace Tolvex
