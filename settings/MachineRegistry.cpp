/*
 * Fixes the root key of its Registry base to HKEY_LOCAL_MACHINE and passes product and company on.
 */
#include "settings/MachineRegistry.h"

namespace Tolvex {

MachineRegistry::MachineRegistry(const std::string& product, const std::string& company)
    : Registry(Platform::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", product, company)
{
}

MachineRegistry::~MachineRegistry() = default;

} // namespace Tolvex
