// The INI store bound to a file: read when constructed (unless told not to),
// written on request and, when asked to, on destruction. The file is
// replaced through a temporary file and a rename, so a failed write leaves
// the old file whole; the failure is traced.
#pragma once

#include "settings/IniProtocol.h"

#include <string>

namespace Tolvex {

class IniFile : public IniProtocol {
public:
    IniFile(const std::string& path, bool noLoad, std::int32_t maxLineLength, bool saveOnDestroy);
    ~IniFile() override;

    // Merges the file's content into the present content; a file that can't
    // be opened changes nothing. True when the file was read to its end.
    bool Load();
    // True when the file was written.
    bool Save();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool saveOnDestroy_;
};

// Writes a settings file whole or not at all; a failure is traced with the
// path. Shared by the INI and JSON file stores.
bool WriteSettingsFile(const std::string& path, const std::string& text);

} // namespace Tolvex
