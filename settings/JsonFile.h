// The JSON protocol bound to a file: read when constructed (unless told
// not to), written on request and, when asked to, on destruction. A file
// with a JSON syntax error is reported on the trace and leaves the document
// as it was; a failed write leaves the old file whole and is traced.
#pragma once

#include "settings/JsonProtocol.h"

#include <string>

namespace Tolvex {

class JsonFile : public JsonProtocol {
public:
    JsonFile(const std::string& path, bool noLoad, std::int32_t maxLineLength, bool saveOnDestroy);
    ~JsonFile() override;

    void Load();
    // True when the file was written.
    bool Save();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool saveOnDestroy_;
};

} // namespace Tolvex
