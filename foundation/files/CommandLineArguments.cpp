/*
 * Copies the Qt application's arguments into owned C strings and works out from the first one
 * where the executable lies. GetExecutablePath passes argument 0 to ResolveExecutablePath, and
 * ExecutableDirectory cuts the file name off the result. The arguments are read afresh on each
 * call, so nothing here goes stale or is shared.
 */
#include "foundation/files/CommandLineArguments.h"

#include "platform/os/Os.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace Tolvex {

CommandLineArguments::CommandLineArguments(const CommandLineArguments& other)
{
    for (const auto& text : other.arguments_)
        Append(text.get(), std::strlen(text.get()));
}

CommandLineArguments& CommandLineArguments::operator=(const CommandLineArguments& other)
{
    if (this != &other) {
        // The copy is complete before the swap, so a failed allocation leaves the current
        // arguments as they were.
        CommandLineArguments copy(other);
        arguments_.swap(copy.arguments_);
    }
    return *this;
}

std::size_t CommandLineArguments::Count() const
{
    return arguments_.size();
}

const char* CommandLineArguments::Argument(std::size_t index) const
{
    return index < arguments_.size() ? arguments_[index].get() : nullptr;
}

void CommandLineArguments::Append(const char* text, std::size_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    arguments_.push_back(std::move(copy));
}

qt4CommandLineArguments::qt4CommandLineArguments()
{
    // Without an application object Qt would only warn and return nothing.
    if (QCoreApplication::instance() == nullptr)
        return;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i) {
        // The named byte array keeps the buffer behind constData alive until Append has copied it.
        const QByteArray utf8 = arguments.at(i).toUtf8();
        Append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
}

CommandLineArguments GetCommandLineArguments()
{
    const qt4CommandLineArguments arguments;
    return CommandLineArguments(arguments);
}

std::string ResolveExecutablePath(const std::string& firstArgument)
{
    // ./bench holds a slash and is returned as it is, still relative; bench alone gives way to the
    // running path, or stays bench when that is empty.
    if (firstArgument.find('/') != std::string::npos)
        return firstArgument;
    const std::string running = Platform::ExecutablePath();
    return running.empty() ? firstArgument : running;
}

FilePath GetExecutablePath()
{
    const CommandLineArguments arguments = GetCommandLineArguments();
    const char* first = arguments.Argument(0);
    return FilePath(ResolveExecutablePath(first != nullptr ? first : ""));
}

std::string GetParentDirectory(FilePath& path)
{
    return path.ToParent();
}

std::string GetExecutableFileName(const FilePath& path)
{
    return path.FileName();
}

std::string ExecutableDirectory()
{
    // GetParentDirectory changes its argument, so it needs a named path, not a temporary.
    FilePath path = GetExecutablePath();
    return GetParentDirectory(path);
}

} // namespace Tolvex
