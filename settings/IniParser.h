// Settings kept in INI text held in memory, which the caller exchanges as
// one text. ToText does not save the settings first and FromText does not
// load them: call Save before and Load after.
#pragma once

#include "settings/IniMemory.h"
#include "settings/IniSettingsStore.h"

#include <memory>
#include <string>

namespace Tolvex {

class IniParser : public IniSettingsStore {
public:
    IniParser();
    ~IniParser() override;

    void Load();
    void Save();
    std::string ToText();
    void FromText(const std::string& text);
    IniMemory& Memory() { return *memory_; }

private:
    std::unique_ptr<IniMemory> memory_;
};

} // namespace Tolvex
