// The part the INI and JSON savers share: a settings store bound to one file
// of its kind, by default beside the executable. The file is read once, by
// the constructor; Save writes every setting into it and the whole content
// to disk, including keys that no setting binds.
#pragma once

#include "settings/IniSettingsStore.h"

#include <memory>
#include <string>

namespace Tolvex {

// FileType: IniFile or JsonFile, compiled once for each in FileSaver.cpp.
template <class FileType>
class FileSaver : public IniSettingsStore {
public:
    // useExecutableDirectory: the file lies in the executable's directory;
    // otherwise the name is used as it is (relative to the working directory).
    FileSaver(const std::string& fileName, bool useExecutableDirectory, bool saveOnDestroy);
    ~FileSaver() override;

    void Load();
    void Save();

    FileType& File() { return *file_; }
    // The executable's directory, ending with the separator.
    const std::string& Directory() const { return directory_; }
    const std::string& Name() const { return name_; }

private:
    // In this order: the file's path is made of the first two.
    std::string directory_;
    std::string name_;
    std::unique_ptr<FileType> file_;
};

} // namespace Tolvex
