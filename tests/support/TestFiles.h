// Whole-file reads and writes for tests that check what the system wrote.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

// Empty when the file can't be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace TestSupport
