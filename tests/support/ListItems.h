// A StringList's items as a vector, which gtest compares and prints whole.
#pragma once

#include "foundation/text/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

inline std::vector<std::string> Items(const Tolvex::StringList& list)
{
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < list.Count(); ++i)
        out.push_back(list.At(i));
    return out;
}

} // namespace TestSupport
