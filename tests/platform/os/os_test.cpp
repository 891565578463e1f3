/*
 * Runs the platform layer against the live process and system: the environment, thread ids, the
 * clock, the debug sink, the working directory and the executable's path. Where an expected value
 * depends on the machine, such as the home folder or the process id, the test asks the system for
 * it. The zero-frequency switch, the debug sink and the working directory belong to the whole
 * process, so the tests that change them put them back before later tests run.
 */
#include "platform/os/Os.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

// Where Qt keeps its own configuration: XDG_CONFIG_HOME, else HOME's .config;
// the password database only when neither names a folder.
TEST(PlatformOs, UserConfigFolderFollowsTheEnvironmentAsQtDoes)
{
    const passwd* user = ::getpwuid(::getuid());
    // Stops here for a user without a password entry, since the next line reads pw_dir through
    // this pointer.
    ASSERT_NE(nullptr, user);
    const std::string fromDatabase = std::string(user->pw_dir) + "/.config";
    struct Row {
        const char* what;
        const char* configHome; // nullptr: not set
        const char* home;
        std::string folder;
    };
    const std::vector<Row> rows = {
        {"both set", "/tmp/vo-x/config", "/tmp/vo-x/home", "/tmp/vo-x/config"},
        {"HOME alone", nullptr, "/tmp/vo-x/home", "/tmp/vo-x/home/.config"},
        {"an empty XDG_CONFIG_HOME", "", "/tmp/vo-x/home", "/tmp/vo-x/home/.config"},
        {"a relative XDG_CONFIG_HOME", "config", "/tmp/vo-x/home", "/tmp/vo-x/home/.config"},
        {"XDG_CONFIG_HOME alone", "/tmp/vo-x/config", nullptr, "/tmp/vo-x/config"},
        {"neither", nullptr, nullptr, fromDatabase},
        {"both empty", "", "", fromDatabase},
        {"a relative HOME", nullptr, "home", fromDatabase},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared inside the loop, so its scope ends with the row and the next row starts with a
        // new one.
        TestSupport::ScopedEnvironment environment;
        environment.Set("XDG_CONFIG_HOME", row.configHome).Set("HOME", row.home);
        EXPECT_EQ(row.folder, Platform::UserConfigFolder());
    }
}

TEST(PlatformOs, ThreadIdsDifferBetweenThreadsAndAreStable)
{
    const uint32_t mine = Platform::CurrentThreadId();
    EXPECT_EQ(mine, Platform::CurrentThreadId());
    EXPECT_EQ(mine, static_cast<uint32_t>(::getpid())); // the test main is the process' first thread
    uint32_t other = 0;
    std::thread t([&] { other = Platform::CurrentThreadId(); });
    // Joined before the checks: the thread writes to a local of this function, and the join makes
    // that write visible here.
    t.join();
    EXPECT_NE(0u, other);
    EXPECT_NE(mine, other);
}

TEST(PlatformOs, CounterIsMonotonicInNanosecondsAndFrequencyHookWorks)
{
    EXPECT_EQ(1000000000LL, Platform::PerformanceFrequency());
    const int64_t a = Platform::PerformanceCounter();
    Platform::Sleep(2);
    const int64_t b = Platform::PerformanceCounter();
    // Two milliseconds are 2000000 ns. There is no upper bound, because a sleeping thread may wake
    // late on a busy machine.
    EXPECT_GE(b - a, 2000000LL);

    Platform::SetZeroFrequencyForTest(true);
    EXPECT_EQ(0, Platform::PerformanceFrequency());
    Platform::SetZeroFrequencyForTest(false);
    EXPECT_EQ(1000000000LL, Platform::PerformanceFrequency());
}

TEST(PlatformOs, DebugSinkReceivesEachMessageAndCanBeRestored)
{
    std::vector<std::string> seen;
    auto old = Platform::SetDebugSink([&](const std::string& m) { seen.push_back(m); });
    Platform::OutputDebugString("first");
    Platform::OutputDebugString("second\n");
    // Restored before the assertions: a failed ASSERT leaves the function, and the sink would then
    // keep a reference to the dead vector.
    auto mine = Platform::SetDebugSink(old);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("first", seen[0]);
    EXPECT_EQ("second\n", seen[1]);
    EXPECT_TRUE(static_cast<bool>(mine));
}

TEST(PlatformOs, FileSystemCalls)
{
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/vo-os-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(tmpl));
    const std::string dir = tmpl;
    const std::string before = Platform::WorkingDirectory();
    ASSERT_FALSE(before.empty());

    EXPECT_EQ(0, Platform::Access(dir, 0));
    EXPECT_EQ(-1, Platform::Access(dir + "/missing", 0));
    EXPECT_FALSE(Platform::ChangeDirectory(dir + "/missing"));

    ASSERT_TRUE(Platform::ChangeDirectory(dir));
    EXPECT_EQ(dir, Platform::WorkingDirectory());
    // A removed working directory can't be read back: empty, no crash.
    ASSERT_EQ(0, ::rmdir(dir.c_str()));
    EXPECT_EQ("", Platform::WorkingDirectory());
    ASSERT_TRUE(Platform::ChangeDirectory(before));
}

TEST(PlatformOs, ExecutablePathNamesThisTestBinary)
{
    const std::string exe = Platform::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ('/', exe.front());
    EXPECT_NE(std::string::npos, exe.find("test_platform_os"));
}

} // namespace
