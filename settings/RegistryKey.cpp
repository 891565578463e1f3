/*
 * Owns one registry handle from opening to closing. The constructor opens or creates the key,
 * copies duplicate the handle, moves take it over, and Close releases it, so each non-null handle
 * has one owner. Failure shows only as a null handle.
 */
#include "settings/RegistryKey.h"

#include <utility>

namespace Tolvex {

using namespace Platform;

namespace {
bool isPredefinedRoot(RegHandle handle)
{
    return handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE;
}
} // namespace

RegistryKey::RegistryKey(RegHandle parent, const std::string& path, bool writable) : path_(path)
{
    // Only a root's own name means "the root itself"; below the roots a key
    // may well be called HKEY_something.
    const bool rootItself = isPredefinedRoot(parent) && path.compare(0, 5, "HKEY_") == 0;
    // An empty sub-key name makes the call open the parent itself, giving a handle that Close may
    // close like any other.
    const std::string subKey = rootItself ? std::string() : path;
    RegHandle opened = 0;
    if (RegOpenKeyExA(parent, subKey.c_str(), 0, writable ? KEY_ALL_ACCESS : KEY_READ, &opened) != ERROR_SUCCESS)
        opened = 0;
    if (!opened && writable) {
        if (RegCreateKeyExA(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &opened, nullptr) != ERROR_SUCCESS)
            opened = 0;
    }
    handle_ = opened;
}

RegistryKey::RegistryKey(const RegistryKey& other) : handle_(Duplicate(other.handle_)), path_(other.path_) {}

// The source is left with a null handle, so its destructor closes nothing; Registry::Open relies
// on this when pushing keys.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), path_(std::move(other.path_))
{
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other)
{
    // Without this test, self-assignment would close the very handle it is about to duplicate.
    if (this != &other) {
        Close();
        handle_ = Duplicate(other.handle_);
        path_ = other.path_;
    }
    return *this;
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, 0);
        path_ = std::move(other.path_);
    }
    return *this;
}

RegistryKey::~RegistryKey()
{
    Close();
}

RegHandle RegistryKey::Duplicate(RegHandle handle)
{
    RegHandle copy = 0;
    if (!handle || RegDuplicateKey(handle, &copy) != ERROR_SUCCESS)
        return 0; // never share a handle: both would close it
    return copy;
}

void RegistryKey::Close()
{
    if (handle_)
        RegCloseKey(handle_);
    // Cleared so that a later Close does not release the same handle twice.
    handle_ = 0;
}

} // namespace Tolvex
