#include "platform/os/SaveTemporary.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// The number that fills the text exactly as std::to_string writes it: digits
// only, no sign, no leading zero, at most the largest value.
bool readNumber(const std::string& text, unsigned long long largest, unsigned long long& value)
{
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<unsigned long long>(c - '0');
        if (value > (largest - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The process whose save made a temporary of that name, or 0 when the name is
// not one of the prefix's.
pid_t writerOf(const std::string& name, const std::string& start)
{
    if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0)
        return 0;
    const std::string rest = name.substr(start.size());
    const auto underscore = rest.find('_');
    if (underscore == std::string::npos)
        return 0;
    unsigned long long pid = 0;
    unsigned long long number = 0;
    if (!readNumber(rest.substr(0, underscore), INT_MAX, pid) || pid == 0 ||
        !readNumber(rest.substr(underscore + 1), UINT_MAX, number))
        return 0;
    return static_cast<pid_t>(pid);
}

// Only a process that certainly does not exist counts as gone: one of another
// user (EPERM) still runs.
bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool sameFile(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Removes one abandoned temporary, unless a save holds it locked or the name
// no longer leads to the file that was looked at.
bool removeUnlocked(int folder, const std::string& name)
{
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return false;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On a file system without locks only the process test decides.
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat opened {};
    struct stat now {};
    const bool removed = unlocked && ::fstat(fd, &opened) == 0 && sameFile(seen, opened) &&
                         ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, now) &&
                         ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

} // namespace

int CreateSaveTemporary(const std::string& prefix, unsigned mode, std::string& path)
{
    static std::atomic<unsigned> sequence{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + std::to_string(::getpid()) + "_" + std::to_string(sequence++);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A save on another machine, to which this process id means nothing,
        // may be removing the new file as abandoned at this moment: then the
        // next name is taken.
        struct stat made {};
        const bool lost = (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                          (::fstat(fd, &made) == 0 && made.st_nlink == 0);
        if (!lost)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool FinishSaveTemporary(int fd, const std::string& temporary, const std::string& target, bool written)
{
    const bool placed = written && ::rename(temporary.c_str(), target.c_str()) == 0;
    const int error = errno;
    if (!placed)
        ::unlink(temporary.c_str());
    // The content was synced before: closing only gives up the lock.
    ::close(fd);
    errno = error;
    return placed;
}

std::size_t RemoveAbandonedSaveTemporaries(const std::string& prefix)
{
    const auto slash = prefix.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : prefix.substr(0, slash == 0 ? 1 : slash);
    const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    if (start.empty())
        return 0;
    DIR* folder = ::opendir(folderPath.c_str());
    if (folder == nullptr)
        return 0;
    // This process runs, so its own temporaries (a save on another thread)
    // stay as well.
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t writer = writerOf(entry->d_name, start);
        if (writer != 0 && processGone(writer))
            abandoned.emplace_back(entry->d_name);
    }
    std::size_t removed = 0;
    for (const std::string& name : abandoned)
        removed += removeUnlocked(::dirfd(folder), name) ? 1 : 0;
    ::closedir(folder);
    return removed;
}

} // namespace Platform
