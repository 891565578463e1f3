/*
 * Runs ApplicationSettings against a real settings file, one table row at a time. Each row
 * prepares the file, checks what a new object has read, optionally changes it, and compares the
 * file left after the object is gone.
 */
#include "tests/support/TestFiles.h"
#include "app/ApplicationSettings.h"

#include "foundation/files/CommandLineArguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// "Settings.ini" lies beside the executable, one file for the whole binary,
// so every case runs in this one test, one after the other.
TEST(ApplicationSettings, ReadsDefaultsAndStoredValuesAndWritesThemBack)
{
    Tolvex::FilePath executable = Tolvex::GetExecutablePath();
    const std::string path = Tolvex::GetParentDirectory(executable) + "Settings.ini";

    struct Case {
        const char* what;
        const char* stored; // null: no file
        // The expected number is unsigned: 0x3F is 3 * 16 + 15 = 63, 010 is octal for 8, and -1
        // gives all 32 bits, 4294967295.
        unsigned int mask;
        std::string host;
        std::function<void(ApplicationSettings&)> change;
        std::string written;
    } cases[] = {
        {"no file gives the defaults", nullptr, 5, "", nullptr, "Host\nMask=5\n"},
        {"hexadecimal", "Mask=0x3F\n", 63, "", nullptr, "Host\nMask=63\n"},
        {"octal", "Mask=010\n", 8, "", nullptr, "Host\nMask=8\n"},
        {"minus one sets every bit", "Mask=-1\n", 4294967295u, "", nullptr, "Host\nMask=-1\n"},
        {"garbage gives 0, not the default", "Mask=garbage\n", 0, "", nullptr, "Host\nMask=0\n"},
        {"empty gives the default", "Mask=\r\nHost=\r\n", 5, "", nullptr, "Host\nMask=5\n"},
        {"host keeps its blanks, other sections survive sorted", "Host= lab pc \n[Other]\nz=1\nA=2\nmask=1\n", 5,
         " lab pc ", nullptr, "Host= lab pc \nMask=5\n\n[Other]\nA=2\nmask=1\nz=1\n"},
        {"the values assigned last are written", "Mask=1\nHost=old\n", 1, "old",
         [](ApplicationSettings& s) {
             // Only the top bit is set, so the signed form in the file is -2147483648.
             s.mask = 2147483648u;
             s.host = "10.0.0.7";
         },
         "Host=10.0.0.7\nMask=-2147483648\n"},
        {"a high bit reads back as the same bits", "Mask=-2147483648\n", 2147483648u, "", nullptr,
         "Host\nMask=-2147483648\n"},
    };
    for (const auto& c : cases) {
        // Removes what the previous row wrote; the row without stored text needs the file to be
        // absent.
        std::remove(path.c_str());
        if (c.stored)
            std::ofstream(path, std::ios::binary) << c.stored;
        {
            // The inner block ends the object's life before the file is compared, since the
            // write-back is expected by then.
            ApplicationSettings settings;
            EXPECT_EQ(c.mask, settings.mask) << c.what;
            EXPECT_EQ(c.host, settings.host) << c.what;
            if (c.change)
                c.change(settings);
        }
        EXPECT_EQ(c.written, TestSupport::ReadFile(path)) << c.what;
    }
    std::remove(path.c_str());
}

} // namespace
