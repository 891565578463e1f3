// A stand-in for the PCL-to-PNG converter of the printer route, for tests
// that run the route in a temporary folder. The converter is a shell
// script written by the test; every variant records its arguments in
// "converter-args.txt" of the folder it runs in, so a test sees whether (and
// how) it was started.
#pragma once

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <Poco/File.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pcl_test {

using TestSupport::TempFolder;

using TestSupport::ReadFile;
using TestSupport::WriteFile;

inline bool Exists(const std::string& path)
{
    return Poco::File(path).exists();
}

// The lines of "converter-args.txt": the arguments the converter got.
inline std::vector<std::string> ConverterArguments(const std::string& folder)
{
    std::vector<std::string> lines;
    std::ifstream file(folder + "/converter-args.txt");
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Removes what an earlier run left in the folder: the route's files and the
// converter's record of its arguments.
inline void RemoveConverterTraces(const std::string& folder)
{
    for (const char* name : {"mda.pcl", "mda.png", "converter-args.txt"}) {
        Poco::File file(folder + "/" + name);
        if (file.exists())
            file.remove(true);
    }
}

// Converter behaviours. Each script first records its arguments.
namespace script {
// Writes "PNG<" + the bytes of its input file + ">" to the output file named
// by -sOutputFile=, so a test can tell which printer output it converted.
inline const char* const kConverts = R"(out=
for a in "$@"; do case "$a" in -sOutputFile=*) out="${a#-sOutputFile=}";; esac; done
in=; for a in "$@"; do in="$a"; done
{ printf 'PNG<'; cat "$in"; printf '>'; } > "$out"
)";
inline const char* const kFailsWithCode1 = "exit 1\n";
inline const char* const kWritesNothing = "exit 0\n";
// Never ends by itself within a test: the sleeper records its id so that the
// test can end it after the shell was killed. Should the shell outlive its
// sleep, it writes a picture, which a test expecting none would notice.
inline const char* const kHangs = R"(sleep 30 &
echo $! > converter-sleeper.txt
wait
printf late > mda.png
)";
} // namespace script

// Writes an executable script: records the arguments, then runs the body.
inline void WriteConverter(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > converter-args.txt\n" + body);
    Poco::File(path).setExecutable(true);
}

} // namespace pcl_test
