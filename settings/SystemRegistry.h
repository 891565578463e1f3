// The registry store below the classes root, HKEY_CLASSES_ROOT.
#pragma once

#include "settings/Registry.h"

#include <string>

namespace Tolvex {

class SystemRegistry : public Registry {
public:
    SystemRegistry(const std::string& product, const std::string& company);
    ~SystemRegistry() override;
};

} // namespace Tolvex
