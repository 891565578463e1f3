#include "settings/JsonFile.h"

#include "foundation/diagnostics/Trace.h"
#include "foundation/files/FileUtils.h"
#include "settings/IniFile.h"

#include <Poco/Exception.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tolvex {

namespace {

void reportAlways(const std::string& text)
{
    // Level 0 passes every threshold.
    Trace trace(true, 0);
    trace.Write(text);
}

bool writeAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the file to a new file beside it, "<path>.corrupt" or, when that
// name is taken by an earlier copy, "<path>.corrupt-2" and so on; earlier
// copies are never replaced. Returns the copy's path, or an empty text when
// no copy could be made.
std::string keepCopy(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return std::string();
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::string();
    struct stat info {};
    // The copy may hold whatever the settings held: no one may read it who
    // could not read the file.
    const mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0666) : 0600;
    for (int n = 1; n <= 100; ++n) {
        const std::string copy = path + ".corrupt" + (n == 1 ? std::string() : "-" + std::to_string(n));
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        bool ok = writeAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
        if (::close(fd) != 0)
            ok = false;
        if (ok)
            return copy;
        ::unlink(copy.c_str());
        return std::string();
    }
    return std::string();
}

} // namespace

JsonFile::JsonFile(const std::string& path, bool noLoad, std::int32_t maxLineLength, bool saveOnDestroy)
    : JsonProtocol(maxLineLength), path_(path), saveOnDestroy_(saveOnDestroy)
{
    if (!noLoad)
        Load();
}

JsonFile::~JsonFile()
{
    if (saveOnDestroy_)
        Save();
}

void JsonFile::Load()
{
    std::ifstream in(path_);
    if (!in.is_open())
        return;
    try {
        LoadFrom(in);
        unparsed_ = false;
    } catch (const Poco::Exception& error) {
        // Whatever the parser refuses, a syntax error or a number it can't
        // hold, the file counts as corrupt.
        unparsed_ = true;
        Trace trace(true, 5);
        trace.Write("JSON Syntax is invalid. -- " + error.message());
    }
}

bool JsonFile::Save()
{
    if (unparsed_ && FileExists(path_)) {
        const std::string copy = keepCopy(path_);
        if (copy.empty()) {
            reportAlways("Settings file not written: it could not be read, and no copy of it could be kept: " +
                         path_);
            return false;
        }
        reportAlways("Settings file could not be read; its content is kept in " + copy +
                     " before the file is written anew: " + path_);
    }
    unparsed_ = false;
    std::ostringstream out;
    SaveTo(out);
    return WriteSettingsFile(path_, out.str());
}

} // namespace Tolvex
