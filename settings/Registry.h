// A settings store in the registry: a stack of open keys below one root,
// the current key on top. Values of several types are written to and read
// from the current key. After construction the current key is
// root\Software\company\product, created where missing.
//
// Nothing throws: opens, writes and deletions report false, reads give
// their default. With an empty stack (every key closed, or a root that could
// not be opened) every operation fails in that quiet way.
#pragma once

#include "foundation/text/StringList.h"
#include "platform/registry/RegistryApi.h"
#include "settings/RegistryKey.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Tolvex {

// "Tolvex"
std::string DefaultCompanyName();

class Registry {
public:
    Registry(Platform::RegHandle root, const std::string& rootName, const std::string& product,
             const std::string& company);
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens the backslash-separated path part by part below the current key,
    // each part becoming the current key; create makes missing keys and
    // opens writable, otherwise the keys are opened read-only. On failure the
    // parts opened so far stay on the stack.
    bool Open(const std::string& path, bool create);
    // Back to root\Software\company\product.
    bool OpenDefault();
    // Closes the current key; false when the stack is empty.
    bool Close();
    // Closes every key above the root.
    bool CloseAll();
    Platform::RegHandle CurrentKey() const;
    // The root name and every key's path from the root up, each followed by a backslash.
    std::string CurrentPath() const;
    bool Flush();
    std::size_t Depth() const { return keys_.size(); }

    // Parts of a backslash-separated path; empty parts are skipped.
    static StringList SplitPath(const std::string& path);
    StringList SubKeyNames();
    StringList ValueNames();
    bool KeyExists(const std::string& path);
    // Deletes a sub-key that has no sub-keys of its own. A name without
    // parts (empty or only backslashes) is refused.
    bool DeleteKey(const std::string& name);
    // Deletes the sub-key with everything below it; the current key stays
    // current. A name without parts is refused.
    bool DeleteKeyRecursive(const std::string& name);

    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    std::uint32_t ValueSize(const std::string& name);

    bool WriteString(const std::string& name, const std::string& value); // REG_SZ, no NUL
    bool WriteString(const std::string& name, const char* value);
    bool WriteInt(const std::string& name, std::int32_t value); // REG_DWORD
    bool WriteBool(const std::string& name, bool value);        // REG_DWORD 1 or 0
    bool WriteDouble(const std::string& name, double value);    // REG_BINARY, 8 bytes
    bool WriteInt64(const std::string& name, std::int64_t value);   // REG_QWORD
    bool WriteUInt64(const std::string& name, std::uint64_t value); // REG_BINARY, 8 bytes
    bool WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes);
    bool WriteBytes(const std::string& name, const std::vector<std::uint32_t>& values);
    bool WriteBytes(const std::string& name, const std::vector<float>& values);
    // REG_MULTI_SZ: each text followed by a NUL, then one more NUL.
    bool WriteStringList(const std::string& name, const std::vector<std::string>& texts);

    // The value's bytes without trailing NULs, or the default when missing.
    std::string ReadString(const std::string& name, const std::string& defaultValue);
    std::string ReadString(const std::string& name, const char* defaultValue);
    // Fixed-size reads give the default unless the value has exactly that size.
    std::int32_t ReadInt(const std::string& name, std::int32_t defaultValue);
    bool ReadBool(const std::string& name, bool defaultValue);
    double ReadDouble(const std::string& name, double defaultValue);
    std::int64_t ReadInt64(const std::string& name, std::int64_t defaultValue);
    std::uint64_t ReadUInt64(const std::string& name, std::uint64_t defaultValue);
    // Resize the vector to the value's element count and read into it; false
    // when the value is missing or its length is not a whole element count.
    bool ReadBytes(const std::string& name, std::vector<std::uint8_t>& bytes);
    bool ReadBytes(const std::string& name, std::vector<std::uint32_t>& values);
    bool ReadBytes(const std::string& name, std::vector<float>& values);
    // Appends the texts up to the first empty one or the end of the data.
    bool ReadStringList(const std::string& name, std::vector<std::string>& texts);

private:
    bool SetValue(const std::string& name, Platform::RegValueType type, const void* data, std::size_t size);
    bool QueryFixed(const std::string& name, void* data, std::uint32_t size);
    bool QueryAll(const std::string& name, std::string& data);
    template <typename T>
    bool ReadVector(const std::string& name, std::vector<T>& values);
    template <typename T>
    bool WriteVector(const std::string& name, const std::vector<T>& values);

    std::deque<RegistryKey> keys_; // front: current key, back: root
    std::string product_;
    std::string company_;
};

} // namespace Tolvex
