#include "instrument/capture/PclConverter.h"

#include "foundation/files/FileUtils.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Process.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace Tolvex {

namespace {

// How often the bounded wait looks at the converter. Short against the
// conversion itself, long enough not to burn the CPU.
constexpr std::chrono::milliseconds kPollInterval{5};

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return std::string();
    file.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.read(&bytes[0], size);
    // A file that shrank between the seek and the read is not the whole picture.
    if (file.gcount() != size)
        return std::string();
    return bytes;
}

// The exit code, or nothing when the converter outlived the limit (it is
// then killed and reaped) or could not be waited for.
bool WaitBounded(Poco::ProcessHandle& handle, std::chrono::milliseconds limit, int& exitCode)
{
    const auto deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::milliseconds(0));
    try {
        for (;;) {
            const int code = handle.tryWait();
            if (code != -1) {
                exitCode = code;
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                break;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
        }
    } catch (const Poco::Exception&) {
        return false;
    }
    try {
        Poco::Process::kill(handle);
    } catch (const Poco::Exception&) {
        // It may have ended between the last look and the kill; it is reaped below either way.
    }
    try {
        handle.wait();
    } catch (const Poco::Exception&) {
    }
    return false;
}

} // namespace

const char* PclConverter::DefaultProgram()
{
#ifdef _WIN32
    return "gpcl6win64.exe";
#else
    return "gpcl6";
#endif
}

PclConverter::PclConverter() : program_(DefaultProgram()) {}

std::string PclConverter::PathOf(const char* name) const
{
    if (directory_.empty())
        return name;
    Poco::Path path(directory_);
    path.makeDirectory();
    path.setFileName(name);
    return path.toString();
}

std::string PclConverter::Convert(const std::string& printerOutput) const
{
    if (printerOutput.empty())
        return std::string();

    // A half-written printer file would be converted into a wrong picture.
    if (!WriteFileAtomically(PathOf(PrinterFile), printerOutput))
        return std::string();

    // The converter's exit code alone does not prove that it wrote the
    // picture: a picture left by an earlier capture must not pass for this one.
    try {
        RemoveFile(PathOf(ImageFile));
    } catch (const Poco::Exception&) {
        return std::string();
    }

    const std::string outputArgument = std::string("-sOutputFile=") + ImageFile;
    const Poco::Process::Args args{"-dBATCH", "-dNOPAUSE", "-sDEVICE=pngmono", outputArgument, "-r144x144", PrinterFile};
    int exitCode = -1;
    try {
        Poco::ProcessHandle handle = Poco::Process::launch(program_, args, directory_);
        if (!WaitBounded(handle, timeLimit_, exitCode))
            return std::string();
    } catch (const Poco::Exception&) {
        // "Cannot launch process" (Windows); on Linux a converter that can't
        // be started shows up as a non-zero exit code instead.
        return std::string();
    }
    if (exitCode != 0)
        return std::string();

    return ReadWholeFile(PathOf(ImageFile));
}

} // namespace Tolvex
