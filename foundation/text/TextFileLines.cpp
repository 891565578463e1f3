#include "foundation/text/TextFileLines.h"

#include "foundation/files/FileUtils.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace Tolvex {

namespace {

bool OpenForReading(const std::string& fileName, std::ifstream& file)
{
    struct stat info {};
    // Opening a directory succeeds on Linux but every read fails.
    if (::stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return false;
    file.open(fileName, std::ios::in | std::ios::binary);
    return file.is_open();
}

} // namespace

bool CanOpenTextFile(const std::string& fileName)
{
    std::ifstream file;
    return OpenForReading(fileName, file);
}

bool LoadTextFileLines(const std::string& fileName, const std::function<void()>& clear,
                       const std::function<void(std::string&&)>& add,
                       Sylvarn::EventHandler<ProcessProgressEvent>& progress,
                       Sylvarn::EventHandler<ProcessCompletionEvent>& completion)
{
    std::ifstream file;
    if (!OpenForReading(fileName, file))
        return false;
    const std::uint64_t size = FileSize(fileName);
    clear();
    std::uint64_t characters = 0;
    std::int64_t last = -1;
    std::string line;
    while (file.good()) {
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        characters += line.size();
        add(std::move(line));
        line.clear();
        if (size != 0) {
            // Line ends are not counted, so this stays below 100 until the end.
            // A file that grows while it is read must not report more than 100.
            const auto percent = static_cast<std::int64_t>(std::min<std::uint64_t>(characters * 100 / size, 100));
            if (percent != last) {
                progress.Raise(ProcessProgressEvent(static_cast<std::int32_t>(percent)));
                last = percent;
            }
        }
    }
    if (size != 0)
        progress.Raise(ProcessProgressEvent(100));
    completion.Raise(ProcessCompletionEvent(0));
    return true;
}

} // namespace Tolvex
