/*
 * Joins the settings list to one owned in-memory store: Save fills it from the settings, Load
 * hands it back.
 */
#include "settings/IniParser.h"

namespace Tolvex {

IniParser::IniParser() : memory_(new IniMemory()) {}

IniParser::~IniParser()
{
    memory_.reset();
}

void IniParser::Load()
{
    LoadAll(*memory_);
}

void IniParser::Save()
{
    SaveAll(*memory_);
}

std::string IniParser::ToText()
{
    return memory_->ToText();
}

void IniParser::FromText(const std::string& text)
{
    memory_->FromText(text);
}

} // namespace Tolvex
