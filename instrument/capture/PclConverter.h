// The printer route of a screen capture: an instrument that can only print
// its screen hands over PCL printer output, and an external PCL-to-PNG
// converter turns it into a monochrome PNG file.
//
// The exchange goes through two files with fixed names, "mda.pcl" (the
// printer output) and "mda.png" (the converter's picture), in the working
// folder, which is also where the converter runs. The converter is started
// without a shell, found through the program search path when its name has
// no folder part, with exactly these arguments:
//   -dBATCH -dNOPAUSE -sDEVICE=pngmono -sOutputFile=mda.png -r144x144 mda.pcl
// Any program that reads "mda.pcl", writes the file named by -sOutputFile=
// and ends with exit code 0 on success can serve.
//
// The wait for the converter is bounded: a converter still running when the
// time limit is past is killed and the conversion gives no picture, so the
// calling (GUI) thread never hangs on it.
#pragma once

#include <chrono>
#include <string>

namespace Tolvex {

class PclConverter {
public:
    // "gpcl6win64.exe" on Windows, "gpcl6" elsewhere.
    static const char* DefaultProgram();
    static constexpr std::chrono::milliseconds DefaultTimeLimit{60000};
    static constexpr const char* PrinterFile = "mda.pcl";
    static constexpr const char* ImageFile = "mda.png";

    PclConverter();

    // A bare name is looked up on the program search path; a name with a
    // folder part is used as it is (relative to the working folder).
    void SetProgram(const std::string& program) { program_ = program; }
    const std::string& Program() const { return program_; }
    // Empty: the process's current directory at the time of the conversion.
    void SetWorkingDirectory(const std::string& directory) { directory_ = directory; }
    const std::string& WorkingDirectory() const { return directory_; }
    // Negative limits count as zero.
    void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    std::chrono::milliseconds TimeLimit() const { return timeLimit_; }

    // Writes the printer output to "mda.pcl", runs the converter and returns
    // the bytes of the "mda.png" it wrote. Empty when there is no printer
    // output, "mda.pcl" can't be written whole, an earlier "mda.png" can't be
    // removed, the converter can't be started, does not end within the time
    // limit, ends with an exit code other than 0 or writes no picture. Never
    // throws for any of these.
    std::string Convert(const std::string& printerOutput) const;

private:
    std::string PathOf(const char* name) const;

    std::string program_;
    std::string directory_;
    std::chrono::milliseconds timeLimit_ = DefaultTimeLimit;
};

} // namespace Tolvex
