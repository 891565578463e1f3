/*
 * Runs the inherited parser and writer over string streams in place of a file.
 */
#include "settings/IniMemory.h"

#include <sstream>

namespace Tolvex {

IniMemory::IniMemory() : IniProtocol(DefaultMaxLineLength) {}

IniMemory::IniMemory(const std::string& text, std::int32_t maxLineLength) : IniProtocol(maxLineLength)
{
    FromText(text);
}

IniMemory::~IniMemory() = default;

std::string IniMemory::ToText()
{
    std::ostringstream out;
    SaveTo(out);
    return out.str();
}

void IniMemory::FromText(const std::string& text)
{
    // LoadFrom only merges, so old keys would survive without this.
    Clear();
    std::istringstream in(text);
    LoadFrom(in);
}

} // namespace Tolvex
