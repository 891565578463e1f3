/*
 * Checks that the program's arguments can be copied out of the Qt application as UTF-8 text, and
 * that the path of the running executable can be resolved and split into directory and file name.
 * The expected values come from elsewhere: QCoreApplication for the arguments and
 * Platform::ExecutablePath for the executable. The application object must exist before the first
 * test runs, because its arguments are read there.
 */
#include "foundation/files/CommandLineArguments.h"

#include "platform/os/Os.h"

#include <Poco/Path.h>
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using Tolvex::FilePath;

TEST(CommandLineTest, ArgumentsAreUtf8CopiesOfTheApplicationArguments)
{
    const QStringList expected = QCoreApplication::arguments();
    ASSERT_FALSE(expected.isEmpty());

    auto original = std::make_unique<Tolvex::qt4CommandLineArguments>();
    const Tolvex::CommandLineArguments copy = Tolvex::GetCommandLineArguments();
    const Tolvex::CommandLineArguments secondCopy(*original);
    original.reset(); // the copies own their texts

    for (const Tolvex::CommandLineArguments* arguments : {&copy, &secondCopy}) {
        ASSERT_EQ(static_cast<std::size_t>(expected.size()), arguments->Count());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_STREQ(expected.at(i).toUtf8().constData(), arguments->Argument(i)) << i;
        // The index equal to the count may be asked for and gives null, like argv[argc].
        EXPECT_EQ(nullptr, arguments->Argument(arguments->Count()));
    }
}

TEST(CommandLineTest, BareProgramNameResolvesToTheRunningExecutable)
{
    const std::string running = Platform::ExecutablePath();
    ASSERT_FALSE(running.empty());
    // A name with a slash is kept as it is, even a relative one; a bare or empty name gives the
    // running path.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/bench/bench", "/opt/bench/bench"},
        {"./bench", "./bench"},
        {"bin/bench", "bin/bench"},
        {"bench", running},
        {"", running},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Tolvex::ResolveExecutablePath(c.first)) << '"' << c.first << '"';
}

TEST(CommandLineTest, ExecutablePathNamesThisProgramAndItsDirectory)
{
    namespace fs = std::filesystem;
    const fs::path running = Platform::ExecutablePath();

    FilePath path = Tolvex::GetExecutablePath();
    // Compares the files themselves, so a path spelled differently through a link still passes.
    EXPECT_TRUE(fs::equivalent(path.ToString(), running)) << path.ToString();
    EXPECT_EQ(running.filename().string(), Tolvex::GetExecutableFileName(path));

    const std::string directory = Tolvex::GetParentDirectory(path);
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ('/', directory.back());
    EXPECT_TRUE(fs::equivalent(directory, running.parent_path())) << directory;
    EXPECT_EQ(directory, Tolvex::ExecutableDirectory());
}

TEST(CommandLineTest, ParentDirectoryAndFileNameOfAPath)
{
    FilePath path("/opt/tools/bänch");
    EXPECT_EQ("bänch", Tolvex::GetExecutableFileName(path));
    EXPECT_EQ("/opt/tools/", Tolvex::GetParentDirectory(path));
    EXPECT_EQ("/opt/", Tolvex::GetParentDirectory(path)); // changes the caller's path each time
    // The path now ends in a slash and so has no file name.
    EXPECT_EQ("", Tolvex::GetExecutableFileName(path));
}
