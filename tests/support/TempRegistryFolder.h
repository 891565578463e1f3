// A temporary folder that holds the registry stand-in's root files for the
// life of a test, so that no test touches the real home or /etc.
#pragma once

#include "platform/registry/RegistryApi.h"
#include "tests/support/TempFolder.h"

#include <string>

namespace TestSupport {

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
