/*
 * Tests how settings bound to variables travel between those variables, an ini text in memory and
 * files on disk. A setting joins a section and key to a pointer and a default: Save copies the
 * variables into the store's text, Load copies the text back into them, and changing the text
 * alone leaves the variables as they were. IniParser is exercised purely in memory, while IniSaver
 * adds a file that it reads on Load and writes on Save, and on destruction if asked. The file
 * tests then check merging, failed writes, links, file modes and where the file is placed.
 */
#include "tests/support/TestFiles.h"
#include "tests/support/TraceLines.h"
#include "foundation/files/CommandLineArguments.h"
#include "foundation/files/FileUtils.h"
#include "platform/os/Os.h"
#include "settings/IniParser.h"
#include "settings/IniSaver.h"
#include "settings/IniSetting.h"
#include "settings/SettingRef.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Tolvex::IniParser;
using Tolvex::IniSaver;
using TextSetting = Tolvex::IniSetting<std::string, const char*>;
using UIntSetting = Tolvex::IniSetting<unsigned int, int>;

using TestSupport::ReadFile;
using TestSupport::TraceLines;
using TestSupport::WriteFile;

namespace {

TEST(IniSettings, SettingsLoadAndSaveThroughTheirKeys)
{
    unsigned int mask = 0;
    std::string host = "unset";
    unsigned int other = 0;
    std::string keyless = "x";
    IniParser store;
    store.Add(UIntSetting("", "Mask", &mask, 5));
    {
        const char* temporaryDefault = "default host";
        store.Add(TextSetting("", "Host", &host, temporaryDefault)); // the store keeps its own copies
    }
    store.Add(UIntSetting("Net", "Mask", &other, 9)); // same key, other section: independent
    store.Add(TextSetting("Keyless", "", &keyless, "d"));
    ASSERT_EQ(4u, store.Count());

    // Nothing has been stored yet, so this load hands each variable its setting's default.
    store.Load();
    EXPECT_EQ(5u, mask);
    EXPECT_EQ("default host", host);
    EXPECT_EQ(9u, other);
    EXPECT_EQ("d", keyless); // an empty key always reads the default

    mask = 4294967295u;
    host = " lab ";
    other = 3;
    // The value passes through int, so 4294967295 is written as -1. Keys and sections come out
    // sorted, not in the order they were added, and the blanks around "lab" survive.
    store.Save();
    // An empty key only makes sure that its section exists.
    EXPECT_EQ("Host= lab \nMask=-1\n\n[Keyless]\n\n[Net]\nMask=3\n", store.ToText());
    EXPECT_EQ("", store.Memory().CurrentSection()); // settings leave the current section empty

    // FromText replaces the stored text, so the Host saved above is gone and the next load gives
    // its default. Names match regardless of case, and the prefix picks the base: 0x10 is 16,
    // octal 010 is 8.
    store.FromText("Mask=0x10\n[net]\nmask=010\n");
    EXPECT_EQ(4294967295u, mask); // FromText does not load
    store.Load();
    EXPECT_EQ(16u, mask);
    EXPECT_EQ("default host", host);
    EXPECT_EQ(8u, other);
}

TEST(IniSettings, ClonesAndDuplicatesShareTheVariable)
{
    unsigned int value = 0;
    IniParser store;
    const UIntSetting setting("", "V", &value, 1);
    store.Add(setting);
    store.Add(setting); // two clones of one setting: both act, in list order
    // Clone hands over a raw pointer that the caller must delete. The clone still points at value,
    // so loading it alone changes that variable without a store.Load().
    std::unique_ptr<Tolvex::IIniSaveable> clone(setting.Clone());
    store.FromText("V=7\n");
    clone->Load(store.Memory());
    EXPECT_EQ(7u, value);

    // Same key and section twice: the later setting is saved last and wins.
    std::string first = "first", second = "second";
    IniParser two;
    two.Add(TextSetting("S", "K", &first, ""));
    two.Add(TextSetting("S", "K", &second, ""));
    two.Save();
    EXPECT_EQ("\n[S]\nK=second\n", two.ToText());
    two.Clear();
    EXPECT_EQ(0u, two.Count());
}

TEST(IniSettings, SettingRefCountsItsCopies)
{
    // Counts deletions through a reference to an outside variable, because the count has to be
    // read after the probe itself is gone.
    struct Probe : Tolvex::IIniSaveable {
        explicit Probe(int& deletions) : deletions_(deletions) {}
        ~Probe() override { ++deletions_; }
        void Save(Tolvex::IniProtocol&) override {}
        void Load(Tolvex::IniProtocol&) override {}
        IIniSaveable* Clone() const override { return new Probe(deletions_); }
        int& deletions_;
    };
    int deletions = 0;
    {
        Tolvex::SettingRef first(new Probe(deletions));
        Tolvex::SettingRef copy = first;
        EXPECT_EQ(2, first.UseCount());
        Tolvex::SettingRef assigned;
        assigned = copy;
        // Self-assignment must leave the count alone: first, copy and assigned still make 3.
        // Releasing first brings it to 2, and the probe is deleted once, when the last two go out
        // of scope.
        assigned = assigned;
        EXPECT_EQ(3, copy.UseCount());
        first.Release();
        EXPECT_EQ(nullptr, first.Get());
        EXPECT_EQ(2, copy.UseCount());
        EXPECT_EQ(0, deletions);
    }
    EXPECT_EQ(1, deletions);
}

class IniFiles : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so files left by one test are not
    // seen by another.
    TestSupport::TempFolder folder_;
};

TEST_F(IniFiles, SaverKeepsUnboundContentAndWritesOnDestroy)
{
    const std::string path = folder_.File("app.ini");
    WriteFile(path, "Unbound=1\r\n[Other]\r\nz=2\r\nMask=3\r\n");
    unsigned int mask = 0;
    {
        // The last argument asks for a write on destruction; the middle one, when true, would
        // place the file beside the executable.
        IniSaver store(path, false, true);
        store.Add(UIntSetting("", "Mask", &mask, 5));
        store.Load();
        EXPECT_EQ(5u, mask); // "Mask" of [Other] is another key
        mask = 6;
        store.Save();
        EXPECT_EQ("Mask=6\nUnbound=1\n\n[Other]\nMask=3\nz=2\n", ReadFile(path));
        mask = 7; // not saved: the file protocol writes only its stored content
        // Overwrites the file behind the store's back, so that the check after the block can only
        // pass if the destructor wrote the file again, with the saved 6 and not the unsaved 7.
        WriteFile(path, "changed by someone else\n");
    }
    EXPECT_EQ("Mask=6\nUnbound=1\n\n[Other]\nMask=3\nz=2\n", ReadFile(path));

    // Without save-on-destroy nothing is written unless asked.
    WriteFile(path, "Mask=1\n");
    {
        IniSaver store(path, false, false);
        store.Add(UIntSetting("", "Mask", &mask, 5));
        store.Load();
        EXPECT_EQ(1u, mask);
        mask = 2;
    }
    EXPECT_EQ("Mask=1\n", ReadFile(path));

    // A store without settings still writes what it read.
    WriteFile(path, "b=1\na=2\n");
    IniSaver empty(path, false, false);
    empty.Load();
    empty.Save();
    EXPECT_EQ("a=2\nb=1\n", ReadFile(path));
}

TEST_F(IniFiles, SaveToAndLoadFromOtherFiles)
{
    const std::string own = folder_.File("own.ini");
    const std::string copy = folder_.File("copy.ini");
    unsigned int mask = 0;
    std::string host;
    IniSaver store(own, false, false);
    store.Add(UIntSetting("", "Mask", &mask, 5));
    store.Add(TextSetting("", "Host", &host, ""));
    store.Load();
    mask = 12;
    // SaveTo first saves the settings to the store's own file, then writes the same content to the
    // given path. The empty Host appears as a bare key without an equals sign.
    EXPECT_TRUE(store.SaveTo(copy));
    EXPECT_EQ("Host\nMask=12\n", ReadFile(copy));
    EXPECT_EQ(ReadFile(copy), ReadFile(own)); // Save ran first
    EXPECT_TRUE(store.SaveTo(own));
    EXPECT_EQ("Host\nMask=12\n", ReadFile(own));

    WriteFile(copy, "Host=h\nExtra=1\n");
    EXPECT_TRUE(store.LoadFrom(copy)); // merges: Mask stays, Host is replaced
    EXPECT_EQ(12u, mask);
    EXPECT_EQ("h", host);

    mask = 99;
    // A failed LoadFrom still loads the settings from the stored content, which is why the unsaved
    // 99 gives way to the 12 saved earlier.
    EXPECT_FALSE(store.LoadFrom(folder_.File("missing.ini")));
    EXPECT_EQ(12u, mask); // settings still loaded, from the unchanged content

    // Mask=1 stands after the long line, so it is never reached and the stored 12 remains.
    WriteFile(copy, std::string(150000, 'x') + "\nMask=1\n");
    EXPECT_FALSE(store.LoadFrom(copy)); // an over-long line ends the reading early
    EXPECT_EQ(12u, mask);
}

TEST_F(IniFiles, FailedWritesAreTracedAndLeaveTheOldFile)
{
    const std::string path = folder_.File("keep.ini");
    WriteFile(path, "Mask=1\n");
    unsigned int mask = 0;
    IniSaver store(path, false, false);
    store.Add(UIntSetting("", "Mask", &mask, 5));
    store.Load();
    mask = 2;

    TraceLines debug;
    const std::string directory = folder_.File("a-directory");
    std::filesystem::create_directory(directory);
    // A directory cannot be written as a file, so the second of SaveTo's two writes fails and
    // leaves one trace line naming that path.
    EXPECT_FALSE(store.SaveTo(directory)); // the own file is written, the directory is not
    EXPECT_EQ("Mask=2\n", ReadFile(path));
    ASSERT_EQ(1u, debug.Lines().size());
    EXPECT_NE(std::string::npos, debug.Lines()[0].find(directory));

    Tolvex::IniFile unwritable(folder_.File("no/such/folder/x.ini"), true, 100, false);
    EXPECT_FALSE(unwritable.Save());
    EXPECT_EQ(2u, debug.Lines().size());
}

TEST_F(IniFiles, SavesKeepTheFileItsLinksAndItsMode)
{
    struct Case {
        const char* what;
        bool throughLink;
        bool noTemporaryFile;
    } cases[] = {
        {"a file of mode 0600", false, false},
        {"a symbolic link to the file", true, false},
        {"a folder in which no temporary file can be made", false, true},
    };
    for (const auto& c : cases) {
        TestSupport::TempFolder folder;
        const std::string real = folder.File("real.ini");
        WriteFile(real, "Mask=1\n");
        // An owner-only mode would reveal a save that swapped in a new file with default
        // permissions.
        ASSERT_EQ(0, ::chmod(real.c_str(), 0600));
        const std::string path = c.throughLink ? folder.File("Settings.ini") : real;
        if (c.throughLink) {
            // The link target is relative, so it resolves against the folder holding the link, not
            // the working directory.
            ASSERT_EQ(0, ::symlink("real.ini", path.c_str()));
        }
        unsigned int mask = 0;
        IniSaver store(path, false, false);
        store.Add(UIntSetting("", "Mask", &mask, 5));
        store.Load();
        EXPECT_EQ(1u, mask) << c.what;
        mask = 2;
        TraceLines trace;
        // The switch outlives the store and the loop pass, so it is cleared right after Save,
        // before any ASSERT could leave the test with it still set.
        Tolvex::FailTemporaryFilesForTest(c.noTemporaryFile);
        store.Save();
        Tolvex::FailTemporaryFilesForTest(false);

        EXPECT_EQ("Mask=2\n", ReadFile(real)) << c.what;
        struct stat info {};
        ASSERT_EQ(0, ::stat(real.c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 07777) << c.what;
        // lstat looks at the link itself where stat follows it, so this shows whether the save
        // kept the link or put a regular file in its place.
        ASSERT_EQ(0, ::lstat(path.c_str(), &info));
        EXPECT_EQ(c.throughLink, S_ISLNK(info.st_mode)) << c.what;
        // Only the case without a temporary file falls back to writing in place, and that fallback
        // leaves exactly one trace line.
        EXPECT_EQ(c.noTemporaryFile ? 1u : 0u, trace.Lines().size()) << c.what;
        for (const auto& line : trace.Lines())
            EXPECT_NE(std::string::npos, line.find("in place")) << line;
    }
}

TEST_F(IniFiles, FileLiesBesideTheExecutableOrInTheWorkingDirectory)
{
    Tolvex::FilePath executable = Tolvex::GetExecutablePath();
    const std::string expected = Tolvex::GetParentDirectory(executable);
    {
        // Directory() reports the executable's folder even though this store was not asked to put
        // its file there. The path ends in a slash, so a name can be appended directly.
        IniSaver store("unused-name.ini", false, false);
        EXPECT_EQ(expected, store.Directory());
        ASSERT_FALSE(store.Directory().empty());
        EXPECT_EQ('/', store.Directory().back());
        EXPECT_EQ(expected + "unused-name.ini", IniSaver("unused-name.ini", true, false).File().Path());
    }

    // A bare name without the executable directory is taken relative to the working directory.
    const std::string previous = Tolvex::CurrentDirectory();
    // The working directory belongs to the whole process, so it is restored below. The store's
    // block closes before that, so its write on destruction also happens while the temporary
    // folder is current.
    ASSERT_EQ(0, Tolvex::ChangeDirectory(folder_.Path()));
    {
        unsigned int mask = 0;
        IniSaver store("bare.ini", false, true);
        store.Add(UIntSetting("", "Mask", &mask, 5));
        store.Load();
        store.Save();
    }
    ASSERT_EQ(0, Tolvex::ChangeDirectory(previous));
    EXPECT_EQ("Mask=5\n", ReadFile(folder_.File("bare.ini")));
}

} // namespace
