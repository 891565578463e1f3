// An indexable vector of texts: the interface names of the discovery options
// and a line store for text files. Loading reports progress and completion
// through its two handlers on the loading thread. Not locked.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tolvex {

class StringVector {
public:
    StringVector() = default;

    void Add(const std::string& text);
    std::size_t Count() const;
    // Throws std::out_of_range at or past the end.
    std::string Line(std::size_t index) const;
    // Exact comparison, case included; -1 when not found.
    std::int32_t IndexOf(const std::string& text) const;
    void Clear();

    bool CanOpen(const std::string& fileName) const;
    // Replaces the texts by the file's lines; false (texts unchanged, no
    // event) when the file can't be opened.
    bool LoadFromFile(const std::string& fileName);

    Sylvarn::EventHandler<ProcessProgressEvent> ProgressHandler;
    Sylvarn::EventHandler<ProcessCompletionEvent> CompletionHandler;

private:
    std::vector<std::string> texts_;
};

} // namespace Tolvex
