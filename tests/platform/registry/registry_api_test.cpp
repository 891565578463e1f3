/*
 * Checks a file-backed registry with Windows-style calls: handles, keys and values on one side,
 * and a REGEDIT4 text file for a root on the other. Tests make changes through handles and look at
 * the outcome through another handle, after Reload(), which makes the next calls read the file, or
 * in the text itself. Some write that file directly, to play another process or a person with an
 * editor. The debug sink, the write-failure switch and the registry folder are shared by the whole
 * process, so a test that changes one sets it back.
 */
#include "tests/support/TestFiles.h"
#include "platform/os/Os.h"
#include "platform/registry/RegistryApi.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/RenameWatch.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempRegistryFolder.h"
#include "tests/support/JoinGuard.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Replaces a file the way another process would: new file, then rename.
void replaceFile(const std::string& path, const std::string& text)
{
    // The new file lies beside the old one, so the rename stays within one file system and a
    // reader finds either the whole old text or the whole new one.
    const std::string temp = path + ".other";
    {
        // The stream has a block of its own, so that it is flushed and closed before the rename;
        // otherwise the renamed file could still lack its text.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A failed ASSERT leaves just this helper: the calling test is marked as failed but goes on.
    ASSERT_EQ(0, std::rename(temp.c_str(), path.c_str()));
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Collects what the stand-in reports on stderr.
class ReportSink {
public:
    ReportSink()
    {
        // The lambda holds this, so the object has to stay where it is while the sink is
        // installed. The lock allows for reports from several threads.
        previous_ = SetDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    // The body of a destructor runs before the members are destroyed, so the sink is withdrawn
    // while lock_ and lines_ still exist.
    ~ReportSink() { SetDebugSink(previous_); }
    // Returns a copy made under the lock, so that callers can index it while further reports come
    // in.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    DebugSink previous_;
};

// gtest builds a new fixture for each test, so handles and folder_ aren't carried over from one
// test to the next. The helpers that return a value use EXPECT or hand the status back, because
// ASSERT works only in functions returning void.
class RegistryApi : public ::testing::Test {
protected:
    // Opens the key if it exists already. After a failure the test goes on with whatever the call
    // left in key, which starts as 0.
    RegHandle Create(RegHandle parent, const char* path, RegAccess access = KEY_ALL_ACCESS)
    {
        RegHandle key = 0;
        std::uint32_t disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                                 &key, &disposition))
            << path;
        return key;
    }
    // Stores exactly the characters of text, without a closing NUL: "  9600" becomes 6 bytes.
    // Sizes checked in the tests count on this.
    RegStatus SetString(RegHandle key, const char* name, const std::string& text)
    {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.data()),
                              static_cast<std::uint32_t>(text.size()));
    }
    // Asks twice: first without a buffer for the size, then for the bytes. A failure gives an
    // empty string, just like an empty value, so a caller that must tell them apart passes status.
    std::string GetBytes(RegHandle key, const char* name, RegStatus* status = nullptr, RegValueType* type = nullptr)
    {
        std::uint32_t size = 0;
        RegStatus result = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
        std::string data(size, '\0');
        // For an empty value &data[0] is still a valid pointer, to the string's terminator, so
        // this call passes a buffer and not the null pointer that asks for the size.
        if (result == ERROR_SUCCESS)
            result = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<std::uint8_t*>(&data[0]), &size);
        if (status)
            *status = result;
        return result == ERROR_SUCCESS ? data : std::string();
    }
    // Lists by rising index until a call doesn't succeed. An error therefore looks like the end of
    // the list, and the caller notices it as missing names.
    std::vector<std::string> SubKeys(RegHandle key)
    {
        std::vector<std::string> names;
        char name[kMaxKeyNameLength + 1];
        for (std::uint32_t i = 0;; ++i) {
            // The length goes in as the room in the buffer and comes out as the length of the
            // name, so it is set anew at each index. Left at 1 after "A", it would make the next
            // name fail for lack of room.
            std::uint32_t length = sizeof name;
            if (RegEnumKeyExA(key, i, name, &length) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }
    // Works like SubKeys, but the names come in the order in which the values were first set and
    // not sorted.
    std::vector<std::string> ValueNames(RegHandle key)
    {
        std::vector<std::string> names;
        std::vector<char> name(kMaxValueNameLength + 1);
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t length = static_cast<std::uint32_t>(name.size());
            if (RegEnumValueA(key, i, name.data(), &length, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // Built from pointer and length, so the unnamed value is listed as an empty string.
            names.emplace_back(name.data(), length);
        }
        return names;
    }

    // As a member it exists before the test body starts and until after it ends, so every handle a
    // body opens is used within its lifetime.
    TestSupport::TempRegistryFolder folder_;
};

TEST_F(RegistryApi, OpenAndCreateFollowTheRegistryRules)
{
    RegHandle key = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex", 0, KEY_READ, &key));
    EXPECT_EQ(0u, key);

    std::uint32_t disposition = 0;
    RegHandle created = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex\\Visa", 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                                             &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegHandle again = 0;
    // The same path in another case has to find the key made above, so the disposition changes
    // from created to opened.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "software\\TOLVEX\\visa", 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &again, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

    // Intermediate keys exist, names keep their first spelling.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &key));
    EXPECT_EQ(std::vector<std::string>{"Tolvex"}, SubKeys(key));

    // An empty sub-key opens the key itself with an own handle.
    RegHandle self = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(created, "", 0, KEY_READ, &self));
    EXPECT_NE(created, self);
    // Written through one handle and read through the other, with the name in another case: both
    // stand for the same key, and the leading blanks are part of the data.
    ASSERT_EQ(ERROR_SUCCESS, SetString(created, "Baud", "  9600"));
    EXPECT_EQ("  9600", GetBytes(self, "baud"));

    // A read-only handle refuses every change.
    const std::string text = "x";
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(key, "v", text));
    RegHandle child = 0;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyExA(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr));
    // The key named here exists, as does the value on the next line, so the refusal can only come
    // from the handle's access and not from a missing name.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(key, "Tolvex\\Visa"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueA(self, "Baud"));

    // Two calls returned handles to the same key by path and a third by an empty sub-key; each is
    // closed on its own and must succeed.
    for (RegHandle h : {key, created, again, self})
        EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(h));
}

TEST_F(RegistryApi, BadPathsAndNamesAreRefused)
{
    // The two lengths on either side of the limit: kMaxKeyNameLength characters are accepted, one
    // more is refused.
    const std::string longest(kMaxKeyNameLength, 'k');
    const std::string tooLong(kMaxKeyNameLength + 1, 'k');
    // A leading, doubled or trailing backslash would mean a key with an empty name. A line break
    // would split the bracketed line that stands for the key in the file.
    struct Case {
        std::string path;
        RegStatus expected;
    } cases[] = {
        {"\\Lead", ERROR_INVALID_PARAMETER},   {"a\\\\b", ERROR_INVALID_PARAMETER},
        {"trail\\", ERROR_INVALID_PARAMETER},  {"line\nbreak", ERROR_INVALID_PARAMETER},
        {tooLong, ERROR_INVALID_PARAMETER},    {longest, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        RegHandle key = 0;
        EXPECT_EQ(c.expected, RegCreateKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                              nullptr, &key, nullptr))
            << c.path;
        if (key)
            RegCloseKey(key);
    }
    RegHandle key = Create(HKEY_CURRENT_USER, "Values");
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SetString(key, "two\r\nlines", "x"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SetString(key, std::string(kMaxValueNameLength + 1, 'v').c_str(), "x"));
    // An empty path means the handle's own key. Opening accepts that, as the test above shows, but
    // deleting refuses it.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyA(key, ""));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(0x12345));
    // Zero is what the tests use for "no handle yet", so it must be refused like an unknown
    // number.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegSetValueExA(0, "v", 0, REG_SZ, nullptr, 0));
    RegCloseKey(key);
}

TEST_F(RegistryApi, EnumerationOrdersAndBufferSizes)
{
    RegHandle key = Create(HKEY_CURRENT_USER, "Enum");
    for (const char* name : {"b", "_x", "A", "c"})
        RegCloseKey(Create(key, name));
    RegCloseKey(Create(key, "B")); // the same key as "b"
    // Sub-keys sort by their upper-case forms: '_' (0x5F) follows the letters.
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c", "_x"}), SubKeys(key));

    // Each name is also its own data, so the longest name and the longest data can be worked out
    // from this one list.
    for (const char* name : {"zeta", "Alpha", "", "mid"})
        ASSERT_EQ(ERROR_SUCCESS, SetString(key, name, name));
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "ALPHA", "again")); // replaces in place, keeps "Alpha"
    EXPECT_EQ((std::vector<std::string>{"zeta", "Alpha", "", "mid"}), ValueNames(key));
    EXPECT_EQ("again", GetBytes(key, "alpha"));

    std::uint32_t subKeys = 0, longestKey = 0, values = 0, longestName = 0, longestData = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key, &subKeys, &longestKey, &values, &longestName, &longestData));
    // Four keys and not five, because "B" opened "b". The longest key name is "_x" with 2
    // characters; "Alpha" and its new data "again" both have 5. The lengths leave out the NUL.
    EXPECT_EQ(4u, subKeys);
    EXPECT_EQ(2u, longestKey);
    EXPECT_EQ(4u, values);
    EXPECT_EQ(5u, longestName);
    EXPECT_EQ(5u, longestData);

    // Two bytes hold a one-letter name and its NUL and nothing longer, which puts "A" and "_x" on
    // either side of the limit.
    char small[2];
    std::uint32_t length = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(key, 3, small, &length)); // "_x" needs 3 with its NUL
    length = sizeof small;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, small, &length));
    EXPECT_EQ(std::string("A"), small);
    EXPECT_EQ(1u, length);
    length = sizeof small;
    // Indexes 0 to 3 are taken, so 4 is the first past the end, for sub-keys here and for values
    // below.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(key, 4, small, &length));
    length = sizeof small;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 4, small, &length, nullptr, nullptr, nullptr));
    RegCloseKey(key);
}

TEST_F(RegistryApi, QueryReportsTypeSizeAndShortBuffers)
{
    RegHandle key = Create(HKEY_CURRENT_USER, "Query");
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "Name", "abcdef"));
    RegValueType type = REG_NONE;
    std::uint32_t size = 0;
    // Without a data buffer the call only reports type and size, and that counts as success and
    // not as a buffer that is too short.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(6u, size);
    std::uint8_t buffer[4] = {};
    size = sizeof buffer;
    // Four bytes can't take the six of "abcdef". The size then comes back as 6, so that a caller
    // can allocate that much and ask again.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "Name", nullptr, nullptr, buffer, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
}

TEST_F(RegistryApi, EveryValueFormSurvivesTheFileExactly)
{
    // The length is given because a string built from the bare literal would end at the first NUL,
    // as "a". The rows below do the same for their binary data.
    const std::string nul("a\0b", 3);
    // The rows include data that doesn't fit its type, such as a two-byte REG_DWORD, text with a
    // NUL or line breaks, and names with quotes. Each must come back with the same bytes and the
    // same type.
    struct Case {
        const char* name;
        RegValueType type;
        std::string data;
    } cases[] = {
        {"Text", REG_SZ, "  9600"},
        {"Quotes", REG_SZ, "say \"hi\" C:\\dir\\"},
        {"WithNul", REG_SZ, std::string("abc\0", 4)},
        {"Embedded", REG_SZ, nul},
        {"Lines", REG_SZ, "one\r\ntwo\n"},
        {"Empty", REG_SZ, ""},
        {"Bytes8", REG_SZ, "\x80\xff\x01"},
        {"Dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"ShortDword", REG_DWORD, std::string("\x01\x02", 2)},
        {"Qword", REG_QWORD, std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8)},
        {"Binary", REG_BINARY, std::string("\x00\xff\x10", 3)},
        {"NoBytes", REG_BINARY, ""},
        {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
        {"Expand", REG_EXPAND_SZ, "%HOME%/x"},
        {"", REG_SZ, "unnamed"},
        {"Odd \"name\" \\ here", REG_NONE, "z"},
    };
    RegHandle key = Create(HKEY_CURRENT_USER, "Forms\\Nested Key");
    for (const auto& c : cases)
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, c.name, 0, c.type,
                                                reinterpret_cast<const std::uint8_t*>(c.data.data()),
                                                static_cast<std::uint32_t>(c.data.size())))
            << c.name;

    folder_.Reload(); // what follows comes from the file
    for (const auto& c : cases) {
        RegStatus status = 0;
        // A start value that no row uses, so a type the query didn't fill in fails the check. Zero
        // would match the REG_NONE row by accident.
        RegValueType type = 0xFFFF;
        EXPECT_EQ(c.data, GetBytes(key, c.name, &status, &type)) << c.name;
        EXPECT_EQ(ERROR_SUCCESS, status) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
    }
    const std::string text = ReadFile(folder_.UserFile());
    // Position 0 means that the file begins with this text. "Forms" gets a section although it has
    // no values, the values follow in the order they were set, quotes and backslashes are escaped,
    // and the text ending in NUL is written as hex(1), byte by byte.
    EXPECT_EQ(0u, text.find("REGEDIT4\n\n[HKEY_CURRENT_USER\\Forms]\n\n[HKEY_CURRENT_USER\\Forms\\Nested Key]\n"
                            "\"Text\"=\"  9600\"\n\"Quotes\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n"
                            "\"WithNul\"=hex(1):61,62,63,00\n"))
        << text;
    // The bytes 78 56 34 12 are a little-endian number, so they appear in the file as 12345678.
    EXPECT_NE(std::string::npos, text.find("\"Dword\"=dword:12345678\n"));
    // Two bytes don't make a full dword, and writing them as one would bring back four. The hex
    // form with type number 4 keeps the exact length.
    EXPECT_NE(std::string::npos, text.find("\"ShortDword\"=hex(4):01,02\n"));
    EXPECT_NE(std::string::npos, text.find("\"Binary\"=hex:00,ff,10\n"));
    // The unnamed value is written as @ without quotes.
    EXPECT_NE(std::string::npos, text.find("@=\"unnamed\"\n"));
    RegCloseKey(key);
}

TEST_F(RegistryApi, DeletedKeysAndDuplicatedHandles)
{
    RegHandle parent = Create(HKEY_CURRENT_USER, "Del");
    // Creates "Leaf" on the way, but the handle stands for "Inner". That is why "Leaf" can't be
    // deleted on the next line.
    RegHandle leaf = Create(parent, "Leaf\\Inner");
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(parent, "Leaf")); // it has a sub-key
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(parent, "Nothing"));

    RegHandle copy = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegDuplicateKey(leaf, &copy));
    EXPECT_NE(leaf, copy);
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(leaf));
    EXPECT_EQ(ERROR_SUCCESS, SetString(copy, "still", "open")); // independent of the closed original

    // Deleting succeeds although copy is still open on the key. From here on that handle answers
    // ERROR_KEY_DELETED, even to a flush.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "leaf\\inner"));
    EXPECT_EQ(ERROR_KEY_DELETED, SetString(copy, "v", "x"));
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(copy, "still", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_KEY_DELETED, RegFlushKey(copy));
    RegCloseKey(Create(parent, "Leaf\\Inner")); // a new key of that name does not revive the old handle
    // The null buffers are never reached: that the key is gone has to be answered first.
    EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyExA(copy, 0, nullptr, nullptr));
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(copy));

    ASSERT_EQ(ERROR_SUCCESS, SetString(parent, "v", "x"));
    // Value names ignore case when deleting too: "V" removes "v", and the second attempt finds
    // nothing.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(parent, "V"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(parent, "v"));

    // Roots: closing does nothing; a duplicate is an own handle to the root.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    RegHandle root = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegDuplicateKey(HKEY_CURRENT_USER, &root));
    EXPECT_NE(HKEY_CURRENT_USER, root);
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(root));
    // Unlike the predefined root, whose closing changes nothing, a duplicate ends with its first
    // close, so the second one is refused.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(root));
    EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(HKEY_CURRENT_USER));
    EXPECT_EQ(std::vector<std::string>{"Del"}, SubKeys(HKEY_CURRENT_USER));
    RegCloseKey(parent);
}

TEST_F(RegistryApi, FilesAreReplacedAtomicallyWithPrivateModes)
{
    RegHandle key = Create(HKEY_CURRENT_USER, "Atomic");
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "v", "1"));
    struct stat before {};
    // No flush comes before this: the file must be there as soon as SetString has returned.
    ASSERT_EQ(0, ::stat(folder_.UserFile().c_str(), &before));
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for others.
    EXPECT_EQ(0600u, before.st_mode & 0777);
    struct stat dir {};
    ASSERT_EQ(0, ::stat(folder_.Path().c_str(), &dir));
    EXPECT_EQ(0700u, dir.st_mode & 0777);

    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "v", "2"));
    struct stat after {};
    ASSERT_EQ(0, ::stat(folder_.UserFile().c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino); // a new file was renamed over the old one
    // The lock file stays between commits, while the temporary file has become the registry file
    // and is gone.
    EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}),
              folderEntries(folder_.Path()));

    // A write that fails halfway leaves the old file and no temporary file,
    // is reported, and the change does not stay in memory either.
    const std::string old = ReadFile(folder_.UserFile());
    ReportSink sink;
    SetRegistryWriteFailureForTest(true);
    EXPECT_EQ(ERROR_WRITE_FAULT, SetString(key, "v", "3"));
    RegHandle notCreated = 0;
    EXPECT_EQ(ERROR_WRITE_FAULT,
              RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &notCreated, nullptr));
    EXPECT_EQ(0u, notCreated);
    // Switched off before the ASSERT below, which could leave the test early and let every later
    // write in this process fail.
    SetRegistryWriteFailureForTest(false);
    EXPECT_EQ(old, ReadFile(folder_.UserFile()));
    EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}),
              folderEntries(folder_.Path()));
    // Two changes were refused, the value and the new key, and each is reported once.
    ASSERT_EQ(2u, sink.Lines().size());
    EXPECT_NE(std::string::npos, sink.Lines()[0].find("keeps its previous content"));
    // Still the last value that reached the file: the refused "3" was taken back, and so was the
    // key "Sub" checked next.
    EXPECT_EQ("2", GetBytes(key, "v"));
    EXPECT_TRUE(SubKeys(key).empty());
    RegCloseKey(key);
}

// A commit holds its temporary locked until the temporary has taken the
// file's place: a commit in a process that can't see this one runs would
// else take it for a killed commit's and remove it.
TEST_F(RegistryApi, TheTemporaryStaysLockedUntilItIsRenamed)
{
    // Declared ahead of Create, so that the commit which makes the key is watched as well as the
    // one that sets the value.
    TestSupport::RenameWatch renames;
    RegHandle key = Create(HKEY_CURRENT_USER, "Locked");
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "v", "1"));
    RegCloseKey(key);
    const auto seen = renames.Seen();
    // With no rename seen, the loop would pass without having checked anything.
    ASSERT_FALSE(seen.empty());
    for (const auto& rename : seen) {
        // Position 0 means that the path starts this way; what follows tmp differs from commit to
        // commit.
        EXPECT_EQ(0u, rename.from.find(folder_.Path() + "/.HKEY_CURRENT_USER.reg.tmp")) << rename.from;
        EXPECT_EQ(folder_.UserFile(), rename.to);
        EXPECT_TRUE(rename.fromLocked) << rename.from;
    }
}

// A commit killed part-way leaves its temporary file in the folder. The next
// commit of the same root removes those whose process has ended, and nothing
// else.
TEST_F(RegistryApi, ACommitRemovesWhatEndedCommitsOfTheSameRootLeft)
{
    const pid_t ended = TestSupport::EndedProcessId();
    ASSERT_GT(ended, 0);
    const std::string gone = std::to_string(ended);
    // The parent of the test is a process that is surely there but isn't the test itself, so its
    // file must be spared because of another running process.
    const std::string running = std::to_string(::getppid());
    // Nothing has been committed yet, so the folder may not exist when the leftovers are put into
    // it.
    std::filesystem::create_directories(folder_.Path());
    // A file goes only if the whole name fits: the dot, this root's file name, tmp, the id of an
    // ended process, an underscore and a number. The rows that stay each break one part, such as
    // the extra ".old" or the missing dot.
    struct Left {
        std::string name;
        bool removed;
    };
    const std::vector<Left> left = {
        {".HKEY_CURRENT_USER.reg.tmp" + gone + "_0", true},
        {".HKEY_CURRENT_USER.reg.tmp" + gone + "_12", true},
        {".HKEY_CURRENT_USER.reg.tmp" + running + "_0", false}, // a process that runs
        {".HKEY_LOCAL_MACHINE.reg.tmp" + gone + "_0", false},   // another root's
        {".HKEY_CURRENT_USER.reg.tmp" + gone + "_0.old", false},
        {".HKEY_CURRENT_USER.reg.backup", false},
        {"HKEY_CURRENT_USER.reg.tmp" + gone + "_0", false},
    };
    for (const Left& l : left)
        WriteFile(folder_.Path() + "/" + l.name, "left");

    RegHandle key = Create(HKEY_CURRENT_USER, "Committed");
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, "v", "1"));
    RegCloseKey(key);
    for (const Left& l : left)
        EXPECT_EQ(!l.removed, std::filesystem::exists(folder_.Path() + "/" + l.name)) << l.name;
    // Reading again from the file shows that the clean-up left the commit's own result alone and
    // that no leftover was taken for it.
    folder_.Reload();
    EXPECT_EQ((std::vector<std::string>{"Committed"}), SubKeys(HKEY_CURRENT_USER));
}

TEST_F(RegistryApi, ChangesOfAnotherProcessAreReadBeforeUse)
{
    RegHandle kept = Create(HKEY_CURRENT_USER, "Shared\\Kept");
    RegHandle dropped = Create(HKEY_CURRENT_USER, "Shared\\Dropped");
    ASSERT_EQ(ERROR_SUCCESS, SetString(kept, "Mine", "1"));

    // This text has no "Mine" and no "Dropped", as if another process had removed both, and its
    // lines end in CR LF.
    replaceFile(folder_.UserFile(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Shared\\Kept]\r\n\"Theirs\"=\"2\"\r\n");
    // No Reload() here: a handle opened before the replacement has to notice the new file by
    // itself.
    EXPECT_EQ("2", GetBytes(kept, "Theirs"));
    RegStatus status = 0;
    GetBytes(kept, "Mine", &status);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
    // The key behind this handle isn't in the new file, which counts as deleted, so the write is
    // refused and doesn't bring the key back.
    EXPECT_EQ(ERROR_KEY_DELETED, SetString(dropped, "v", "x"));

    // A change made now keeps the other process' value in the file.
    ASSERT_EQ(ERROR_SUCCESS, SetString(kept, "Mine", "3"));
    folder_.Reload();
    EXPECT_EQ("2", GetBytes(kept, "Theirs"));
    EXPECT_EQ("3", GetBytes(kept, "Mine"));
    RegCloseKey(kept);
    RegCloseKey(dropped);
}

TEST_F(RegistryApi, HandWrittenFilesAreRead)
{
    std::filesystem::create_directories(folder_.Path());
    // Gathers what the writer doesn't produce but a person may type: a comment above the header,
    // blanks around the equals sign and at the end of a line, a short dword, and hex bytes
    // continued on the next line after a backslash.
    replaceFile(folder_.UserFile(), "; settings made by hand\n"
                                    "REGEDIT4\n"
                                    "\n"
                                    "[HKEY_CURRENT_USER\\Software\\Tolvex\\Visa\\ASRL1]\n"
                                    "\"Baud\" = \"115200\"\n"
                                    "\"Stop Bits\"=\"1.5\"   \n"
                                    "@=dword:1f\n"
                                    "\"Long\"=hex:01,02,\\\n"
                                    "  03,04\n"
                                    "\"Path\"=hex(2):41,00\n");
    RegHandle key = 0;
    // The file has a section for the innermost key alone; its parents come into being with it, and
    // case doesn't matter.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex\\Visa\\asrl1", 0, KEY_READ, &key));
    EXPECT_EQ("115200", GetBytes(key, "Baud"));
    EXPECT_EQ("1.5", GetBytes(key, "Stop Bits"));
    // The number 1f fills up to 0000001f and is stored little-endian, as 1f 00 00 00.
    EXPECT_EQ(std::string("\x1f\0\0\0", 4), GetBytes(key, ""));
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), GetBytes(key, "Long"));
    RegValueType type = 0;
    EXPECT_EQ(std::string("A\0", 2), GetBytes(key, "Path", nullptr, &type));
    EXPECT_EQ(REG_EXPAND_SZ, type);
    RegCloseKey(key);
}

// A file edited by hand may give a key any number of sub-keys. Listing them
// by index is one pass: four times the sub-keys may take at most four times
// the steps (a walk from the first sub-key at each index would take sixteen
// times as many). A change of the sub-keys between two indexes is seen.
TEST_F(RegistryApi, EnumeratingManySubKeysTakesOnePass)
{
    std::filesystem::create_directories(folder_.Path());
    auto enumerate = [this](int count, std::uint64_t& steps) {
        // Written out of order; enumeration sorts them.
        std::string text = "REGEDIT4\n\n";
        // Adding 100000 gives every number six digits, so sorting the names as text equals sorting
        // by number.
        for (int i = count - 1; i >= 0; --i)
            text += "[HKEY_CURRENT_USER\\Many\\K" + std::to_string(100000 + i) + "]\n\n";
        replaceFile(folder_.UserFile(), text);
        RegHandle key = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Many", 0, KEY_READ, &key));
        // The counter runs on over the whole process, so the cost of this listing is the
        // difference around SubKeys alone.
        const std::uint64_t before = SubKeyEnumerationStepsForTest();
        const std::vector<std::string> names = SubKeys(key);
        steps = SubKeyEnumerationStepsForTest() - before;
        RegCloseKey(key);
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back("K" + std::to_string(100000 + i));
        EXPECT_EQ(expected, names);
    };
    std::uint64_t small = 0;
    std::uint64_t large = 0;
    enumerate(2000, small);
    enumerate(8000, large);
    // At one step per key the sides are 8000 and 4 * 2000 + 8000 = 16000. Walking from the start
    // at each index would take about 2 million and 32 million steps, far beyond 4 * 2 million +
    // 8000. The extra 8000 leaves room for a fixed cost per key.
    EXPECT_LE(large, 4 * small + 8000) << "2000 sub-keys: " << small << " steps";

    RegHandle key = Create(HKEY_CURRENT_USER, "Changing");
    RegCloseKey(Create(key, "B"));
    char name[16];
    std::uint32_t length = sizeof name;
    // Starts a listing before the keys change. "a" then sorts ahead of "B", so a position
    // remembered from this call would give wrong names.
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, name, &length));
    EXPECT_EQ("B", std::string(name, length));
    RegCloseKey(Create(key, "a"));
    RegCloseKey(Create(key, "C"));
    EXPECT_EQ((std::vector<std::string>{"a", "B", "C"}), SubKeys(key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key, "b"));
    EXPECT_EQ((std::vector<std::string>{"a", "C"}), SubKeys(key));
    length = sizeof name;
    // Index 2 was "C" until "B" was deleted; with two keys left it is past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(key, 2, name, &length));
    RegCloseKey(key);
}

TEST_F(RegistryApi, UnreadableFilesAreReportedAndNeverOverwritten)
{
    const char* const cases[] = {
        "[HKEY_CURRENT_USER\\A]\n",                          // no header line
        "REGEDIT4\n\"v\"=\"1\"\n",                           // value before any key
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",               // another root
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:xyz\n", // bad number
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"open\n",   // no closing quote
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,2\n",   // one-digit bytes
        "REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n",           // empty key name
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nplain text\n",
    };
    std::filesystem::create_directories(folder_.Path());
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        replaceFile(folder_.UserFile(), text);
        // A new sink for each text, so that the count below belongs to this file alone.
        ReportSink sink;
        RegHandle key = 0;
        // Several of these texts name the key A properly before the bad line, yet A isn't found:
        // nothing is kept from a file that can't be read to its end. For readers the root looks
        // empty.
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key));
        // One report for the one file, and it names the line where reading stopped.
        ASSERT_EQ(1u, sink.Lines().size());
        EXPECT_NE(std::string::npos, sink.Lines()[0].find("line "));
        // Writing is refused, because a commit replaces the whole file and would put an almost
        // empty root in place of the text someone could still mend.
        EXPECT_EQ(ERROR_REGISTRY_CORRUPT,
                  RegCreateKeyExA(HKEY_CURRENT_USER, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_REGISTRY_CORRUPT, SetString(HKEY_CURRENT_USER, "v", "x"));
        EXPECT_EQ(text, ReadFile(folder_.UserFile()));
    }
    // Mended by hand, the file is read again.
    replaceFile(folder_.UserFile(), "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"ok\"\n");
    RegHandle key = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key));
    EXPECT_EQ("ok", GetBytes(key, "v"));
    RegCloseKey(key);
}

TEST_F(RegistryApi, RootsWithoutWritableFolderRefuseWriteAccess)
{
    // A root whose folder can't be written still opens for reading. Asking for write access fails
    // at the open, and the predefined handle, which is never opened, is refused at the write.
    auto expectReadOnly = [this](const char* what) {
        RegHandle key = 0;
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_ALL_ACCESS, &key)) << what;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key)) << what;
        EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(HKEY_LOCAL_MACHINE, "v", "x")) << what;
        RegCloseKey(key);
    };
    // A folder that can't be created: a plain file stands where its parent should be.
    TestSupport::TempFolder temp;
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // the next line uses its path as a folder.
    std::ofstream(temp.File("plain")) << "not a folder";
    const std::string previous = SetRegistryFolder(temp.File("plain") + "/registry");
    expectReadOnly("parent is a file");
    // Back to the fixture's folder before the second half, which changes the permissions of that
    // folder.
    SetRegistryFolder(previous);

    // Permission bits don't stop root, so the folder below would remain writable. The skip comes
    // this late so that the first half is checked for every user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    std::filesystem::create_directories(folder_.Path());
    // Mode 0500 lets the owner list and enter the folder but not create files in it. The mode is
    // set back afterwards, since removing entries needs write permission too.
    ASSERT_EQ(0, ::chmod(folder_.Path().c_str(), 0500));
    expectReadOnly("folder without write permission");
    ::chmod(folder_.Path().c_str(), 0700);
}

TEST_F(RegistryApi, ThreadsChangeOneRootTogether)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 10;
    // The threads count their failures here, and the test's own thread makes the one assertion
    // after they have ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Declared after the vector and so destroyed before it. A std::thread destroyed while still
    // joinable would end the whole process.
    TestSupport::JoinGuard joinThreads(threads);
    for (int t = 0; t < kThreads; ++t) {
        // t is copied, because the loop changes it while the threads run; the other names are
        // shared by reference.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // Each thread has its own branch, but all branches lie under one root and so in
                // one file, which every commit rewrites. A commit based on old content would drop
                // another thread's keys.
                const std::string path = "Threads\\T" + std::to_string(t) + "\\K" + std::to_string(k);
                RegHandle key = 0;
                // The first call that fails ends the chain, so a key adds at most one to the
                // count.
                if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS ||
                    RegSetValueExA(key, "n", 0, REG_BINARY, reinterpret_cast<const std::uint8_t*>(&k), sizeof k) !=
                        ERROR_SUCCESS ||
                    RegCloseKey(key) != ERROR_SUCCESS)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    // The counts below come from the file, so a key that stayed in memory but was lost by a later
    // commit would be missing: 4 branches with 10 keys each are expected.
    folder_.Reload();
    for (int t = 0; t < kThreads; ++t) {
        RegHandle key = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, ("Threads\\T" + std::to_string(t)).c_str(), 0,
                                               KEY_READ, &key));
        EXPECT_EQ(static_cast<std::size_t>(kKeys), SubKeys(key).size());
        RegCloseKey(key);
    }
}

// Without a folder set, the user's file lives where Qt keeps the user's
// configuration: XDG_CONFIG_HOME, else HOME's .config.
TEST(RegistryLocation, TheUsersFileFollowsTheConfigurationFolderOfTheEnvironment)
{
    const TestSupport::TempFolder temp;
    const std::string config = temp.Path() + "/config";
    const std::string home = temp.Path() + "/home";
    struct Row {
        const char* what;
        const char* configHome; // nullptr: not set
        std::string folder;
    };
    // The first row stores a bare pointer into config, which has to outlive the rows.
    const std::vector<Row> rows = {
        {"XDG_CONFIG_HOME", config.c_str(), config + "/tolvex/registry"},
        {"HOME", nullptr, home + "/.config/tolvex/registry"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared outside the inner block, because the folder is set back only after the
        // environment object there is gone.
        std::string previous;
        {
            TestSupport::ScopedEnvironment environment;
            environment.Set("XDG_CONFIG_HOME", row.configHome).Set("HOME", home.c_str());
            previous = SetRegistryFolder("");
            const std::string file = row.folder + "/HKEY_CURRENT_USER.reg";
            // Checked before anything is written: a wrong place may be the user's own file.
            const bool placed = RegistryFilePath(HKEY_CURRENT_USER) == file;
            EXPECT_EQ(file, RegistryFilePath(HKEY_CURRENT_USER));
            // EXPECT_EQ reports a wrong path but doesn't stop the test, so this condition is what
            // keeps the writes below from happening.
            if (placed) {
                RegHandle key = 0;
                EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex\\Location", 0,
                                                         nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
                const std::uint8_t one = 1;
                EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "n", 0, REG_BINARY, &one, sizeof one));
                EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
                // The test creates neither the config nor the home folder, so the first write has
                // to make the whole chain of folders itself.
                EXPECT_TRUE(std::filesystem::is_regular_file(file));
            }
        }
        SetRegistryFolder(previous);
    }
}

} // namespace
