#include "settings/IniSaver.h"

#include "foundation/files/CommandLineArguments.h"

#include <fstream>
#include <sstream>

namespace Tolvex {

std::string DefaultSettingsFileName()
{
    return "Settings.ini";
}

namespace {
std::string executableDirectory()
{
    FilePath path = GetExecutablePath();
    return GetParentDirectory(path);
}
} // namespace

IniSaver::IniSaver(const std::string& fileName, bool useExecutableDirectory, bool saveOnDestroy)
    : directory_(executableDirectory()), name_(fileName)
{
    const std::string path = useExecutableDirectory ? directory_ + name_ : name_;
    file_.reset(new IniFile(path, false, IniProtocol::DefaultMaxLineLength, saveOnDestroy));
}

IniSaver::~IniSaver()
{
    file_.reset(); // writes the file first when it was made with save-on-destroy
}

void IniSaver::Load()
{
    LoadAll(*file_);
}

void IniSaver::Save()
{
    SaveAll(*file_);
    file_->Save();
}

bool IniSaver::SaveTo(const std::string& path)
{
    Save();
    std::ostringstream out;
    file_->SaveTo(out);
    return WriteSettingsFile(path, out.str());
}

bool IniSaver::LoadFrom(const std::string& path)
{
    bool complete = false;
    std::ifstream in(path);
    if (in.is_open()) {
        file_->LoadFrom(in);
        complete = in.eof() && !in.bad();
    }
    Load();
    return complete;
}

} // namespace Tolvex
