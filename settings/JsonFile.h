// The JSON protocol bound to a file: read when constructed (unless told
// not to), written on request and, when asked to, on destruction. A file
// that does not parse is reported on the trace and leaves the document as it
// was; the first save after that keeps a copy of the file beside it
// ("<path>.corrupt") before writing, and does not write when no copy can be
// made. A failed write leaves the old file whole and is traced.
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
    bool unparsed_ = false; // the last load found a file it could not parse
};

} // namespace Tolvex
