/*
 * Keeps typed settings as registry values below one root by walking a stack of open keys.
 * Navigation pushes and pops keys_, whose front supplies the handle for the value and sub-key
 * methods, so what a name refers to depends on the Open and Close calls made before it. Typed
 * writes meet in SetValue, while typed reads go through QueryFixed, QueryAll or ReadVector,
 * depending on whether the size is known beforehand. Status codes are turned into false, a default
 * or an empty result on the spot and are not kept.
 */
#include "settings/Registry.h"

#include "foundation/text/StringUtils.h"

#include <cstring>

namespace Tolvex {

using namespace Platform;

std::string DefaultCompanyName()
{
    return "Tolvex";
}

namespace {
// The parts of a path joined again, without empty parts, as the registry
// calls expect them.
std::string normalized(const StringList& parts)
{
    std::string path;
    bool first = true;
    for (const std::string& part : parts) {
        if (!first)
            path += '\\';
        path += part;
        first = false;
    }
    return path;
}
} // namespace

Registry::Registry(RegHandle root, const std::string& rootName, const std::string& product,
                   const std::string& company)
    : product_(product), company_(company)
{
    // The root name begins with HKEY_, so RegistryKey opens the root itself under a handle of its
    // own. This entry must exist before OpenDefault, because Open needs a parent at the front of
    // the stack.
    keys_.emplace_back(root, rootName, true);
    OpenDefault();
}

Registry::~Registry()
{
    // Flushing needs the current key's handle, so it comes before the keys are closed, from the
    // deepest up to the root.
    Flush();
    while (!keys_.empty())
        keys_.pop_front();
}

bool Registry::Open(const std::string& path, bool create)
{
    // A path without parts opens nothing and still succeeds, leaving the current key as it was.
    const StringList parts = SplitPath(path);
    for (const std::string& part : parts) {
        if (keys_.empty())
            return false;
        // The parent is looked up again for each part, since the key pushed in the previous round
        // is now the front.
        const RegHandle parent = keys_.front().Handle();
        if (!parent)
            return false;
        RegistryKey key(parent, part, create);
        if (!key.Handle())
            return false;
        // Moving hands the open handle to the stack and leaves the local key with a null one, so
        // its destructor closes nothing.
        keys_.push_front(std::move(key));
    }
    return true;
}

// An empty company or product adds no level: company Tolvex with an empty product ends at
// Software\Tolvex. The root must still be on the stack; once Close has removed it, nothing here
// opens it again and the result is false.
bool Registry::OpenDefault()
{
    CloseAll();
    bool ok = Open("Software", true);
    if (!company_.empty())
        ok = Open(company_, true) && ok;
    if (!product_.empty())
        ok = Open(product_, true) && ok;
    return ok;
}

bool Registry::Close()
{
    if (keys_.empty())
        return false;
    keys_.pop_front();
    return true;
}

bool Registry::CloseAll()
{
    bool ok = true;
    // The root at the back stays open, as later Open calls start from it. Close stands left of the
    // && so that it runs even if ok were false; otherwise the stack would stop shrinking and the
    // loop would not end.
    while (keys_.size() > 1)
        ok = Close() && ok;
    return ok;
}

RegHandle Registry::CurrentKey() const
{
    // Zero means either an empty stack or a front key that could not be opened, so callers need
    // just one test for both.
    return keys_.empty() ? 0 : keys_.front().Handle();
}

std::string Registry::CurrentPath() const
{
    std::string path;
    // The root is at the back, so the reverse walk yields root-first order, such as
    // HKEY_CURRENT_USER\Software\Tolvex\.
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it)
        path += it->Path() + "\\";
    return path;
}

bool Registry::Flush()
{
    if (keys_.empty())
        return true;
    return RegFlushKey(CurrentKey()) == ERROR_SUCCESS;
}

StringList Registry::SplitPath(const std::string& path)
{
    StringList parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const auto slash = path.find('\\', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Two neighbouring backslashes, or one at the start, give end equal to start and add no
        // part: \a\\b yields a and b. After the last part start lies beyond the size, which ends
        // the loop.
        if (end > start)
            parts.Add(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

StringList Registry::SubKeyNames()
{
    StringList names;
    const RegHandle key = CurrentKey();
    std::uint32_t longest = 0;
    if (!key || RegQueryInfoKeyA(key, nullptr, &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // One more than the longest name leaves room for the terminating NUL.
    std::vector<char> buffer(longest + 1);
    for (std::uint32_t i = 0;; ++i) {
        // The call takes the buffer's room in length and returns the name's length there, so it
        // must be reset for each name; otherwise a short name would shrink the room for the next.
        std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
        if (RegEnumKeyExA(key, i, buffer.data(), &length) != ERROR_SUCCESS)
            break;
        names.Add(std::string(buffer.data(), length));
    }
    return names;
}

StringList Registry::ValueNames()
{
    StringList names;
    const RegHandle key = CurrentKey();
    if (!key)
        return names;
    std::vector<char> buffer(32767);
    // Any status other than success ends the list, and the names gathered so far are returned.
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
        if (RegEnumValueA(key, i, buffer.data(), &length, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.Add(std::string(buffer.data(), length));
    }
    return names;
}

bool Registry::KeyExists(const std::string& path)
{
    const RegHandle key = CurrentKey();
    if (!key)
        return false;
    // The key is opened only as a probe and closed at once; the stack and the current key do not
    // change.
    RegHandle opened = 0;
    if (RegOpenKeyExA(key, normalized(SplitPath(path)).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool Registry::DeleteKey(const std::string& name)
{
    const StringList parts = SplitPath(name);
    // Without parts the name would mean the current key itself.
    if (!CurrentKey() || parts.Count() == 0)
        return false;
    return RegDeleteKeyA(CurrentKey(), normalized(parts).c_str()) == ERROR_SUCCESS;
}

bool Registry::DeleteKeyRecursive(const std::string& name)
{
    const StringList parts = SplitPath(name);
    // Without parts this would delete everything below the current key.
    if (!CurrentKey() || parts.Count() == 0)
        return false;
    // The depth is remembered because Open pushes one key per part and may stop halfway: a\b\c can
    // add up to three.
    const std::size_t depth = keys_.size();
    const bool opened = Open(name, true);
    if (opened) {
        // The names are collected before anything is deleted, as deleting during enumeration by
        // index would shift the later keys and skip some. Each child is then deleted relative to
        // the key just opened, which is the current one at this point.
        const StringList children = SubKeyNames();
        for (const std::string& child : children)
            DeleteKeyRecursive(child);
    }
    // Back to the starting key, also after a failed Open. The opened key's own handle is closed
    // here before the key is deleted by its path from the starting key.
    while (keys_.size() > depth)
        Close();
    if (!opened)
        return false;
    return RegDeleteKeyA(CurrentKey(), normalized(parts).c_str()) == ERROR_SUCCESS;
}

bool Registry::ValueExists(const std::string& name)
{
    const RegHandle key = CurrentKey();
    if (!key)
        return false;
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND;
}

bool Registry::DeleteValue(const std::string& name)
{
    const RegHandle key = CurrentKey();
    return key && RegDeleteValueA(key, name.c_str()) == ERROR_SUCCESS;
}

std::uint32_t Registry::ValueSize(const std::string& name)
{
    const RegHandle key = CurrentKey();
    std::uint32_t size = 0;
    // Zero is returned for a missing value and for an empty one alike; ValueExists tells them
    // apart.
    if (!key || RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    return size;
}

bool Registry::SetValue(const std::string& name, RegValueType type, const void* data, std::size_t size)
{
    const RegHandle key = CurrentKey();
    return key && RegSetValueExA(key, name.c_str(), 0, type, static_cast<const std::uint8_t*>(data),
                                 static_cast<std::uint32_t>(size)) == ERROR_SUCCESS;
}

bool Registry::WriteString(const std::string& name, const std::string& value)
{
    return SetValue(name, REG_SZ, value.data(), value.size());
}

bool Registry::WriteString(const std::string& name, const char* value)
{
    // A null pointer is stored as an empty text.
    return WriteString(name, std::string(value ? value : ""));
}

bool Registry::WriteInt(const std::string& name, std::int32_t value)
{
    // The bytes are laid out lowest first, whatever the machine's own order: 258 becomes 2, 1, 0,
    // 0. ReadInt reverses exactly this.
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return SetValue(name, REG_DWORD, bytes, sizeof bytes);
}

bool Registry::WriteBool(const std::string& name, bool value)
{
    return WriteInt(name, value ? 1 : 0);
}

bool Registry::WriteDouble(const std::string& name, double value)
{
    // The bytes are stored as they lie in memory, so ReadDouble gets the same number back on a
    // machine with the same layout.
    return SetValue(name, REG_BINARY, &value, sizeof value);
}

bool Registry::WriteInt64(const std::string& name, std::int64_t value)
{
    return SetValue(name, REG_QWORD, &value, sizeof value);
}

bool Registry::WriteUInt64(const std::string& name, std::uint64_t value)
{
    return SetValue(name, REG_BINARY, &value, sizeof value);
}

template <typename T>
bool Registry::WriteVector(const std::string& name, const std::vector<T>& values)
{
    // The size is in bytes, not elements: three floats make 12. The template is defined in this
    // source file, so a further element type needs its own WriteBytes overload here.
    return SetValue(name, REG_BINARY, values.data(), values.size() * sizeof(T));
}

bool Registry::WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    return WriteVector(name, bytes);
}

bool Registry::WriteBytes(const std::string& name, const std::vector<std::uint32_t>& values)
{
    return WriteVector(name, values);
}

bool Registry::WriteBytes(const std::string& name, const std::vector<float>& values)
{
    return WriteVector(name, values);
}

bool Registry::WriteStringList(const std::string& name, const std::vector<std::string>& texts)
{
    // The texts ab and c become the six bytes a, b, NUL, c, NUL, NUL. An empty text in the middle
    // looks like the end of the list to ReadStringList.
    std::string data;
    for (const auto& text : texts) {
        data += text;
        data += '\0';
    }
    data += '\0';
    return SetValue(name, REG_MULTI_SZ, data.data(), data.size());
}

bool Registry::QueryFixed(const std::string& name, void* data, std::uint32_t size)
{
    const RegHandle key = CurrentKey();
    // The registry type is not asked for, so only the byte count decides. A shorter value is read
    // successfully but changes length: 4 bytes read as an Int64 fail the comparison with 8, and
    // the caller falls back to its default.
    std::uint32_t length = size;
    return key &&
           RegQueryValueExA(key, name.c_str(), nullptr, nullptr, static_cast<std::uint8_t*>(data), &length) ==
               ERROR_SUCCESS &&
           length == size;
}

bool Registry::QueryAll(const std::string& name, std::string& data)
{
    const RegHandle key = CurrentKey();
    std::uint32_t length = 0;
    if (!key || RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &length) != ERROR_SUCCESS)
        return false;
    // The first call only asked for the size; the second fills the buffer. The value may have
    // become shorter in between, hence the final resize to the length actually read.
    data.assign(length, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<std::uint8_t*>(&data[0]), &length) !=
        ERROR_SUCCESS)
        return false;
    data.resize(length);
    return true;
}

std::string Registry::ReadString(const std::string& name, const std::string& defaultValue)
{
    std::string data;
    if (!QueryAll(name, data))
        return defaultValue;
    // WriteString stores no NUL, but other writers commonly do; stripping makes both forms read
    // the same.
    return StripTrailingNuls(data);
}

std::string Registry::ReadString(const std::string& name, const char* defaultValue)
{
    return ReadString(name, std::string(defaultValue ? defaultValue : ""));
}

std::int32_t Registry::ReadInt(const std::string& name, std::int32_t defaultValue)
{
    std::uint8_t bytes[4] = {};
    if (!QueryFixed(name, bytes, sizeof bytes))
        return defaultValue;
    std::uint32_t value = 0;
    // Starting at the highest byte, each round shifts the earlier ones up: 2, 1, 0, 0 gives 1 and
    // then 1 * 256 + 2 = 258.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int32_t>(value);
}

bool Registry::ReadBool(const std::string& name, bool defaultValue)
{
    // Any stored number other than 0 counts as true.
    return ReadInt(name, defaultValue ? 1 : 0) != 0;
}

double Registry::ReadDouble(const std::string& name, double defaultValue)
{
    double value = 0;
    return QueryFixed(name, &value, sizeof value) ? value : defaultValue;
}

std::int64_t Registry::ReadInt64(const std::string& name, std::int64_t defaultValue)
{
    std::int64_t value = 0;
    return QueryFixed(name, &value, sizeof value) ? value : defaultValue;
}

std::uint64_t Registry::ReadUInt64(const std::string& name, std::uint64_t defaultValue)
{
    std::uint64_t value = 0;
    return QueryFixed(name, &value, sizeof value) ? value : defaultValue;
}

template <typename T>
bool Registry::ReadVector(const std::string& name, std::vector<T>& values)
{
    const RegHandle key = CurrentKey();
    std::uint32_t length = 0;
    if (!key || RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &length) != ERROR_SUCCESS) {
        values.clear();
        return false;
    }
    // Ten bytes read as 32-bit values resize the vector to 2 and then fail, so after false its
    // contents must not be used.
    values.resize(length / sizeof(T));
    // A length that is no whole number of elements does not fit the vector.
    if (length % sizeof(T) != 0)
        return false;
    // The room is taken from the vector itself, so the second call cannot write past its end even
    // if the value has grown since.
    std::uint32_t room = static_cast<std::uint32_t>(values.size() * sizeof(T));
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<std::uint8_t*>(values.data()),
                            &room) == ERROR_SUCCESS;
}

bool Registry::ReadBytes(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    return ReadVector(name, bytes);
}

bool Registry::ReadBytes(const std::string& name, std::vector<std::uint32_t>& values)
{
    return ReadVector(name, values);
}

bool Registry::ReadBytes(const std::string& name, std::vector<float>& values)
{
    return ReadVector(name, values);
}

bool Registry::ReadStringList(const std::string& name, std::vector<std::string>& texts)
{
    std::string data;
    if (!QueryAll(name, data))
        return false;
    // With a, b, NUL, c, NUL, NUL, start moves from 0 to 3 to 5, where the empty text ends the
    // loop. Data without a final NUL still yields its last text.
    std::size_t start = 0;
    while (start < data.size()) {
        auto end = data.find('\0', start);
        if (end == std::string::npos)
            end = data.size();
        if (end == start)
            break; // the empty text that ends the list
        texts.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

} // namespace Tolvex
