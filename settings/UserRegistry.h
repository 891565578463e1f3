// The registry store below the current user's root, HKEY_CURRENT_USER.
#pragma once

#include "settings/Registry.h"

#include <string>

namespace Tolvex {

class UserRegistry : public Registry {
public:
    UserRegistry(const std::string& product, const std::string& company);
    ~UserRegistry() override;
};

} // namespace Tolvex
