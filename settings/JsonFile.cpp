#include "settings/JsonFile.h"

#include "foundation/Trace.h"
#include "settings/IniFile.h"

#include <Poco/JSON/JSONException.h>

#include <fstream>
#include <sstream>

namespace Tolvex {

JsonFile::JsonFile(const std::string& path, bool noLoad, std::int32_t maxLineLength, bool saveOnDestroy)
    : JsonProtocol(maxLineLength), path_(path), saveOnDestroy_(saveOnDestroy)
{
    if (!noLoad)
        Load();
}

JsonFile::~JsonFile()
{
    if (saveOnDestroy_)
        Save();
}

void JsonFile::Load()
{
    std::ifstream in(path_);
    if (!in.is_open())
        return;
    try {
        LoadFrom(in);
    } catch (const Poco::JSON::JSONException& error) {
        Trace trace(true, 5);
        trace.Write("JSON Syntax is invalid. -- " + error.message());
    }
}

bool JsonFile::Save()
{
    std::ostringstream out;
    SaveTo(out);
    return WriteSettingsFile(path_, out.str());
}

} // namespace Tolvex
