// The program's arguments as the Qt application object parsed them, and the
// executable's path, directory and file name derived from the first one. No
// argument is interpreted as an option. Meant for the GUI thread.
#pragma once

#include "foundation/files/FilePath.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Tolvex {

// Owns a NUL-terminated copy of each argument; argument 0 is the program as
// it was started.
class CommandLineArguments {
public:
    CommandLineArguments() = default;
    CommandLineArguments(const CommandLineArguments& other);
    CommandLineArguments& operator=(const CommandLineArguments& other);
    CommandLineArguments(CommandLineArguments&&) noexcept = default;
    CommandLineArguments& operator=(CommandLineArguments&&) noexcept = default;
    virtual ~CommandLineArguments() = default;

    std::size_t Count() const;
    // Null at or past the end.
    const char* Argument(std::size_t index) const;

protected:
    void Append(const char* text, std::size_t length);

private:
    std::vector<std::unique_ptr<char[]>> arguments_;
};

// The arguments of QCoreApplication::arguments() in UTF-8; none when no
// application object exists yet.
class qt4CommandLineArguments : public CommandLineArguments {
public:
    qt4CommandLineArguments();
};

CommandLineArguments GetCommandLineArguments();

// The executable's path as the first argument gives it. When that argument has
// no directory part (the program was found through PATH) or is missing, the
// path of the running executable is used, so the directory is always the
// executable's own.
FilePath GetExecutablePath();
// The path to use for a given first argument, as GetExecutablePath decides.
std::string ResolveExecutablePath(const std::string& firstArgument);

// Turns the path into its parent in place and returns its text, which ends
// with the separator for an executable path: /opt/bench/bench gives /opt/bench/.
std::string GetParentDirectory(FilePath& path);
std::string GetExecutableFileName(const FilePath& path);

// The directory of the executable's path, ending with the separator: where
// the program keeps the files that belong beside it.
std::string ExecutableDirectory();

} // namespace Tolvex
