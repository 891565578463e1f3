// A StringList's items as a vector, which gtest compares and prints whole.
#pragma once

#include "foundation/text/StringList.h"

#include <string>
#include <vector>

namespace TestSupport {

inline std::vector<std::string> Items(const Tolvex::StringList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace TestSupport
