/*
 * Keeps one root's tree in memory in step with its text file. Refresh compares the file's stamp
 * with the one from the last load or commit and, when they differ, loads a new tree and hands back
 * the old one. Commit writes the whole tree, so a change needs LockForChange first, then Refresh,
 * the edit, Commit and UnlockAfterChange; refreshing before the lock could overwrite another
 * process's change. A failed write clears loaded_, which makes the next Refresh drop the unsaved
 * edit.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/os/Os.h"
#include "platform/os/SaveTemporary.h"
#include "platform/registry/RegFileFormat.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// One flag for all stores, not one per root.
std::atomic<bool> failWrites{false};

void report(const std::string& text)
{
    OutputDebugString("registry: " + text);
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    // write may accept fewer bytes than asked, so the loop advances by what was taken and goes on
    // with the rest.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "/etc/tolvex" gives "/etc", "/etc" gives "/" and "reg" gives ".". Both "/" and "." are their own
// parents, which is how the climbing code knows where to stop.
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

RegistryStore::Stamp RegistryStore::StampOf(const struct stat& info)
{
    Stamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Nanoseconds tell apart two writes of equal size within the same second.
    stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
}

bool RegistryStore::Stamp::operator==(const Stamp& other) const
{
    if (exists != other.exists)
        return false;
    // Two missing files are equal whatever the other fields hold.
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       modifiedNs == other.modifiedNs);
}

RegistryStore::RegistryStore(std::string rootName)
    : rootName_(std::move(rootName)), root_(std::make_shared<RegistryNode>())
{
}

RegistryStore::~RegistryStore()
{
    UnlockAfterChange();
}

void RegistryStore::SetLocation(const std::string& folder, bool privateFile)
{
    folder_ = folder;
    filePath_ = folder.empty() ? std::string() : folder + "/" + rootName_ + ".reg";
    privateFile_ = privateFile;
    // Forces the next Refresh to load even if the new file's stamp happens to match the old one.
    loaded_ = false;
}

void RegistryStore::FailWritesForTest(bool fail)
{
    failWrites.store(fail);
}

std::shared_ptr<RegistryNode> RegistryStore::Refresh()
{
    // Stays in its default state if the file is missing, which matches what Load stores in that
    // case, so an absent file is not loaded again on each call.
    Stamp now;
    struct stat info {};
    if (!filePath_.empty() && ::stat(filePath_.c_str(), &info) == 0)
        now = StampOf(info);
    if (loaded_ && now == stamp_)
        return nullptr;
    // Load puts a new tree in root_. The old one is returned so that the caller can still reach
    // its nodes; null means the tree was kept.
    auto previous = root_;
    Load();
    return previous;
}

void RegistryStore::Load()
{
    loaded_ = true;
    unreadable_ = false;
    stamp_ = Stamp();
    root_ = std::make_shared<RegistryNode>();
    if (filePath_.empty())
        return;

    const int fd = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is simply an empty root: unreadable_ stays false, so Commit may create
        // the file.
        if (errno != ENOENT) {
            unreadable_ = true;
            report("can't read " + filePath_ + ": " + errnoText(errno) + "; it is treated as empty");
        }
        return;
    }
    // The stamp comes from the open file so that it matches what is read,
    // even when another process replaces the file meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        stamp_ = StampOf(info);
    std::string text;
    std::vector<char> buffer(65536);
    bool readError = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readError = true;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (readError) {
        unreadable_ = true;
        report("can't read " + filePath_ + "; it is treated as empty");
        return;
    }
    std::string error;
    if (!RegFileFormat::Parse(text, rootName_, root_, error)) {
        unreadable_ = true;
        report(filePath_ + " is not a valid registry file (" + error +
               "); it is treated as empty and is not overwritten");
    }
}

bool RegistryStore::CanWrite() const
{
    if (folder_.empty())
        return false;
    // The file is replaced by a rename, so what matters is the folder, or
    // the nearest existing folder above it, in which the folder is created.
    std::string path = folder_;
    struct stat info {};
    // If only /etc exists of /etc/tolvex/registry, the climb ends at /etc and its permissions
    // decide.
    while (::stat(path.c_str(), &info) != 0) {
        const std::string up = parentOf(path);
        if (up == path)
            return false;
        path = up;
    }
    return S_ISDIR(info.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool RegistryStore::MakeFolder() const
{
    if (isDirectory(folder_))
        return true;
    const std::string up = parentOf(folder_);
    if (up != folder_ && !isDirectory(up)) {
        // A temporary store serves only to recurse with the parent folder and the same privacy, so
        // missing folders are created from the top down. It holds no lock, so its destructor
        // releases nothing.
        RegistryStore parent(rootName_);
        parent.folder_ = up;
        parent.privateFile_ = privateFile_;
        if (!parent.MakeFolder())
            return false;
    }
    // EEXIST counts as success because another process may create the folder between the check and
    // this call.
    return ::mkdir(folder_.c_str(), privateFile_ ? 0700 : 0755) == 0 || errno == EEXIST;
}

RegStatus RegistryStore::LockForChange()
{
    // The lock is not counted: a second call succeeds at once, and a single UnlockAfterChange
    // releases it.
    if (lockFd_ >= 0)
        return ERROR_SUCCESS;
    if (folder_.empty() || !CanWrite() || !MakeFolder())
        return ERROR_ACCESS_DENIED;
    // The lock sits on a file of its own because each commit replaces the registry file by rename;
    // a lock on the old inode would not hold off a process that opens the new one.
    const std::string lockPath = filePath_ + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, privateFile_ ? 0600 : 0644);
    if (lockFd_ < 0) {
        report("can't open the lock file " + lockPath + ": " + errnoText(errno));
        return ERROR_ACCESS_DENIED;
    }
    // Waits until any other holder releases the lock; a signal merely restarts the wait.
    while (::flock(lockFd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            report("can't lock " + lockPath + ": " + errnoText(errno));
            ::close(lockFd_);
            lockFd_ = -1;
            return ERROR_ACCESS_DENIED;
        }
    }
    return ERROR_SUCCESS;
}

void RegistryStore::UnlockAfterChange()
{
    if (lockFd_ < 0)
        return;
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
}

RegStatus RegistryStore::Commit()
{
    // The tree does not hold what the file contains, so writing it out would destroy that content.
    if (unreadable_)
        return ERROR_REGISTRY_CORRUPT;
    if (!MakeFolder()) {
        report("can't create the folder " + folder_ + ": " + errnoText(errno));
        loaded_ = false;
        return ERROR_ACCESS_DENIED;
    }
    const std::string text = RegFileFormat::Write(*root_, rootName_);
    // A commit killed part-way leaves its temporary file behind; nothing
    // else would ever remove it.
    const std::string prefix = folder_ + "/." + rootName_ + ".reg.tmp";
    RemoveAbandonedSaveTemporaries(prefix);
    std::string temp;
    const int fd = CreateSaveTemporary(prefix, 0600, temp);
    if (fd < 0) {
        // Saved first, since the calls made for the report may change errno.
        const int error = errno;
        report("can't write " + filePath_ + ": " + errnoText(error));
        loaded_ = false;
        return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT;
    }
    int error = 0;
    // The rename carries the temporary file's mode over to the registry file, so the final mode is
    // set here, independent of the umask.
    if (::fchmod(fd, privateFile_ ? 0600 : 0644) != 0)
        error = errno;
    if (!error) {
        // Writes half the text and then reports a full disk, so the test takes the same cleanup
        // path as a real failure.
        const bool failing = failWrites.load();
        if (!writeAll(fd, text.data(), failing ? text.size() / 2 : text.size()))
            error = errno;
        else if (failing)
            error = ENOSPC;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // Called after a failure too, with false, because nothing else here deals with the descriptor
    // or the temporary file. The first error is the one kept.
    if (!FinishSaveTemporary(fd, temp, filePath_, error == 0) && !error)
        error = errno;
    if (error) {
        report("can't write " + filePath_ + ": " + errnoText(error) + "; the file keeps its previous content");
        // Memory holds a change the file does not: read the file back.
        loaded_ = false;
        return ERROR_WRITE_FAULT;
    }
    // Takes the stamp of our own write, so the next Refresh does not mistake it for another
    // process's change and replace the tree.
    struct stat info {};
    if (::stat(filePath_.c_str(), &info) == 0)
        stamp_ = StampOf(info);
    else
        loaded_ = false;
    return ERROR_SUCCESS;
}

} // namespace Platform
