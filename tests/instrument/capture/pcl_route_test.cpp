// The printer route of the screen capture: printer output to "mda.pcl", the
// external converter, "mda.png" back as the picture. The converter is the
// project's fake (FakePclConverter.h), run in a temporary folder.
#include "tests/instrument/capture/FakePclConverter.h"

#include "instrument/capture/PclConverter.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace {

using pcl_test::ConverterArguments;
using pcl_test::Exists;
using pcl_test::ReadFile;
using pcl_test::TempFolder;
using pcl_test::WriteConverter;
using pcl_test::WriteFile;
using Tolvex::PclConverter;

const std::vector<std::string> kConverterArguments = {
    "-dBATCH", "-dNOPAUSE", "-sDEVICE=pngmono", "-sOutputFile=mda.png", "-r144x144", "mda.pcl"};

// Printer output as an instrument sends it: a block header, binary bytes, a
// NUL, a carriage return and the closing line feed, all to be kept.
const std::string kPrinterOutput = std::string("#15\x1b" "E\x00\x01\xff\r\n", 10);

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& path)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) != nullptr)
            old_ = buffer;
        ok_ = ::chdir(path.c_str()) == 0;
    }
    ~ScopedDirectory()
    {
        if (!old_.empty() && ::chdir(old_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << old_;
    }
    bool Ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(PclConverter, DefaultsAreTheLinuxConverterInTheCurrentDirectoryWithABoundedWait)
{
    const PclConverter converter;
    EXPECT_EQ("gpcl6", converter.Program());
    EXPECT_EQ("", converter.WorkingDirectory());
    EXPECT_EQ(std::chrono::milliseconds(60000), converter.TimeLimit());
}

// With the defaults: "gpcl6" found first on the search path, files in the
// current directory, started with exactly the six arguments.
TEST(PclConverter, FindsTheConverterOnThePathAndConvertsInTheCurrentDirectory)
{
    TempFolder folder;
    Poco::File(folder.File("bin")).createDirectories();
    WriteConverter(folder.File("bin/gpcl6"), pcl_test::script::kConverts);
    ScopedVariable path("PATH", folder.File("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    ScopedDirectory here(folder.Path());
    ASSERT_TRUE(here.Ok());

    const PclConverter converter;
    EXPECT_EQ("PNG<" + kPrinterOutput + ">", converter.Convert(kPrinterOutput));
    EXPECT_EQ(kConverterArguments, ConverterArguments(folder.Path()));
    EXPECT_EQ(kPrinterOutput, ReadFile(folder.File("mda.pcl")));
}

TEST(PclConverter, EachConversionRewritesBothFilesAndLeavesThemInPlace)
{
    TempFolder folder;
    WriteConverter(folder.File("fake-gpcl6"), pcl_test::script::kConverts);
    PclConverter converter;
    converter.SetProgram(folder.File("fake-gpcl6"));
    converter.SetWorkingDirectory(folder.Path());

    EXPECT_EQ("PNG<first page, longer>", converter.Convert("first page, longer"));
    EXPECT_EQ("PNG<second>", converter.Convert("second"));
    EXPECT_EQ("second", ReadFile(folder.File("mda.pcl")));
    EXPECT_EQ("PNG<second>", ReadFile(folder.File("mda.png")));
    EXPECT_EQ(kConverterArguments, ConverterArguments(folder.Path()));
}

// Every way the route can fail gives no picture and no exception; a picture
// left by an earlier capture never passes for the new one.
TEST(PclConverter, FailuresGiveNoPicture)
{
    struct Case {
        const char* name;
        std::string printerOutput;
        const char* converter; // script body; nullptr: no converter at the program path
        std::function<void(const TempFolder&)> prepare;
        bool converterStarts;
        bool printerFileWritten;
    };
    const auto oldPicture = [](const TempFolder& f) { WriteFile(f.File("mda.png"), "old picture"); };
    const std::vector<Case> cases = {
        {"no printer output", "", pcl_test::script::kConverts, oldPicture, false, false},
        {"exit code 1 with an old picture", kPrinterOutput, pcl_test::script::kFailsWithCode1, oldPicture, true,
         true},
        {"exit code 0 without writing, old picture present", kPrinterOutput, pcl_test::script::kWritesNothing,
         oldPicture, true, true},
        {"exit code 0 without writing", kPrinterOutput, pcl_test::script::kWritesNothing, nullptr, true, true},
        {"converter missing", kPrinterOutput, nullptr, oldPicture, false, true},
        {"printer file can't be written", kPrinterOutput, pcl_test::script::kConverts,
         [](const TempFolder& f) { Poco::File(f.File("mda.pcl")).createDirectories(); }, false, false},
        {"old picture can't be removed", kPrinterOutput, pcl_test::script::kConverts,
         [](const TempFolder& f) {
             Poco::File(f.File("mda.png")).createDirectories();
             WriteFile(f.File("mda.png/keep"), "x");
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.converter != nullptr)
            WriteConverter(folder.File("fake-gpcl6"), c.converter);
        if (c.prepare)
            c.prepare(folder);
        PclConverter converter;
        converter.SetProgram(folder.File("fake-gpcl6"));
        converter.SetWorkingDirectory(folder.Path());

        std::string picture = "not called";
        EXPECT_NO_THROW(picture = converter.Convert(c.printerOutput));
        EXPECT_EQ("", picture);
        EXPECT_EQ(c.converterStarts, Exists(folder.File("converter-args.txt")));
        if (c.printerFileWritten) {
            EXPECT_EQ(c.printerOutput, ReadFile(folder.File("mda.pcl")));
        } else {
            EXPECT_FALSE(Exists(folder.File("mda.pcl")) && Poco::File(folder.File("mda.pcl")).isFile());
        }
    }
}

TEST(PclConverter, AConverterThatNeverEndsIsKilledAtTheTimeLimit)
{
    TempFolder folder;
    WriteConverter(folder.File("fake-gpcl6"), pcl_test::script::kHangs);
    PclConverter converter;
    converter.SetProgram(folder.File("fake-gpcl6"));
    converter.SetWorkingDirectory(folder.Path());
    // Long enough for the shell to start and record its arguments on a
    // loaded machine under a sanitizer; the script itself never ends.
    converter.SetTimeLimit(std::chrono::milliseconds(2000));

    EXPECT_EQ("", converter.Convert(kPrinterOutput));
    ASSERT_EQ(kConverterArguments, ConverterArguments(folder.Path()));
    // The shell was killed before it could write its late picture; its
    // sleeping child was not ours to kill, so the test ends it.
    EXPECT_FALSE(Exists(folder.File("mda.png")));
    const std::string sleeper = ReadFile(folder.File("converter-sleeper.txt"));
    const pid_t pid = static_cast<pid_t>(std::atol(sleeper.c_str()));
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

} // namespace
