/*
 * Exercises path splitting and editing, small file helpers, atomic saving and numbered file names,
 * using real files in temporary folders where files are needed. Table tests run one body over many
 * rows. The atomic save tests arrange a folder, call WriteFileAtomically and then look at content,
 * inode, mode and the names in the folder, so that a leftover temporary shows as well as wrong
 * content. They share a switch that makes temporary files fail; it outlives a single call, so the
 * fixture turns it off after its tests.
 */
#include "foundation/files/FilePath.h"
#include "foundation/files/FileUtils.h"
#include "foundation/files/SequentialFileName.h"

#include "tests/support/EndedProcess.h"
#include "tests/support/RenameWatch.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Tolvex::FilePath;
using TestSupport::TempFolder;

TEST(FilePathTest, PartsOfAPath)
{
    // The root is held apart from the directory: "/x/report.txt" has root "/" and directory "x/",
    // while a relative path has an empty root.
    struct Case {
        const char* text;
        const char* fileName;
        const char* extension;
        const char* dotted;
        bool isDirectory;
        const char* root;
        const char* directory;
    };
    // The last dot starts the extension, so report.tar.gz has gz. Without an extension the dotted
    // form is still a lone dot. The empty path counts as a directory because it has no file name.
    const Case cases[] = {
        {"/x/report", "report", "", ".", false, "/", "x/"},
        {"/x/report.txt", "report.txt", "txt", ".txt", false, "/", "x/"},
        {"/data/images/shot.png", "shot.png", "png", ".png", false, "/", "data/images/"},
        {"rel/dir/", "", "", ".", true, "", "rel/dir/"},
        {"report.tar.gz", "report.tar.gz", "gz", ".gz", false, "", ""},
        {"", "", "", ".", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FilePath path(c.text);
        EXPECT_EQ(c.text, path.ToString());
        EXPECT_EQ(c.fileName, path.FileName());
        EXPECT_EQ(c.extension, path.Extension());
        EXPECT_EQ(c.dotted, path.DottedExtension());
        EXPECT_EQ(c.isDirectory, path.IsDirectory());
        EXPECT_EQ(c.root, path.Root());
        EXPECT_EQ(c.directory, path.Directory());
    }
}

TEST(FilePathTest, ChangingParts)
{
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    struct Case {
        const char* text;
        void (*change)(FilePath&);
        const char* expected;
    };
    // SetDottedExtension takes its text with or without the dot, and an empty text removes the dot
    // too. SetDirectoryForm touches just the trailing slash, changes nothing when the form already
    // fits, and keeps an empty path empty instead of turning it into the root. SetDirectory
    // replaces the root as well, so "rel/" makes "/old/dir/file.txt" the relative "rel/file.txt".
    const Case cases[] = {
        {"/x/report", [](FilePath& p) { p.SetDottedExtension(".png"); }, "/x/report.png"},
        {"/x/report", [](FilePath& p) { p.SetDottedExtension("png"); }, "/x/report.png"},
        {"/x/report.txt", [](FilePath& p) { p.SetExtension("csv"); }, "/x/report.csv"},
        {"/x/report.txt", [](FilePath& p) { p.SetDottedExtension(""); }, "/x/report"},
        {"/x/report.txt", [](FilePath& p) { p.SetFileName("log.txt"); }, "/x/log.txt"},
        {"/x/data", [](FilePath& p) { p.SetDirectoryForm(true); }, "/x/data/"},
        {"/x/data/", [](FilePath& p) { p.SetDirectoryForm(false); }, "/x/data"},
        {"/x/data/", [](FilePath& p) { p.SetDirectoryForm(true); }, "/x/data/"},
        {"/x/data", [](FilePath& p) { p.SetDirectoryForm(false); }, "/x/data"},
        {"", [](FilePath& p) { p.SetDirectoryForm(true); }, ""},
        {"/old/dir/file.txt", [](FilePath& p) { p.SetDirectory("/new/place/"); }, "/new/place/file.txt"},
        {"/old/dir/file.txt", [](FilePath& p) { p.SetDirectory("rel/"); }, "rel/file.txt"},
        {"/old/dir/file.txt", [](FilePath& p) { p.Assign("other/name"); }, "other/name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FilePath path(c.text);
        c.change(path);
        EXPECT_EQ(c.expected, path.ToString());
    }
}

TEST(FilePathTest, ToParentClimbsOneLevelEachTime)
{
    // ToParent changes the path and also returns the new text. The first call drops the file name,
    // the next drops the folder "tools/".
    FilePath path("/opt/tools/bench");
    EXPECT_EQ("/opt/tools/", path.ToParent());
    EXPECT_EQ("/opt/", path.ToParent());
    EXPECT_EQ("/opt/", path.ToString());
}

TEST(FileUtilsTest, SanitizeFileNameReplacesCharactersUnfitForNames)
{
    // One unfit character becomes one underscore, so the length stays the same: the five
    // characters of the second row give five underscores.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b:c?.png", "a_b_c_.png"},
        {"\\\"<>|", "_____"},
        {"star*stays", "star*stays"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Tolvex::SanitizeFileName(c.first)) << c.first;
}

TEST(FileUtilsTest, ExistenceAndSize)
{
    TempFolder dir;
    const std::string empty = dir.Write("empty.txt", "");
    // The explicit length keeps the zero byte in the middle. Without it the text would end at "ab"
    // and the file would have 2 bytes instead of 5.
    const std::string five = dir.Write("five.bin", std::string("ab\0de", 5));
    const std::string missing = dir.File("missing");
    struct Case {
        std::string path;
        bool exists;
        std::uint64_t size;
    };
    const Case cases[] = {
        {empty, true, 0},
        {five, true, 5},
        {missing, false, 0},
        {dir.Path(), true, 0}, // a directory has no size of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.exists, Tolvex::FileExists(c.path));
        // The string and pointer forms must agree, so both run on every row.
        EXPECT_EQ(c.exists, Tolvex::FileExists(c.path.c_str()));
        EXPECT_EQ(c.size, Tolvex::FileSize(c.path));
        EXPECT_EQ(c.size, Tolvex::FileSize(c.path.c_str()));
    }
    // A null pointer is taken as a missing file: it does not exist and has size 0.
    EXPECT_FALSE(Tolvex::FileExists(static_cast<const char*>(nullptr)));
    EXPECT_EQ(0u, Tolvex::FileSize(static_cast<const char*>(nullptr)));
}

TEST(FileUtilsTest, WorkingDirectory)
{
    const std::string start = Tolvex::CurrentDirectory();
    ASSERT_FALSE(start.empty());
    // The working directory belongs to the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early, so that later tests resolve relative paths from the usual
    // place.
    struct Restore {
        std::string path;
        ~Restore() { Tolvex::ChangeDirectory(path); }
    } restore{start};
    {
        TempFolder dir;
        char resolved[PATH_MAX];
        // The system reports the working directory with links resolved. The temporary folder may
        // itself be reached through a link, so its path is resolved too before the two are
        // compared.
        ASSERT_NE(nullptr, ::realpath(dir.Path().c_str(), resolved));

        EXPECT_EQ(0, Tolvex::ChangeDirectory(dir.Path()));
        EXPECT_EQ(resolved, Tolvex::CurrentDirectory());
        // A failed change returns -1 and leaves the process where it was.
        EXPECT_EQ(-1, Tolvex::ChangeDirectory(dir.File("missing")));
        EXPECT_EQ(resolved, Tolvex::CurrentDirectory());

        // A working directory that was deleted can't be read.
        const std::string doomed = dir.File("doomed");
        ASSERT_EQ(0, ::mkdir(doomed.c_str(), 0700));
        ASSERT_EQ(0, Tolvex::ChangeDirectory(doomed));
        ASSERT_EQ(0, ::rmdir(doomed.c_str()));
        EXPECT_EQ("", Tolvex::CurrentDirectory());
        // Leaves the temporary folder before dir goes out of scope at the end of this block. The
        // restore object lives outside the block and would act only after that.
        EXPECT_EQ(0, Tolvex::ChangeDirectory(start));
    }
}

TEST(FileUtilsTest, RemoveFile)
{
    TempFolder dir;
    const std::string file = dir.Write("gone.txt", "x");
    Tolvex::RemoveFile(file);
    EXPECT_FALSE(Tolvex::FileExists(file));
    EXPECT_NO_THROW(Tolvex::RemoveFile(file)); // missing: nothing to do

    const std::string full = dir.File("full");
    // A folder with something in it is refused with an exception, and its content stays;
    // RemoveFile does not descend into folders.
    ASSERT_EQ(0, ::mkdir(full.c_str(), 0700));
    dir.Write("full/inside.txt", "x");
    EXPECT_THROW(Tolvex::RemoveFile(full), Poco::FileException);
    EXPECT_TRUE(Tolvex::FileExists(full + "/inside.txt"));
}

TEST(FileUtilsTest, WriteFileAtomicallyReplacesContentAndKeepsTheFile)
{
    TempFolder dir;
    const std::string file = dir.Write("data.txt", "old content");
    // New files usually get 0644 or 0600, so a replacement that did not take over the old mode
    // would show here.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0640));
    ASSERT_TRUE(Tolvex::WriteFileAtomically(file, "new"));
    EXPECT_EQ("new", TestSupport::ReadFile(file));
    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    // The mask 07777 drops the file type bits and keeps the permission bits.
    EXPECT_EQ(0640u, info.st_mode & 07777);

    // A link stays a link; its target gets the content.
    const std::string link = dir.File("link.txt");
    ASSERT_EQ(0, ::symlink(file.c_str(), link.c_str()));
    ASSERT_TRUE(Tolvex::WriteFileAtomically(link, "through link"));
    // lstat looks at the link itself. With stat the link would be followed and S_ISLNK could not
    // be true.
    ASSERT_EQ(0, ::lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ("through link", TestSupport::ReadFile(file));

    // Failures leave no temporary file behind.
    EXPECT_FALSE(Tolvex::WriteFileAtomically(dir.File("no/such/folder.txt"), "x"));
    // A folder can't be replaced by a file, and an empty name names nothing; both give false
    // instead of an exception.
    EXPECT_FALSE(Tolvex::WriteFileAtomically(dir.Path(), "x"));
    EXPECT_FALSE(Tolvex::WriteFileAtomically("", "x"));
    std::vector<std::string> names;
    Poco::File(dir.Path()).list(names);
    std::sort(names.begin(), names.end());
    // The whole listing is compared, because a forgotten temporary would appear as a third name.
    EXPECT_EQ((std::vector<std::string>{"data.txt", "link.txt"}), names);
}

namespace {

// Uses lstat, so a link is reported as a link and not as its target. On failure the test is marked
// failed and the zeroed struct is returned, so the caller can go on.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    return info;
}

// The system lists a folder in no fixed order; sorting makes the result comparable with a literal
// list.
std::vector<std::string> NamesIn(const TempFolder& dir)
{
    std::vector<std::string> names;
    Poco::File(dir.Path()).list(names);
    std::sort(names.begin(), names.end());
    return names;
}

// TearDown runs even after an ASSERT has ended a test early, so a switch left on can't make the
// saves of the next test fail.
class AtomicWriteTest : public ::testing::Test {
protected:
    void TearDown() override { Tolvex::FailTemporaryFilesForTest(false); }
};

} // namespace

// A save killed part-way leaves <name>.tmp<PID>_<N> beside the file. The
// next save of the file removes those whose process has ended and that no
// save holds locked, and nothing else.
TEST_F(AtomicWriteTest, ASaveRemovesWhatEndedSavesOfTheSameFileLeft)
{
    // Three kinds of owner matter for a leftover: a process that has ended, this process, and
    // another one that runs, here the parent.
    const pid_t ended = TestSupport::EndedProcessId();
    ASSERT_GT(ended, 0);
    const std::string gone = std::to_string(ended);
    const std::string self = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());

    TempFolder dir;
    const std::string file = dir.Write("Settings.ini", "old");
    // Has to exist before the last row of the table is written into it.
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0700));
    struct Left {
        std::string name;
        bool removed;
    };
    // A name counts as a leftover only in the exact form: file name, ".tmp", PID, underscore,
    // counter. Leading zeros, a sign or a further suffix rule it out, and the counter must fit 32
    // bits: 4294967295 is removed, 4294967296 stays. Upper and lower case differ, so
    // "settings.ini" is another file.
    const std::vector<Left> left = {
        {"Settings.ini.tmp" + gone + "_0", true},
        {"Settings.ini.tmp" + gone + "_4294967295", true},
        {"Settings.ini.tmp" + self + "_7", false},    // this process's: a save on another thread
        {"Settings.ini.tmp" + running + "_7", false}, // a process that runs
        {"Settings.ini.tmp" + gone, false},
        {"Settings.ini.tmp" + gone + "_", false},
        {"Settings.ini.tmp_" + gone, false},
        {"Settings.ini.tmp0" + gone + "_1", false},
        {"Settings.ini.tmp" + gone + "_01", false},
        {"Settings.ini.tmp+" + gone + "_1", false},
        {"Settings.ini.tmp" + gone + "_1.bak", false},
        {"Settings.ini.tmp" + gone + "_4294967296", false},
        {"Settings.ini.tmp99999999999_1", false},
        {"Settings.ini.tmp" + gone + "_1.tmp" + gone + "_2", false}, // a temporary of another file
        {"Settings.ini.bak.tmp" + gone + "_1", false},
        {"Settings.tmp" + gone + "_1", false},
        {"settings.ini.tmp" + gone + "_1", false},
        {"XSettings.ini.tmp" + gone + "_1", false},
        {"sub/Settings.ini.tmp" + gone + "_1", false}, // another folder
    };
    for (const Left& l : left)
        dir.Write(l.name, "left");
    // Named like a temporary, but a folder, a pipe and a link.
    const std::string folder = dir.File("Settings.ini.tmp" + gone + "_2");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string pipe = dir.File("Settings.ini.tmp" + gone + "_4");
    // Opening a pipe for reading waits until somebody opens it for writing. A save that opened
    // this one in the plain way would hang here.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const std::string victim = dir.Write("victim", "kept");
    const std::string link = dir.File("Settings.ini.tmp" + gone + "_3");
    // The target is relative to the link's own folder. If the save followed the link, "victim"
    // would be the file to suffer, so its content is checked below.
    ASSERT_EQ(0, ::symlink("victim", link.c_str()));
    // A save in a process this one can't see (another machine sharing the
    // folder) holds its temporary locked while it writes it.
    const std::string locked = dir.Write("Settings.ini.tmp" + gone + "_5", "being written");
    // A flock lock belongs to the open file and not to the process. The save opens the temporary
    // by itself and so meets this lock as a stranger's, although both run in one process. Reading
    // rights are enough to take it.
    const int writer = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // EXPECT rather than ASSERT, so that the descriptor is closed below even if locking fails.
    EXPECT_EQ(0, ::flock(writer, LOCK_EX));

    EXPECT_TRUE(Tolvex::WriteFileAtomically(file, "new"));
    // Noted while the lock is still held and checked further down, after the descriptor is closed.
    const bool lockedKept = Tolvex::FileExists(locked);
    ::close(writer);

    EXPECT_EQ("new", TestSupport::ReadFile(file));
    for (const Left& l : left)
        EXPECT_EQ(!l.removed, Tolvex::FileExists(dir.File(l.name))) << l.name;
    EXPECT_TRUE(S_ISDIR(StatOf(folder).st_mode));
    EXPECT_TRUE(S_ISFIFO(StatOf(pipe).st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ("kept", TestSupport::ReadFile(victim));
    EXPECT_TRUE(lockedKept);

    // Unlocked, it goes with the next save. Saved through a link, the
    // temporaries are the file's, beside it, never named after the link.
    const std::string settingsLink = dir.File("sub/settings.lnk");
    // The link lies in "sub", so "../Settings.ini" leads back to the file in the folder above.
    ASSERT_EQ(0, ::symlink("../Settings.ini", settingsLink.c_str()));
    const std::string linkNamed = dir.Write("sub/settings.lnk.tmp" + gone + "_1", "left");
    EXPECT_TRUE(Tolvex::WriteFileAtomically(settingsLink, "newer"));
    EXPECT_EQ("newer", TestSupport::ReadFile(file));
    // Closing the descriptor released the lock, so the same leftover that survived the first save
    // goes with the second.
    EXPECT_FALSE(Tolvex::FileExists(locked));
    EXPECT_TRUE(Tolvex::FileExists(linkNamed));
    // This process still runs, so its temporary outlasts the second save too.
    EXPECT_TRUE(Tolvex::FileExists(dir.File("Settings.ini.tmp" + self + "_7")));
}

// A save holds its temporary locked until the temporary has taken the file's
// place: a save in a process that can't see this one runs would else take it
// for a killed save's and remove it.
TEST_F(AtomicWriteTest, TheTemporaryStaysLockedUntilItIsRenamed)
{
    TempFolder dir;
    const std::string existing = dir.Write("Settings.ini", "old");
    // The two rounds cover replacing a file that exists and making a new one; both must go through
    // a locked temporary.
    for (const std::string& file : {existing, dir.File("New.ini")}) {
        SCOPED_TRACE(file);
        // Made anew in each round, so it reports the renames of one save.
        TestSupport::RenameWatch renames;
        ASSERT_TRUE(Tolvex::WriteFileAtomically(file, "new"));
        const auto seen = renames.Seen();
        ASSERT_EQ(1u, seen.size());
        // A result of 0 means that the temporary's path begins with the file's path. It therefore
        // lies in the same folder, and a rename there stays within one file system, which an
        // atomic replacement needs.
        EXPECT_EQ(0u, seen[0].from.find(file + ".tmp")) << seen[0].from;
        EXPECT_EQ(file, seen[0].to);
        EXPECT_TRUE(seen[0].fromLocked);
        EXPECT_EQ("new", TestSupport::ReadFile(file));
    }
}

TEST_F(AtomicWriteTest, LinksAreFollowedToTheFileTheyName)
{
    // An empty target marks the absolute link. Its text is known only once the folder exists, so
    // the loop fills it in.
    struct Case {
        const char* what;
        std::string target; // what the link settings.lnk holds
        const char* written; // the file that gets the content
    } cases[] = {
        {"a relative link", "data.txt", "data.txt"},
        {"an absolute link", "", "data.txt"}, // filled in with the folder below
        {"a link to a link", "hop.lnk", "data.txt"},
        {"a link to a file not made yet", "new.txt", "new.txt"},
        {"a link into a sub-folder", "sub/inner.txt", "sub/inner.txt"},
    };
    for (const auto& c : cases) {
        // A fresh folder per row, since a save changes files that the next row expects in their
        // first state.
        TempFolder dir;
        const std::string data = dir.Write("data.txt", "old");
        ASSERT_EQ(0, ::chmod(data.c_str(), 0600));
        ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0700));
        ASSERT_EQ(0, ::symlink("data.txt", dir.File("hop.lnk").c_str()));
        const std::string target = c.target.empty() ? data : c.target;
        const std::string link = dir.File("settings.lnk");
        ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));

        ASSERT_TRUE(Tolvex::WriteFileAtomically(link, "new")) << c.what;
        // The links on the way must survive: a rename onto the link's own name would put a plain
        // file in its place and leave the target old.
        EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode)) << c.what;
        EXPECT_TRUE(S_ISLNK(StatOf(dir.File("hop.lnk")).st_mode)) << c.what;
        EXPECT_EQ("new", TestSupport::ReadFile(dir.File(c.written))) << c.what;
        // When data.txt is the final target it must keep its mode; otherwise it must not have been
        // touched.
        if (std::string(c.written) == "data.txt")
            EXPECT_EQ(0600u, StatOf(data).st_mode & 07777) << c.what;
        else
            EXPECT_EQ("old", TestSupport::ReadFile(data)) << c.what;
    }

    // A loop of links names no file.
    TempFolder dir;
    // Following "a" leads to "b" and back again without end, so the save has to give up. Both
    // links stay, and no temporary joins them.
    ASSERT_EQ(0, ::symlink("b", dir.File("a").c_str()));
    ASSERT_EQ(0, ::symlink("a", dir.File("b").c_str()));
    EXPECT_FALSE(Tolvex::WriteFileAtomically(dir.File("a"), "x"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), NamesIn(dir));
}

TEST_F(AtomicWriteTest, TheNewFileKeepsModeOwnerAndGroup)
{
    TempFolder dir;
    const std::string file = dir.Write("settings.ini", "old");
    ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
    // The inode tells a new file that took over the name from an old one that was written again.
    const ino_t before = StatOf(file).st_ino;
    ASSERT_TRUE(Tolvex::WriteFileAtomically(file, "new"));
    EXPECT_NE(before, StatOf(file).st_ino); // replaced, not rewritten
    EXPECT_EQ(0600u, StatOf(file).st_mode & 07777);
    EXPECT_EQ("new", TestSupport::ReadFile(file));

    // Only the superuser can give a file away to check that it stays so.
    if (::chown(file.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "files can't be given to another owner here";
    // The mode differs from the 0600 used above, so it shows that the mode is kept even when the
    // owner must be set as well.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0640));
    ASSERT_TRUE(Tolvex::WriteFileAtomically(file, "newer"));
    const struct stat after = StatOf(file);
    EXPECT_EQ(65534u, after.st_uid);
    EXPECT_EQ(65534u, after.st_gid);
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ("newer", TestSupport::ReadFile(file));
}

TEST_F(AtomicWriteTest, FilesThatCanNotBeReplacedAreRewrittenInPlace)
{
    // The function arrange brings the folder into a state that rules out a replacement, reason is
    // the text the trace line must contain, and names lists what the folder holds afterwards.
    struct Case {
        const char* what;
        std::function<void(const TempFolder&, const std::string&)> arrange;
        const char* reason;
        std::vector<std::string> names;
    } cases[] = {
        {"no temporary file can be made beside it",
         [](const TempFolder&, const std::string&) { Tolvex::FailTemporaryFilesForTest(true); },
         "no temporary file", {"settings.ini"}},
        {"it has a further hard link",
         [](const TempFolder& dir, const std::string& file) {
             // A rename would part the two names: one would show the new content and the other
             // keep the old. Rewriting the shared file updates both.
             ASSERT_EQ(0, ::link(file.c_str(), dir.File("other-name.ini").c_str()));
         },
         "hard links", {"other-name.ini", "settings.ini"}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // Longer than the new text on purpose. A rewrite that did not shorten the file would leave
        // the old tail after "new".
        const std::string file = dir.Write("settings.ini", "old content, longer than the new");
        ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
        c.arrange(dir, file);
        const ino_t before = StatOf(file).st_ino;
        // Starts after the arranging and the first write, so that the one line expected below is
        // the save's own.
        TestSupport::TraceLines trace;
        EXPECT_TRUE(Tolvex::WriteFileAtomically(file, "new")) << c.what;
        // Off again before the next row; otherwise the hard link case would meet the missing
        // temporary as well and could give the wrong reason.
        Tolvex::FailTemporaryFilesForTest(false);

        EXPECT_EQ("new", TestSupport::ReadFile(file)) << c.what;
        // The opposite of the replacing case: the same inode shows that the file was rewritten.
        EXPECT_EQ(before, StatOf(file).st_ino) << c.what;
        EXPECT_EQ(0600u, StatOf(file).st_mode & 07777) << c.what;
        EXPECT_EQ(c.names, NamesIn(dir)) << c.what;
        for (const auto& name : c.names) // every name of the file shows the new content
            EXPECT_EQ("new", TestSupport::ReadFile(dir.File(name))) << c.what;
        // A rewrite in place is not atomic, so it is reported once, with the file, the way it was
        // saved and the reason.
        ASSERT_EQ(1u, trace.Lines().size()) << c.what;
        EXPECT_NE(std::string::npos, trace.Lines()[0].find(file)) << trace.Lines()[0];
        EXPECT_NE(std::string::npos, trace.Lines()[0].find("in place")) << trace.Lines()[0];
        EXPECT_NE(std::string::npos, trace.Lines()[0].find(c.reason)) << trace.Lines()[0];
    }

    // A file that does not exist yet can't be rewritten: nothing is made.
    TempFolder dir;
    // Stays on until the end of the test, where TearDown turns it off.
    Tolvex::FailTemporaryFilesForTest(true);
    EXPECT_FALSE(Tolvex::WriteFileAtomically(dir.File("new.ini"), "x"));
    EXPECT_TRUE(NamesIn(dir).empty());
}

TEST_F(AtomicWriteTest, AFolderThatIsNotWritableStillTakesItsWritableFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder; the test hook of the in-place case stands in";
    TempFolder dir;
    const std::string folder = dir.File("read-only");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string file = folder + "/settings.ini";
    // The unnamed stream is closed at the end of this statement, so "old" is on disk before the
    // save runs.
    std::ofstream(file) << "old";
    ASSERT_EQ(0, ::chmod(file.c_str(), 0600));
    // With 0500 the folder can be entered but no name in it made or changed, so a temporary is
    // impossible. The file's own 0600 still lets it be written.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0500));
    // Result and content are noted first and checked last, because a check that ended the test
    // here would leave the folder read-only.
    const bool written = Tolvex::WriteFileAtomically(file, "new");
    const std::string content = TestSupport::ReadFile(file);
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0700)); // so that the folder can be removed
    EXPECT_TRUE(written);
    EXPECT_EQ("new", content);
}

TEST(SequentialFileNameTest, NamesFollowCounterWidthAndWrap)
{
    struct Case {
        int digits;
        bool wrap;
        int advances;
        const char* expected;
    };
    // With wrap the number is taken modulo ten to the power of digits: two digits and 100 advances
    // give 100 mod 100 = 0, so "p00.x". No digits means modulus 1, so the number stays 0. A
    // negative width pads nothing. With 12 digits the modulus is 10^12, which does not fit 32
    // bits.
    const Case cases[] = {
        {3, false, 0, "p000.x"},
        {3, false, 1, "p001.x"},
        {2, true, 99, "p99.x"},
        {2, true, 100, "p00.x"},
        {2, false, 100, "p100.x"}, // wider than the field: written in full
        {0, true, 0, "p0.x"},
        {0, true, 5, "p0.x"}, // modulus 1
        {0, false, 12, "p12.x"},
        {-2, false, 3, "p3.x"},
        {12, true, 3, "p000000000003.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << (c.wrap ? " wrap " : " ") << c.advances);
        Tolvex::SequentialFileName name("p", ".x", "", c.digits, c.wrap);
        for (int i = 0; i < c.advances; ++i)
            name.Advance();
        EXPECT_EQ(c.expected, name.Name());
    }
}

TEST(SequentialFileNameTest, DefaultsAndInfix)
{
    Tolvex::SequentialFileName shot("shot", ".png");
    EXPECT_EQ("shot000.png", shot.Name());
    shot.Advance();
    EXPECT_EQ("shot001.png", shot.Name());
    // Starts at 1 because one advance is done already: 1 + 999 = 1000.
    for (int i = 1; i < 1000; ++i)
        shot.Advance();
    EXPECT_EQ("shot1000.png", shot.Name()); // no wrap unless asked

    // The third argument goes between the prefix and the number.
    Tolvex::SequentialFileName capture("cap", ".bmp", "_");
    EXPECT_EQ("cap_000.bmp", capture.Name());
}
