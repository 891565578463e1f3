/*
 * Stores texts in a vector for access by index and fills it from a file through the shared line
 * loader, which pushes each line by callback.
 */
#include "foundation/text/StringVector.h"

#include "foundation/text/TextFileLines.h"

namespace Tolvex {

void StringVector::Add(const std::string& text)
{
    texts_.push_back(text);
}

std::size_t StringVector::Count() const
{
    return texts_.size();
}

std::string StringVector::Line(std::size_t index) const
{
    // Uses at() for its range check; operator[] would not throw.
    return texts_.at(index);
}

std::int32_t StringVector::IndexOf(const std::string& text) const
{
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i] == text)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void StringVector::Clear()
{
    texts_.clear();
}

bool StringVector::CanOpen(const std::string& fileName) const
{
    return CanOpenTextFile(fileName);
}

bool StringVector::LoadFromFile(const std::string& fileName)
{
    // The old texts go only when the loader calls the first callback, after opening the file.
    return LoadTextFileLines(
        fileName, [this] { texts_.clear(); }, [this](std::string&& line) { texts_.push_back(std::move(line)); },
        ProgressHandler, CompletionHandler);
}

} // namespace Tolvex
