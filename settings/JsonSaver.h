// Settings kept in a JSON file, by default beside the executable, and
// name/value access to single values of its document by key path.
#pragma once

#include "settings/FileSaver.h"
#include "settings/JsonFile.h"

#include <string>

namespace Tolvex {

extern template class FileSaver<JsonFile>;

class JsonSaver : public FileSaver<JsonFile> {
public:
    using FileSaver::FileSaver;

    // The value at a key path as text: empty when absent, a string's own
    // text, the JSON text of anything else. "." gives the whole document.
    // Missing objects on the path are created. Poco::SyntaxException
    // "Expected a JSON object" / "Expected a JSON array" when the path runs
    // through a value of another kind.
    std::string GetValue(const std::string& path);
    // Applies a request {"name": <key path>, "value": <value>}: stores the
    // value's text as a JSON string at the path; the name "." replaces the
    // whole document when the value parses to an object. An empty name or
    // value changes nothing. Parser and path errors propagate.
    void SetNameValue(const std::string& request);
};

} // namespace Tolvex
