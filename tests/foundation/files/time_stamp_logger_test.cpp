/*
 * Takes a time stamp logger through enabling, stamping and saving, and checks both what it prints
 * and what it writes to its file. Stamps gather in memory until Save writes them, one per line,
 * and empties the store; a failed save keeps them for the next try. A disabled logger ignores
 * stamps and saves alike. Tests that print capture standard output, and a capture must be ended
 * with GetCapturedStdout before the next one begins.
 */
#include "foundation/files/TimeStampLogger.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tolvex::TimeStampLoggerImpl;

// Digits, a point and exactly six decimals.
bool IsFixedSix(const std::string& text)
{
    // In "1.234567" the size is 8 and the point stands at 1, so 8 - 1 - 1 = 6 decimals. A point at
    // 0 is refused because a digit must come before it.
    const auto point = text.find('.');
    if (point == std::string::npos || point == 0 || text.size() - point - 1 != 6)
        return false;
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != point && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    // A file that can't be opened gives no lines, just like an empty one. Tests that care about
    // the difference look at the folder as well.
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

class TimeStampLoggerTest : public ::testing::Test {
protected:
    // A fresh folder per test, removed with everything in it.
    Poco::TemporaryFile folder_;
    // The Poco object starts as a mere unused name; the folder has to be made before a test can
    // write into it.
    void SetUp() override { folder_.createDirectories(); }
    std::string PathOf(const std::string& name) const { return folder_.path() + "/" + name; }
    std::vector<std::string> NamesInFolder() const
    {
        std::vector<std::string> names;
        Poco::File(folder_.path()).list(names);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TimeStampLoggerTest, StatusLinesFollowEnableAndDisable)
{
    TimeStampLoggerImpl logger(10, PathOf("tsLog.txt"));
    EXPECT_FALSE(logger.IsEnabled());
    testing::internal::CaptureStdout();
    logger.Enable();
    logger.Disable();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Time stamp: Enable\nLog file name: " + PathOf("tsLog.txt") + "\nTime stamp: Disable\n");
}

TEST_F(TimeStampLoggerTest, DisabledLoggerRecordsAndSavesNothing)
{
    const std::string path = PathOf("tsLog.txt");
    TimeStampLoggerImpl logger(10, path);
    testing::internal::CaptureStdout();
    logger.Start();
    logger.StampAbsolute();
    logger.StampElapsed();
    logger.Save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Poco::File(path).exists());

    // Nothing was kept while disabled.
    logger.Enable();
    // Begins after Enable, so the comparison sees the save's line alone.
    testing::internal::CaptureStdout();
    logger.Save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "saving 0 entries into file: " + path + "\n");
}

TEST_F(TimeStampLoggerTest, SaveWritesTheStampsUpToTheMaximumAndEmptiesTheStore)
{
    const std::string path = PathOf("tsLog.txt");
    // Room for two stamps: the first two are kept and the third is dropped.
    TimeStampLoggerImpl logger(2, path);
    testing::internal::CaptureStdout();
    logger.Enable();
    logger.StampElapsed(); // no pending start: 0
    logger.StampAbsolute();
    logger.StampAbsolute(); // beyond the maximum
    logger.Save();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving 2 entries into file: " + path + "\n"), std::string::npos);

    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0.000000");
    EXPECT_TRUE(IsFixedSix(lines[1])) << lines[1];
    EXPECT_EQ(std::vector<std::string>{"tsLog.txt"}, NamesInFolder()); // no temporary file left

    testing::internal::CaptureStdout();
    logger.Save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "saving 0 entries into file: " + path + "\n");
    // Saving an empty store still replaces the file, so the two old stamps are gone.
    EXPECT_TRUE(ReadLines(path).empty());
}

TEST_F(TimeStampLoggerTest, ElapsedStampsConsumeTheirStarts)
{
    const std::string path = PathOf("tsLog.txt");
    TimeStampLoggerImpl logger(10, path);
    testing::internal::CaptureStdout();
    logger.Enable();
    logger.Start();
    logger.Start();
    logger.StampElapsed();
    logger.StampElapsed();
    logger.StampElapsed(); // both starts consumed: 0
    logger.Save();
    testing::internal::GetCapturedStdout();
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    // The order fits starts that are taken last first. The first stamp measures from the second
    // Start, the second stamp from the earlier one, and so it can't be shorter.
    EXPECT_LE(std::stod(lines[0]), std::stod(lines[1]));
    EXPECT_EQ(lines[2], "0.000000");
}

TEST_F(TimeStampLoggerTest, SavesBesideAnotherWritersTemporaryFiles)
{
    // What another process saving the same log at that moment may hold.
    const std::string path = PathOf("tsLog.txt");
    // The plain ".tmp" name is taken by someone else. The logger must neither fail because of it
    // nor overwrite or remove it.
    std::ofstream(path + ".tmp") << "another writer's stamps\n";
    TimeStampLoggerImpl logger(10, path);
    testing::internal::CaptureStdout();
    logger.Enable();
    logger.StampElapsed();
    logger.Save();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    EXPECT_EQ(ReadLines(path), std::vector<std::string>{"0.000000"});
    EXPECT_EQ(ReadLines(path + ".tmp"), std::vector<std::string>{"another writer's stamps"});
    EXPECT_EQ((std::vector<std::string>{"tsLog.txt", "tsLog.txt.tmp"}), NamesInFolder());
}

TEST_F(TimeStampLoggerTest, UnwritableFileKeepsTheStampsAndSaysSo)
{
    const std::string path = PathOf("missing/tsLog.txt");
    TimeStampLoggerImpl logger(10, path);
    testing::internal::CaptureStdout();
    logger.Enable();
    logger.StampAbsolute();
    logger.StampAbsolute();
    logger.Save();
    // Saved twice to show that the first failure lost nothing: both attempts announce 2 entries.
    logger.Save();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string saving = "saving 2 entries into file: " + path + "\n";
    const std::string error = "error: cannot write time stamps to file: " + path + "\n";
    EXPECT_NE(out.find(saving + error + saving + error), std::string::npos) << out;

    // With the folder in place the same logger succeeds and writes the two stamps it had kept.
    Poco::File(PathOf("missing")).createDirectories();
    testing::internal::CaptureStdout();
    logger.Save();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadLines(path).size(), 2u);
}

TEST(TimeStampLoggerInstance, IsOneDisabledLoggerForTheProcess)
{
    // The other tests here build loggers of their own, so they leave this shared one as it was.
    auto& first = Tolvex::GetTimeStampLogger();
    EXPECT_EQ(&first, &Tolvex::GetTimeStampLogger());
    EXPECT_FALSE(first.IsEnabled());
}

} // namespace
