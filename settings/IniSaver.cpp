/*
 * Exchanges the store's content with other paths. The store itself is what travels, so keys bound
 * to no setting go along.
 */
#include "settings/IniSaver.h"

#include <fstream>
#include <sstream>

namespace Tolvex {

std::string DefaultSettingsFileName()
{
    return "Settings.ini";
}

bool IniSaver::SaveTo(const std::string& path)
{
    Save();
    std::ostringstream out;
    File().SaveTo(out);
    return WriteSettingsFile(path, out.str());
}

bool IniSaver::LoadFrom(const std::string& path)
{
    bool complete = false;
    std::ifstream in(path);
    if (in.is_open()) {
        File().LoadFrom(in);
        complete = in.eof() && !in.bad();
    }
    // Comes after the merge so that settings take the merged values.
    Load();
    return complete;
}

} // namespace Tolvex
