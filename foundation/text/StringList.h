// The common list of byte strings: results of splitting and tokenising, key
// and value names, stored string-list settings (joined with 0x03), model
// lists. It loads text files line by line and saves them, reporting progress
// and completion through its two handlers, which are delivered on the thread
// that loads or saves. Not locked: one thread at a time.
#pragma once

#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"

#include <cstdint>
#include <list>
#include <string>

namespace Tolvex {

class StringList {
public:
    static const std::string DefaultSeparator; // "\x03"

    StringList() = default;

    void Add(const std::string& text);
    std::uint64_t Count() const;
    // An empty text when the index is at or past the end. Indexed access
    // walks from the head each time, so a loop over At(i) costs the square
    // of the list: loops walk with begin() and end() instead.
    std::string At(std::uint64_t index) const;
    // Nothing when the index is at or past the end.
    void RemoveAt(std::uint64_t index);

    using const_iterator = std::list<std::string>::const_iterator;
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Test hook: how many items indexed access (At, RemoveAt) has stepped
    // over on the calling thread so far; an indexed loop shows as a count
    // that grows with the square of the list.
    static std::uint64_t IndexedStepsForTest();

    // Removes and returns the first item; an empty text for an empty list.
    std::string PopFront();
    void Clear();

    // The first item that agrees with the text case-insensitively over the
    // shorter length of the two (so "IDN" finds "idn?"); -1 when none.
    std::int32_t FindNoCase(const std::string& text) const;
    // Appends the tokens of the text up to its first NUL, a token being a
    // maximal run of characters not in the delimiter set (strtok's rule).
    // Returns the new count.
    std::uint64_t Tokenize(const std::string& text, const char* delimiters);

    // Every item followed by the separator (the last one too).
    std::string Join(const std::string& separator) const;
    std::string ToString() const;
    // Replaces the items by the pieces between separators: n separators give
    // n + 1 items, an empty text one empty item. An empty separator gives the
    // whole text as one item.
    void Split(const std::string& text, const std::string& separator);
    void FromString(const std::string& text);

    bool CanOpen(const std::string& fileName) const;
    // Replaces the items by the file's lines; false (list unchanged, no
    // event) when the file can't be opened.
    bool LoadFromFile(const std::string& fileName);
    // Writes the items back to back, without separators or line ends, then
    // raises the completion event with 0. False (no event) when the file
    // can't be written; the old content is then kept.
    bool SaveToFile(const std::string& fileName);
    // Writes each item followed by "\n". Raises nothing; false when the file
    // can't be written.
    bool SaveLines(const std::string& fileName) const;

    // Appends the codes that may follow a code of the form number, optional
    // "L" and one character, letter, optional number: 12A gives 12A1, 12B,
    // 12B1; 12 gives 12A, 12A1. A code of another form appends nothing.
    void AddSuccessorCodes(const std::string& code);

    Sylvarn::EventHandler<ProcessProgressEvent> ProgressHandler;
    Sylvarn::EventHandler<ProcessCompletionEvent> CompletionHandler;

private:
    std::list<std::string> items_;
};

} // namespace Tolvex
