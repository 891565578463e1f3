// Temporary folders for tests that write files, and one that holds the
// registry stand-in's root files for the life of a test, so that no test
// touches the real home or /etc.
#pragma once

#include "platform/registry/RegistryApi.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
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

private:
    std::string path_;
};

class TempRegistryFolder {
public:
    // The files go into a sub-folder that does not exist yet, so the store
    // has to create it.
    TempRegistryFolder() : folder_(temp_.Path() + "/registry")
    {
        previous_ = Platform::SetRegistryFolder(folder_);
    }
    ~TempRegistryFolder() { Platform::SetRegistryFolder(previous_); }
    TempRegistryFolder(const TempRegistryFolder&) = delete;
    TempRegistryFolder& operator=(const TempRegistryFolder&) = delete;

    const std::string& Path() const { return folder_; }
    std::string UserFile() const { return folder_ + "/HKEY_CURRENT_USER.reg"; }
    // Makes the stand-in forget what it read, so the next call reads the files again.
    void Reload() const { Platform::SetRegistryFolder(folder_); }

private:
    TempFolder temp_;
    std::string folder_;
    std::string previous_;
};

} // namespace TestSupport
