#include "tests/support/RenameWatch.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::mutex guard;
bool watching = false;
std::vector<TestSupport::SeenRename> seen;

// A lock of this process's own open file conflicts with one held through
// any other open file of the same file, in this process or another.
bool heldLocked(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace

namespace TestSupport {

RenameWatch::RenameWatch()
{
    std::lock_guard<std::mutex> lock(guard);
    watching = true;
    seen.clear();
}

RenameWatch::~RenameWatch()
{
    std::lock_guard<std::mutex> lock(guard);
    watching = false;
    seen.clear();
}

std::vector<SeenRename> RenameWatch::Seen() const
{
    std::lock_guard<std::mutex> lock(guard);
    return seen;
}

} // namespace TestSupport

// The program's calls of rename come here; renameat does the renaming.
extern "C" int rename(const char* from, const char* to) noexcept
{
    {
        const int error = errno;
        std::lock_guard<std::mutex> lock(guard);
        if (watching)
            seen.push_back({from, to, heldLocked(from)});
        errno = error;
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
