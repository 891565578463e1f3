// The layer's configuration and the backend it chooses, and loading a VISA
// library for forwarding.
#include "platform/visa/ForwardingBackend.h"
#include "platform/visa/VisaConfig.h"
#include "platform/visa/VisaLayer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SimBenchFixture.h"

#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Visa::BackendKind;
using Visa::VisaConfig;

// Gives every test a temporary folder of its own, made before the test and removed with its
// contents after it, so a file written by one test can't be found by another.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override { dir_.createDirectories(); }
    void TearDown() override { dir_.remove(true); }
    // Writes under one fixed name, so a second call in a test replaces the text of the first. The
    // stream is closed when the method returns, so the text is in the file before the caller hands
    // the path to Load.
    std::string Write(const std::string& text)
    {
        const std::string path = Poco::Path(dir_.path(), "visa.json").toString();
        Poco::FileOutputStream out(path);
        out << text;
        return path;
    }
    // Only builds the path and creates nothing; tests use it both for files that must be missing
    // and for the expected result of resolving a relative path.
    std::string In(const std::string& name) const { return Poco::Path(dir_.path(), name).toString(); }
    // Poco only picks a unique name here; the folder exists once SetUp has called
    // createDirectories.
    Poco::TemporaryFile dir_;
};

TEST_F(ConfigFile, MissingFileIsNormalAndGivesDefaults)
{
    VisaConfig c;
    std::string error;
    EXPECT_TRUE(VisaConfig::Load(In("none.json"), c, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(VisaConfig::Backend::Auto, c.backend);
    EXPECT_TRUE(c.benchPath.empty());
    // An empty path counts as no file at all and loads like a missing one.
    EXPECT_TRUE(VisaConfig::Load("", c, error));
}

TEST_F(ConfigFile, KeysAreReadAndPathsResolvedBesideTheFile)
{
    VisaConfig c;
    std::string error;
    ASSERT_TRUE(VisaConfig::Load(Write(R"({"backend":"simulated","bench":"demo/bench.json"})"), c, error)) << error;
    EXPECT_EQ(VisaConfig::Backend::Simulated, c.backend);
    EXPECT_EQ(In("demo/bench.json"), c.benchPath);
    ASSERT_TRUE(VisaConfig::Load(Write(R"({"backend":"library","libraryPath":"libvisa.so.0"})"), c, error));
    EXPECT_EQ(VisaConfig::Backend::Library, c.backend);
    EXPECT_EQ("libvisa.so.0", c.libraryPath); // left to the loader's search
    // A folder part decides: "lib/x.so" has one and is resolved beside the configuration file,
    // while the bare "libvisa.so.0" above stays as written.
    ASSERT_TRUE(VisaConfig::Load(Write(R"({"backend":"library","libraryPath":"lib/x.so"})"), c, error));
    EXPECT_EQ(In("lib/x.so"), c.libraryPath);
}

TEST_F(ConfigFile, BrokenFilesGiveOneMessageWithFileAndReason)
{
    // The reason is the part of the message that follows the file's path. In the first row the
    // closing brace stands where a value should, and it is the 13th character of the text, hence
    // column 13.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{\"backend\": }", "line 1, column 13: JSON syntax error"},
        {"[1]", "top level: expected an object"},
        {"{\"backend\":\"fast\"}", "backend: expected \"auto\", \"library\" or \"simulated\", got \"fast\""},
        {"{\"backend\":\"library\"}", "backend \"library\" needs \"libraryPath\""},
        {"{\"bench\": 3}", "bench: expected a text"},
        {"{\"benchFile\": \"x\"}", "benchFile: unknown key"},
    };
    for (const auto& c : cases) {
        VisaConfig config;
        // Starts from a value that is not the default, so the last check of the loop proves that a
        // failed Load resets the configuration instead of leaving it alone.
        config.backend = VisaConfig::Backend::Library;
        std::string error;
        const std::string path = Write(c.text);
        EXPECT_FALSE(VisaConfig::Load(path, config, error)) << c.text;
        // Position 0 means the message begins with the path; a message without it would give npos.
        EXPECT_EQ(0u, error.find(path + ": ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_EQ(VisaConfig::Backend::Auto, config.backend); // defaults after a fault
    }
}

TEST_F(ConfigFile, PathsThatAreNoReadableFileGiveTheirMessage)
{
    // The expected error is compared as a beginning only, so the message may go on after it.
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {dir_.path(), dir_.path() + ": not a file"},
        // A regular file whose read fails (offset 0 of the process' memory is unmapped).
        {"/proc/self/mem", "/proc/self/mem: can't be read: I/O error"},
    };
    for (const Case& c : cases) {
        VisaConfig config;
        std::string error;
        EXPECT_FALSE(VisaConfig::Load(c.path, config, error)) << c.path;
        EXPECT_EQ(0u, error.find(c.error)) << error;
    }
}

// The file named by TOLVEX_VISA_CONFIG, else the one in the user's
// configuration folder: XDG_CONFIG_HOME, else HOME's .config.
TEST(ConfigLocation, FollowsTheVariableElseTheConfigurationFolderOfTheEnvironment)
{
    struct Row {
        const char* what;
        const char* named; // TOLVEX_VISA_CONFIG; nullptr: not set
        const char* configHome;
        const char* home;
        std::string path;
    };
    const std::vector<Row> rows = {
        {"named", "/tmp/vo-x/mine.json", "/tmp/vo-x/config", "/tmp/vo-x/home", "/tmp/vo-x/mine.json"},
        {"XDG_CONFIG_HOME", nullptr, "/tmp/vo-x/config", "/tmp/vo-x/home", "/tmp/vo-x/config/tolvex/visa.json"},
        {"named empty", "", "/tmp/vo-x/config", "/tmp/vo-x/home", "/tmp/vo-x/config/tolvex/visa.json"},
        {"HOME", nullptr, nullptr, "/tmp/vo-x/home", "/tmp/vo-x/home/.config/tolvex/visa.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::ScopedEnvironment environment;
        // All three variables are set or unset in every row, so nothing from the environment of
        // the test run can decide the path.
        environment.Set("TOLVEX_VISA_CONFIG", row.named).Set("XDG_CONFIG_HOME", row.configHome).Set("HOME", row.home);
        EXPECT_EQ(row.path, VisaConfig::DefaultPath());
    }
}

// A file named on purpose that is not there is reported like one that can't
// be read; the default file is there only when the user made it.
TEST_F(ConfigFile, ANamedFileMustBeThereTheDefaultOneNeedNot)
{
    struct Row {
        const char* what;
        const char* named; // TOLVEX_VISA_CONFIG; nullptr: not set
        bool ok;
        std::string error;
        std::string file;
    };
    // The rows keep plain pointers into these two strings, so both must live as long as the rows.
    const std::string present = Write(R"({"backend":"simulated"})");
    const std::string missing = In("none.json");
    const std::vector<Row> rows = {
        {"named, there", present.c_str(), true, "", present},
        {"named, missing", missing.c_str(), false, missing + ": no such file", ""},
        {"default, missing", nullptr, true, "", ""},
        {"named empty, default missing", "", true, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::ScopedEnvironment environment;
        // This folder is never created, so the default file is missing in the rows that fall back
        // to it, whatever the user running the test has at home.
        environment.Set("TOLVEX_VISA_CONFIG", row.named).Set("XDG_CONFIG_HOME", In("config").c_str());
        VisaConfig config;
        std::string error;
        EXPECT_EQ(row.ok, VisaConfig::LoadDefault(config, error));
        EXPECT_EQ(row.error, error);
        // The file's name is kept only when it was read: a named file that is missing leaves it
        // empty, just like a missing default.
        EXPECT_EQ(row.file, config.file);
    }
}

TEST(BackendChoice, FollowsTheConfigurationAndFallsBackToAnEmptyBench)
{
    // One configuration is changed step by step, so each check builds on the settings before it.
    // The arguments after it are whether loading succeeded, the load's error and the library found
    // on the system.
    VisaConfig c;
    c.benchPath = "/b.json";
    auto choice = Visa::ChooseBackend(c, true, "", "");
    EXPECT_EQ(BackendKind::Simulated, choice.kind);
    EXPECT_EQ("/b.json", choice.bench);
    // With the backend left on Auto, a library that was found wins over the configured bench,
    // which served only while none was found.
    choice = Visa::ChooseBackend(c, true, "", "/usr/lib/libvisa.so.0");
    EXPECT_EQ(BackendKind::Forwarding, choice.kind);
    EXPECT_EQ("/usr/lib/libvisa.so.0", choice.library);
    c.backend = VisaConfig::Backend::Simulated;
    EXPECT_EQ(BackendKind::Simulated, Visa::ChooseBackend(c, true, "", "/usr/lib/libvisa.so.0").kind);
    c.backend = VisaConfig::Backend::Library;
    c.libraryPath = "/opt/x.so";
    EXPECT_EQ("/opt/x.so", Visa::ChooseBackend(c, true, "", "").library);
    // A failed load overrides everything else: although the configuration names a library and one
    // was found, the choice is a simulated bench without a path, and the load's error goes into
    // the message.
    choice = Visa::ChooseBackend(c, false, "/home/u/visa.json: bad", "/usr/lib/libvisa.so.0");
    EXPECT_EQ(BackendKind::Simulated, choice.kind);
    EXPECT_TRUE(choice.bench.empty());
    ASSERT_EQ(1u, choice.messages.size());
    EXPECT_EQ("/home/u/visa.json: bad; serving an empty simulated bench", choice.messages[0]);
}

TEST(ForwardingLoad, NamesTheLibraryAndTheMissingFunction)
{
    std::string error;
    EXPECT_EQ(nullptr, Visa::ForwardingBackend::Load("/nonexistent/libvisa.so", error));
    EXPECT_EQ(0u, error.find("VISA library /nonexistent/libvisa.so can't be loaded: ")) << error;
    // The loader's own text is part of the message, which must still fit on one line.
    EXPECT_EQ(std::string::npos, error.find('\n'));
    // A library that is no VISA library lacks the very first function.
    EXPECT_EQ(nullptr, Visa::ForwardingBackend::Load("libm.so.6", error));
    EXPECT_EQ("VISA library libm.so.6 lacks the function viOpenDefaultRM", error);
    // The error still holds the text of the load before, so success is judged by the pointer.
    auto loaded = Visa::ForwardingBackend::Load(VISA_SIM_LIBRARY, error);
    ASSERT_NE(nullptr, loaded) << error;
    EXPECT_EQ(VISA_SIM_LIBRARY, loaded->Path());
    EXPECT_FALSE(Visa::ForwardingBackend::Candidates().empty());
}

// The same tests can run against either backend; this one makes sure that a run meant for
// forwarding isn't quietly served by the simulator, or the other way round.
TEST(ActiveBackend, IsTheOneTheTestRunAskedFor)
{
    EXPECT_EQ(TestSupport::ForwardingRun() ? BackendKind::Forwarding : BackendKind::Simulated,
              Visa::ActiveBackendKind());
}

} // namespace
