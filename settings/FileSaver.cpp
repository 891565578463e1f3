/*
 * Moves settings between bound variables and one file object, created up front and held until
 * destruction. Load and Save use the inherited LoadAll and SaveAll.
 */
#include "settings/FileSaver.h"

#include "foundation/files/CommandLineArguments.h"
#include "settings/IniFile.h"
#include "settings/JsonFile.h"

namespace Tolvex {

template <class FileType>
FileSaver<FileType>::FileSaver(const std::string& fileName, bool useExecutableDirectory, bool saveOnDestroy)
    : directory_(ExecutableDirectory()), name_(fileName),
      file_(std::make_unique<FileType>(useExecutableDirectory ? directory_ + name_ : name_, false,
                                       IniProtocol::DefaultMaxLineLength, saveOnDestroy))
{
}

template <class FileType>
FileSaver<FileType>::~FileSaver()
{
    file_.reset(); // writes the file first when it was made with save-on-destroy
}

template <class FileType>
void FileSaver<FileType>::Load()
{
    LoadAll(*file_);
}

template <class FileType>
void FileSaver<FileType>::Save()
{
    // Must precede the disk write, which would otherwise store old values.
    SaveAll(*file_);
    file_->Save();
}

// The template bodies are visible only here, so another file type needs its own line.
template class FileSaver<IniFile>;
template class FileSaver<JsonFile>;

} // namespace Tolvex
