// One open registry key: its handle (null when the key could be neither
// opened nor created) and the path by which it was opened. Closed when
// destroyed; a copy holds its own duplicate of the handle, so the copy and
// its source never close the same handle.
#pragma once

#include "platform/registry/RegistryApi.h"

#include <string>

namespace Tolvex {

class RegistryKey {
public:
    // Opens path below parent (read-only unless writable); when that fails
    // and writable is set, creates it. A path beginning "HKEY_" below a
    // predefined root opens the root itself, with a handle of its own.
    RegistryKey(Platform::RegHandle parent, const std::string& path, bool writable);
    RegistryKey(const RegistryKey& other);
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(const RegistryKey& other);
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    virtual ~RegistryKey();

    Platform::RegHandle Handle() const { return handle_; }
    const std::string& Path() const { return path_; }

private:
    static Platform::RegHandle Duplicate(Platform::RegHandle handle);
    void Close();

    Platform::RegHandle handle_ = 0;
    std::string path_;
};

} // namespace Tolvex
