// The registry store below the machine's root (writable only with administrator rights), HKEY_LOCAL_MACHINE.
#pragma once

#include "settings/Registry.h"

#include <string>

namespace Tolvex {

class MachineRegistry : public Registry {
public:
    MachineRegistry(const std::string& product, const std::string& company);
    ~MachineRegistry() override;
};

} // namespace Tolvex
