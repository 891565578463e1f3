/*
 * Places the inherited store below HKEY_CURRENT_USER, with all value handling inherited.
 */
#include "settings/UserRegistry.h"

namespace Tolvex {

UserRegistry::UserRegistry(const std::string& product, const std::string& company)
    : Registry(Platform::HKEY_CURRENT_USER, "HKEY_CURRENT_USER", product, company)
{
}

UserRegistry::~UserRegistry() = default;

} // namespace Tolvex
