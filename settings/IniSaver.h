// Settings kept in an INI file, by default beside the executable. The file
// is read once, by the constructor; Save writes the whole content back,
// including keys that no setting binds.
#pragma once

#include "settings/IniFile.h"
#include "settings/IniSettingsStore.h"

#include <memory>
#include <string>

namespace Tolvex {

// "Settings.ini", the application's settings file.
std::string DefaultSettingsFileName();

class IniSaver : public IniSettingsStore {
public:
    // useExecutableDirectory: the file lies in the executable's directory;
    // otherwise the name is used as it is (relative to the working directory).
    IniSaver(const std::string& fileName, bool useExecutableDirectory, bool saveOnDestroy);
    ~IniSaver() override;

    void Load();
    void Save();
    // Saves, then writes the same content to another path; true when written.
    bool SaveTo(const std::string& path);
    // Merges the file at path into the content, then loads every setting
    // (also when the file can't be opened). True when the file was read to
    // its end.
    bool LoadFrom(const std::string& path);

    IniFile& File() { return *file_; }
    // The executable's directory, ending with the separator.
    const std::string& Directory() const { return directory_; }
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<IniFile> file_;
    std::string directory_;
    std::string name_;
};

} // namespace Tolvex
