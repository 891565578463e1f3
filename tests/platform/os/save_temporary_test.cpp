// Ending a save through its temporary file.
#include "platform/os/SaveTemporary.h"
#include "tests/support/RenameWatch.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Nobody holds the file locked any more: a lock of a new open file succeeds.
bool Unlocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool unlocked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return unlocked;
}

// A finished save's temporary takes the file's place, locked until it has;
// a save that failed, or whose rename fails, leaves no temporary behind.
TEST(SaveTemporary, AFinishedSaveTakesTheFilesPlaceWhileLockedAndAFailedOneLeavesNothing)
{
    struct Row {
        const char* what;
        bool written;
        bool targetIsFolder; // a folder with a file in it refuses the rename
        bool placed;
        int error; // errno after a failed rename
        std::vector<bool> renamedLocked;
    };
    const std::vector<Row> rows = {
        {"written", true, false, true, 0, {true}},
        {"not written", false, false, false, 0, {}},
        {"rename refused", true, true, false, EISDIR, {true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::TempFolder dir;
        const std::string target = dir.File("Settings.ini");
        if (row.targetIsFolder) {
            ASSERT_EQ(0, ::mkdir(target.c_str(), 0700));
            dir.Write("Settings.ini/inside", "kept");
        } else {
            dir.Write("Settings.ini", "old");
        }
        std::string temporary;
        const int fd = Platform::CreateSaveTemporary(target + ".tmp", 0600, temporary);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(3, ::write(fd, "new", 3));

        TestSupport::RenameWatch renames;
        errno = 0;
        const bool placed = Platform::FinishSaveTemporary(fd, temporary, target, row.written);
        const int error = errno;
        EXPECT_EQ(row.placed, placed);
        if (row.error != 0) {
            EXPECT_EQ(row.error, error);
        }
        std::vector<bool> renamedLocked;
        for (const auto& rename : renames.Seen())
            renamedLocked.push_back(rename.fromLocked);
        EXPECT_EQ(row.renamedLocked, renamedLocked);
        EXPECT_FALSE(Exists(temporary));
        const std::string kept = row.targetIsFolder ? TestSupport::ReadFile(target + "/inside")
                                                    : TestSupport::ReadFile(target);
        EXPECT_EQ(row.targetIsFolder ? "kept" : row.placed ? "new" : "old", kept);
        if (row.placed) {
            EXPECT_TRUE(Unlocked(target)); // closed once it was in place
        }
    }
}

} // namespace
