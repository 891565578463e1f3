// Environment variables set (or removed) for the life of the object, for
// tests of code that reads them; what was there before is put back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            Put(it->first, it->second);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // A null value removes the variable.
    ScopedEnvironment& Set(const std::string& name, const char* value)
    {
        const char* before = std::getenv(name.c_str());
        saved_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
        Put(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        return *this;
    }

private:
    static void Put(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace TestSupport
