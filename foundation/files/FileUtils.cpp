#include "foundation/files/FileUtils.h"

#include "foundation/diagnostics/Trace.h"
#include "platform/os/Os.h"
#include "platform/os/SaveTemporary.h"

#include <Poco/File.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

std::atomic<bool> failTemporaryFiles{false};

bool WriteAll(int fd, const std::string& content)
{
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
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

void Report(const std::string& text)
{
    // Level 0 passes every threshold.
    Trace trace(true, 0);
    trace.Write(text);
}

// The file a path names once every symbolic link on it is followed, also
// when the last link points to a file that does not exist yet. Empty for a
// loop of links.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size())
            return std::string();
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        const auto slash = current.rfind('/');
        if (target.empty() || target[0] == '/' || slash == std::string::npos)
            current = target;
        else
            current = current.substr(0, slash + 1) + target;
    }
    return std::string();
}

// What precedes the process id and number in the names of the target's
// temporary files.
std::string TemporaryPrefix(const std::string& target)
{
    return target + ".tmp";
}

// A new file beside the target, made by this call alone; -1 when none can be
// made (errno tells why).
int CreateTemporary(const std::string& target, std::string& temporary)
{
    if (failTemporaryFiles.load()) {
        errno = EACCES;
        return -1;
    }
    return Platform::CreateSaveTemporary(TemporaryPrefix(target), 0666, temporary);
}

// Rewrites the existing file itself, keeping its inode, owner, permissions
// and hard links. Space is reserved first where the file system allows it,
// so that a full disk fails before the old content is touched.
bool RewriteInPlace(const std::string& target, const std::string& content, const std::string& reason)
{
    Report(target + " is rewritten in place, not replaced through a temporary file: " + reason);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    if (!content.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        ok = false;
    ok = ok && WriteAll(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
         ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

void FailTemporaryFilesForTest(bool fail)
{
    failTemporaryFiles.store(fail);
}

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    if (path.empty())
        return false;
    // A link stays a link: what it points to gets the content.
    const std::string target = FollowLinks(path);
    if (target.empty())
        return false;
    struct stat info {};
    bool exists = false;
    if (::stat(target.c_str(), &info) == 0) {
        // Keep the meaning of opening for writing: no directories, no
        // read-only files.
        if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return false;
        exists = true;
    }
    // A save killed part-way leaves its temporary file behind; nothing else
    // would ever remove it.
    Platform::RemoveAbandonedSaveTemporaries(TemporaryPrefix(target));

    // A new file would leave the other names of the file with the old content.
    if (exists && info.st_nlink > 1)
        return RewriteInPlace(target, content, "it has further hard links");

    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) {
        const int error = errno;
        return exists && RewriteInPlace(target, content, std::string("no temporary file can be made beside it (") +
                                                             std::strerror(error) + ")");
    }

    bool ok = true;
    if (exists) {
        // The new file takes the old one's owner, group and permission bits;
        // the owner first, as a change of owner clears the set-id bits.
        struct stat made {};
        const bool sameOwner =
            ::fstat(fd, &made) == 0 && made.st_uid == info.st_uid && made.st_gid == info.st_gid;
        if (!sameOwner && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return RewriteInPlace(target, content, "a new file could not keep its owner and group");
        }
        ok = ::fchmod(fd, info.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    return Platform::FinishSaveTemporary(fd, temporary, target, ok);
}

} // namespace Tolvex
