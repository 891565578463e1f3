// A StringList's items as a vector, which gtest compares and prints whole,
// and a StringList of the texts given.
#pragma once

#include "foundation/text/StringList.h"

#include <string>
#include <vector>

namespace TestSupport {

inline std::vector<std::string> Items(const Tolvex::StringList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

inline Tolvex::StringList ListOf(const std::vector<std::string>& texts)
{
    Tolvex::StringList list;
    for (const auto& text : texts)
        list.Add(text);
    return list;
}

} // namespace TestSupport
