// Text helpers the simulated library shares.
#pragma once

#include <cctype>
#include <string>

namespace Visa {

// Resource names, hosts and command headers compare without regard to case.
inline std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace Visa
