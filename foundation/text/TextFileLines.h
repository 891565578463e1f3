// The line-by-line loader shared by StringList and StringVector.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"

#include <functional>
#include <string>

namespace Tolvex {

// True when the file can be opened for reading; a directory can't.
bool CanOpenTextFile(const std::string& fileName);

// Opens the file; when that fails returns false without calling anything.
// Otherwise calls clear, then add for each line (a trailing "\r" of a line is
// dropped, so files from Windows read the same), raising the progress percent
// whenever it changes and a final 100 for a non-empty file, then the
// completion event with 0. The end test comes before each read, so a last line
// end gives a last, empty line and an empty file gives one empty line.
bool LoadTextFileLines(const std::string& fileName, const std::function<void()>& clear,
                       const std::function<void(std::string&&)>& add,
                       Sylvarn::EventHandler<ProcessProgressEvent>& progress,
                       Sylvarn::EventHandler<ProcessCompletionEvent>& completion);

} // namespace Tolvex
