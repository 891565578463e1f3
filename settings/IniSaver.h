// Settings kept in an INI file, by default beside the executable. The file
// is read once, by the constructor; Save writes the whole content back,
// including keys that no setting binds.
#pragma once

#include "settings/FileSaver.h"
#include "settings/IniFile.h"

#include <string>

namespace Tolvex {

// "Settings.ini", the application's settings file.
std::string DefaultSettingsFileName();

extern template class FileSaver<IniFile>;

class IniSaver : public FileSaver<IniFile> {
public:
    using FileSaver::FileSaver;

    // Saves, then writes the same content to another path; true when written.
    bool SaveTo(const std::string& path);
    // Merges the file at path into the content, then loads every setting
    // (also when the file can't be opened). True when the file was read to
    // its end.
    bool LoadFrom(const std::string& path);
};

} // namespace Tolvex
