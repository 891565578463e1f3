/*
 * Binds the in-memory store to a path. Loading parses the stream straight into the store, while
 * saving renders the whole text first and hands it to WriteSettingsFile in one piece.
 */
#include "settings/IniFile.h"

#include "foundation/diagnostics/Trace.h"
#include "foundation/files/FileUtils.h"

#include <fstream>
#include <sstream>

namespace Tolvex {

bool WriteSettingsFile(const std::string& path, const std::string& text)
{
    if (WriteFileAtomically(path, text))
        return true;
    // Level 0 passes every threshold: a lost settings write is always reported.
    Trace trace(true, 0);
    trace.Write("Settings file can't be written, it keeps its previous content: " + path);
    return false;
}

IniFile::IniFile(const std::string& path, bool noLoad, std::int32_t maxLineLength, bool saveOnDestroy)
    : IniProtocol(maxLineLength), path_(path), saveOnDestroy_(saveOnDestroy)
{
    if (!noLoad)
        Load();
}

IniFile::~IniFile()
{
    // The result is dropped, so only the trace tells of a failed write here.
    if (saveOnDestroy_)
        Save();
}

bool IniFile::Load()
{
    std::ifstream in(path_);
    if (!in.is_open())
        return false;
    LoadFrom(in);
    // An overlong line stops the parser before the end: false, though earlier lines are already
    // merged.
    return in.eof() && !in.bad();
}

bool IniFile::Save()
{
    std::ostringstream out;
    SaveTo(out);
    return WriteSettingsFile(path_, out.str());
}

} // namespace Tolvex
