/*
 * File helpers over POSIX calls, the Platform layer and Poco. Queries report trouble as false or
 * 0, and the const char* forms check for null before handing over to the string forms. Replacing a
 * file goes through a temporary beside it, which takes over the name only after writing, syncing
 * and closing succeeded.
 */
#include "foundation/FileUtils.h"

#include "platform/os/Os.h"

#include <Poco/File.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Tolvex {

char WindowsPathSeparator()
{
    return '\\';
}

char PathSeparator()
{
    return '/';
}

bool FileExists(const std::string& path)
{
    return Platform::Access(path, 0) == 0;
}

bool FileExists(const char* path)
{
    return path != nullptr && FileExists(std::string(path));
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    // A directory opened as a stream would report the largest offset as its size.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    // The stream was opened at its end, so the position is the size; a failed tellg gives -1 and
    // ends as 0.
    const std::streamoff size = file.tellg();
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

std::uint64_t FileSize(const char* path)
{
    return path != nullptr ? FileSize(std::string(path)) : 0;
}

int ChangeDirectory(const std::string& path)
{
    return Platform::ChangeDirectory(path) ? 0 : -1;
}

std::string CurrentDirectory()
{
    return Platform::WorkingDirectory();
}

std::string SanitizeFileName(const std::string& text)
{
    static const std::string replaced = "\\/:?\"<>|";
    std::string result = text;
    for (char& ch : result) {
        // Replaced one for one, so the length stays: "a/b:c" becomes "a_b_c".
        if (replaced.find(ch) != std::string::npos)
            ch = '_';
    }
    return result;
}

void RemoveFile(const std::string& path)
{
    if (FileExists(path))
        Poco::File(path).remove(false);
}

namespace {

bool WriteAll(int fd, const std::string& content)
{
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // A write may take only part of the data; the loop then continues with the rest, and an
        // interrupted call is repeated.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    if (path.empty())
        return false;
    std::string target = path;
    struct stat info {};
    bool exists = false;
    // A link is resolved first, since rename would replace the link itself and not the file it
    // points to.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            target = resolved;
    }
    if (::stat(target.c_str(), &info) == 0) {
        // Keep the meaning of opening for writing: no directories, no
        // read-only files.
        if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return false;
        exists = true;
    }

    static std::atomic<unsigned> sequence{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Kept in the target's directory because rename cannot cross file systems. Process id and
        // counter separate concurrent writers, and O_EXCL turns a leftover name into another
        // attempt.
        temporary = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(sequence++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = WriteAll(fd, content);
    // The mode given to open is cut by the umask, so an existing file's permission bits are copied
    // over: 0600 stays 0600.
    if (ok && exists)
        ok = ::fchmod(fd, info.st_mode & 07777) == 0;
    // The data has to be on disk before the name changes, or a crash could leave the target
    // without its content.
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace Tolvex
