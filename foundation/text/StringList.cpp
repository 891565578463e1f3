/*
 * Keeps byte strings in a linked list and fills, searches, joins and saves it. Split clears the
 * list before it fills it, while Tokenize appends to what is there. Token cutting and file access
 * are left to free functions; the lines of a loaded file come back through a callback that pushes
 * them into the same list. ToString and FromString are Join and Split with DefaultSeparator.
 * AddSuccessorCodes stands apart: it takes one code to pieces and appends the codes derived from
 * it.
 */
#include "foundation/text/StringList.h"

#include "foundation/files/FileUtils.h"
#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextFileLines.h"
#include "foundation/text/TextMatcher.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Tolvex {

const std::string StringList::DefaultSeparator(1, '\x03');

namespace {
// Shared by all lists of a thread and not reset here, so a test has to compare the values before
// and after its calls.
thread_local std::uint64_t indexedSteps = 0;
} // namespace

std::uint64_t StringList::IndexedStepsForTest()
{
    return indexedSteps;
}

void StringList::Add(const std::string& text)
{
    items_.push_back(text);
}

std::uint64_t StringList::Count() const
{
    return items_.size();
}

std::string StringList::At(std::uint64_t index) const
{
    if (index >= items_.size())
        return std::string();
    indexedSteps += index;
    return *std::next(items_.begin(), static_cast<std::ptrdiff_t>(index));
}

void StringList::RemoveAt(std::uint64_t index)
{
    if (index >= items_.size())
        return;
    indexedSteps += index;
    items_.erase(std::next(items_.begin(), static_cast<std::ptrdiff_t>(index)));
}

std::string StringList::PopFront()
{
    if (items_.empty())
        return std::string();
    std::string first = std::move(items_.front());
    items_.pop_front();
    return first;
}

void StringList::Clear()
{
    items_.clear();
}

std::int32_t StringList::FindNoCase(const std::string& text) const
{
    std::int32_t index = 0;
    for (const std::string& item : items_) {
        // An empty item agrees with every text, as no position is compared; for the same reason an
        // empty text finds the first item.
        if (ComparePrefixNoCase(item, text) == 0)
            return index;
        ++index;
    }
    return -1;
}

std::uint64_t StringList::Tokenize(const std::string& text, const char* delimiters)
{
    for (std::string& token : SplitTokens(text, delimiters))
        items_.push_back(std::move(token));
    return items_.size();
}

std::string StringList::Join(const std::string& separator) const
{
    std::string joined;
    for (const std::string& item : items_) {
        joined += item;
        joined += separator;
    }
    return joined;
}

std::string StringList::ToString() const
{
    return Join(DefaultSeparator);
}

void StringList::Split(const std::string& text, const std::string& separator)
{
    items_.clear();
    if (separator.empty()) {
        items_.push_back(text);
        return;
    }
    // With "a,,b" and "," the separators found at 1 and 2 give "a" and an empty item, and the tail
    // from 3 gives "b".
    std::string::size_type pos = 0;
    for (std::string::size_type found = text.find(separator, pos); found != std::string::npos;
         found = text.find(separator, pos)) {
        items_.push_back(text.substr(pos, found - pos));
        pos = found + separator.size();
    }
    // The tail is pushed even when empty. Join ends its text with the separator, so splitting that
    // text again gives one extra empty item.
    items_.push_back(text.substr(pos));
}

void StringList::FromString(const std::string& text)
{
    Split(text, DefaultSeparator);
}

bool StringList::CanOpen(const std::string& fileName) const
{
    return CanOpenTextFile(fileName);
}

bool StringList::LoadFromFile(const std::string& fileName)
{
    // Clearing is passed as a callback because it has to wait until the file is open.
    return LoadTextFileLines(
        fileName, [this] { items_.clear(); }, [this](std::string&& line) { items_.push_back(std::move(line)); },
        ProgressHandler, CompletionHandler);
}

bool StringList::SaveToFile(const std::string& fileName)
{
    if (!WriteFileAtomically(fileName, Join(std::string())))
        return false;
    CompletionHandler.Raise(ProcessCompletionEvent(0));
    return true;
}

bool StringList::SaveLines(const std::string& fileName) const
{
    return WriteFileAtomically(fileName, Join("\n"));
}


// Cuts the code into a prefix, which each appended code repeats, and a rest that selects the rule.
// 12A3 has the prefix 12 and the rest A3, which gives 12A4, 12B and 12B1.
void StringList::AddSuccessorCodes(const std::string& code)
{
    if (code.empty())
        return;

    std::string prefix;
    std::string rest;
    if (code.find('-') == std::string::npos) {
        std::string::size_type digits = 0;
        while (digits < code.size() && IsAsciiDigit(code[digits]))
            ++digits;
        prefix = code.substr(0, digits);
        rest = code.substr(digits);
    } else {
        // The prefix keeps the dash: 12-34B2 becomes 12- and 34B2. The loop below then moves 34
        // into the prefix, and the results are 12-34B3, 12-34C and 12-34C1.
        prefix = CodeBeforeMarker(code, "-");
        rest = code.substr(prefix.size());
    }

    // The letter rule: the letter with the next number, the next letter, and
    // the next letter's first number.
    auto addAfterLetter = [this, &prefix](const std::string& fromLetter) {
        const char letter = fromLetter[0];
        const std::string next(1, static_cast<char>(letter + 1));
        std::string first;
        if (fromLetter.size() == 1) {
            first = std::string(1, letter) + "1";
        } else {
            const std::int64_t number = DecToInt(fromLetter.substr(1), 0);
            first = std::string(1, letter) + std::to_string(number + 1);
        }
        items_.push_back(prefix + first);
        items_.push_back(prefix + next);
        items_.push_back(prefix + next + "1");
    };
    auto addFirstCodes = [this, &prefix] {
        items_.push_back(prefix + "A");
        items_.push_back(prefix + "A1");
    };

    std::string::size_type i = 0;
    for (;;) {
        if (i == rest.size()) {
            addFirstCodes();
            return;
        }
        const char ch = rest[i];
        if (IsAsciiDigit(ch)) {
            prefix += ch;
            ++i;
            continue;
        }
        // Has to come before the letter rule, because L is a letter too. 12L5B takes L5 into the
        // prefix and gives 12L5B1, 12L5C and 12L5C1.
        if (ch == 'L') {
            // The "L" marker takes the character after it along.
            prefix += rest.substr(i, 2);
            // When L is the last character, i + 2 would pass the end and the equality test below
            // would miss it.
            i = std::min(i + 2, rest.size());
            if (i == rest.size())
                addFirstCodes();
            else if (IsAsciiLetter(rest[i]))
                addAfterLetter(rest.substr(i));
            return;
        }
        if (IsAsciiLetter(ch))
            addAfterLetter(rest.substr(i));
        return;
    }
}

} // namespace Tolvex
