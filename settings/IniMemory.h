// The INI store over one text held in memory.
#pragma once

#include "settings/IniProtocol.h"

#include <string>

namespace Tolvex {

class IniMemory : public IniProtocol {
public:
    IniMemory();
    IniMemory(const std::string& text, std::int32_t maxLineLength);
    ~IniMemory() override;

    // The text that SaveTo writes.
    std::string ToText();
    // Replaces the whole content by the parsed text.
    void FromText(const std::string& text);
};

} // namespace Tolvex
