// A fresh folder under the system's temporary folder (TMPDIR when set),
// removed with everything in it when the object goes.
#pragma once

#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace TestSupport {

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vo-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = name.data();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes as they are into the named file of the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = File(name);
        WriteFile(file, bytes);
        return file;
    }

private:
    std::string path_;
};

} // namespace TestSupport
