/*
 * Places the inherited store below HKEY_CLASSES_ROOT; the base constructor opens the default keys.
 */
#include "settings/SystemRegistry.h"

namespace Tolvex {

SystemRegistry::SystemRegistry(const std::string& product, const std::string& company)
    : Registry(Platform::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", product, company)
{
}

SystemRegistry::~SystemRegistry() = default;

} // namespace Tolvex
