/*
 * Implements the registry calls on three RegistryStore trees, one for each root key. One State
 * object holds the stores and the table of open handles, and its mutex is held while a call uses
 * them. Reading calls look the handle up, which first brings its root up to date with the file,
 * and copy the result out under the mutex. Changing calls go through change, which also takes the
 * store's file lock, refreshes again, runs the body and commits. Handles point at nodes, so
 * State::Refresh moves them over when a file was read again.
 */
#include "platform/registry/RegistryApi.h"

#include "platform/os/Os.h"
#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>


namespace Platform {

namespace {

constexpr int kRootCount = 3;
// The index is the distance of the predefined handle from HKEY_CLASSES_ROOT, so the order must
// follow the handle values, and kUserRoot must keep pointing at HKEY_CURRENT_USER.
const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
constexpr int kUserRoot = 1;

struct HandleEntry {
    int root = 0;
    std::shared_ptr<RegistryNode> node;
    bool writable = false;
};

// The methods take no lock themselves; the calls that use them hold lock.
class State {
public:
    State()
        : stores_{std::unique_ptr<RegistryStore>(new RegistryStore(kRootNames[0])),
                  std::unique_ptr<RegistryStore>(new RegistryStore(kRootNames[1])),
                  std::unique_ptr<RegistryStore>(new RegistryStore(kRootNames[2]))}
    {
        PlaceStores();
    }

    std::mutex lock;

    std::string SetFolder(const std::string& folder)
    {
        std::string previous = folder_;
        folder_ = folder;
        // Nothing is read here: the next call on a root reads its new file and
        // moves the open handles of that root over to it.
        PlaceStores();
        return previous;
    }

    RegistryStore& Store(int root) { return *stores_[static_cast<std::size_t>(root)]; }

    // Reads a root's file again when it changed and moves the open handles of
    // that root onto the keys of the new tree; handles whose keys are gone
    // now refer to deleted keys.
    void Refresh(int root)
    {
        auto previous = Store(root).Refresh();
        if (!previous)
            return;
        for (auto& item : handles_) {
            HandleEntry& entry = item.second;
            // A deleted key stays deleted for its handles, even if the new tree has a key of the
            // same path again.
            if (entry.root != root || entry.node->deleted)
                continue;
            auto node = Store(root).Root();
            // Walks down by name from the new root: a handle on Software\Visa looks for Software,
            // then for Visa in it. An empty path leaves the handle on the root itself.
            for (const auto& name : entry.node->PathFromRoot()) {
                node = node->FindChild(name);
                if (!node)
                    break;
            }
            if (node) {
                entry.node = node;
            } else {
                entry.node->deleted = true;
            }
        }
    }

    // Looks a handle up, after bringing its root up to date.
    bool Find(RegHandle handle, HandleEntry& entry)
    {
        // The predefined handles are not in the table and need no opening. They count as writable,
        // which leaves it to the store's LockForChange to refuse a change.
        if (handle >= HKEY_CLASSES_ROOT && handle <= HKEY_LOCAL_MACHINE) {
            const int root = static_cast<int>(handle - HKEY_CLASSES_ROOT);
            Refresh(root);
            entry.root = root;
            entry.node = Store(root).Root();
            entry.writable = true;
            return true;
        }
        auto it = handles_.find(handle);
        if (it == handles_.end())
            return false;
        // Refresh may replace the node in the table entry but adds and removes no entry, so the
        // iterator stays valid, and the copy is taken afterwards.
        Refresh(it->second.root);
        entry = it->second;
        return true;
    }

    // Find for the calls that work on the key itself: a handle whose key was
    // deleted (here or by another process) answers ERROR_KEY_DELETED.
    RegStatus FindLive(RegHandle handle, HandleEntry& entry)
    {
        if (!Find(handle, entry))
            return ERROR_INVALID_HANDLE;
        return entry.node->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
    }

    RegHandle Add(const HandleEntry& entry)
    {
        const RegHandle handle = next_;
        next_ += 4;
        handles_[handle] = entry;
        return handle;
    }

    bool Remove(RegHandle handle) { return handles_.erase(handle) != 0; }

private:
    void PlaceStores()
    {
        for (int root = 0; root < kRootCount; ++root) {
            std::string folder = folder_;
            bool privateFile = true;
            // A folder that was set serves all three roots. Without one, the user root goes to the
            // user's own configuration folder and the other two to a folder under /etc, as files
            // that are not private. With no home known, the user's store gets an empty folder.
            if (folder.empty()) {
                if (root == kUserRoot) {
                    const std::string config = UserConfigFolder();
                    folder = config.empty() ? std::string() : config + "/tolvex/registry";
                } else {
                    folder = "/etc/tolvex/registry";
                    privateFile = false;
                }
            }
            Store(root).SetLocation(folder, privateFile);
        }
    }

    std::array<std::unique_ptr<RegistryStore>, kRootCount> stores_;
    std::unordered_map<RegHandle, HandleEntry> handles_;
    RegHandle next_ = 0x1000;
    std::string folder_;
};

State& state()
{
    static State instance;
    return instance;
}

bool isWriteAccess(RegAccess access)
{
    return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
}

bool hasLineBreak(const std::string& name)
{
    return name.find_first_of("\r\n") != std::string::npos;
}

// Splits a sub-key path; false for an empty part, an over-long name or a
// name that could not be stored in the file.
bool splitPath(const char* subKey, std::vector<std::string>& parts)
{
    parts.clear();
    // A null or empty path is valid and gives no parts, which means the key itself. Software\Visa
    // gives two; a leading, trailing or doubled backslash leaves an empty part and is refused.
    if (!subKey || !*subKey)
        return true;
    const std::string path(subKey);
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('\\', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part.size() > kMaxKeyNameLength || hasLineBreak(part))
            return false;
        parts.push_back(part);
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

std::string valueNameOf(const char* valueName)
{
    return valueName ? std::string(valueName) : std::string();
}

bool validValueName(const std::string& name)
{
    return name.size() <= kMaxValueNameLength && !hasLineBreak(name);
}

// Runs a change on a key: under the file lock, on an up-to-date tree, and
// writes the file when the change reports that it changed something.
template <typename Change>
RegStatus change(RegHandle handle, bool needsWritableHandle, Change&& body)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    // This first lookup tells which store to lock and whether the handle may write at all, before
    // the file lock is taken.
    if (!s.Find(handle, entry))
        return ERROR_INVALID_HANDLE;
    RegistryStore& store = s.Store(entry.root);
    if (needsWritableHandle && !entry.writable)
        return ERROR_ACCESS_DENIED;
    const RegStatus locked = store.LockForChange();
    if (locked != ERROR_SUCCESS)
        return locked;
    s.Refresh(entry.root); // another process may have changed the file before we held the lock
    // Looked up again because the refresh may have given the handle another node or marked its key
    // deleted; entry is only a copy.
    s.Find(handle, entry);
    RegStatus status = ERROR_SUCCESS;
    if (entry.node->deleted) {
        status = ERROR_KEY_DELETED;
    } else if (store.Unreadable()) {
        // Stops before body runs, so Commit does not write over a file the store reports as
        // unreadable.
        status = ERROR_REGISTRY_CORRUPT;
    } else {
        bool changed = false;
        status = body(s, entry, changed);
        if (status == ERROR_SUCCESS && changed)
            status = store.Commit();
    }
    // The paths that follow a successful LockForChange all meet here; a return added in between
    // would leave the file locked.
    store.UnlockAfterChange();
    return status;
}

RegStatus copyName(const std::string& source, char* name, std::uint32_t* nameLength)
{
    if (!nameLength)
        return ERROR_INVALID_PARAMETER;
    // On entry *nameLength is the buffer size with room for the NUL, on return the length without
    // it: COM1 needs 5 and reports 4. A null or too small buffer also gets 4, with
    // ERROR_MORE_DATA.
    if (!name || source.size() + 1 > *nameLength) {
        *nameLength = static_cast<std::uint32_t>(source.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, source.data(), source.size());
    name[source.size()] = '\0';
    *nameLength = static_cast<std::uint32_t>(source.size());
    return ERROR_SUCCESS;
}

RegStatus copyData(const RegistryValue& value, RegValueType* type, std::uint8_t* data, std::uint32_t* size)
{
    if (type)
        *type = value.type;
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto length = static_cast<std::uint32_t>(value.data.size());
    // Without a buffer the call only reports the size and succeeds. A 6-byte value for a 4-byte
    // buffer copies nothing, sets *size to 6 and returns ERROR_MORE_DATA. No NUL is added to
    // strings.
    if (data) {
        if (*size < length) {
            *size = length;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.data.data(), length);
    }
    *size = length;
    return ERROR_SUCCESS;
}

} // namespace

RegStatus RegOpenKeyExA(RegHandle parent, const char* subKey, std::uint32_t, RegAccess access, RegHandle* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    if (const RegStatus status = s.FindLive(parent, entry); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string> parts;
    if (!splitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    auto node = entry.node;
    for (const auto& part : parts) {
        node = node->FindChild(part);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
    }
    const bool writable = isWriteAccess(access);
    if (writable && !s.Store(entry.root).CanWrite())
        return ERROR_ACCESS_DENIED;
    *result = s.Add(HandleEntry{entry.root, node, writable});
    return ERROR_SUCCESS;
}

RegStatus RegCreateKeyExA(RegHandle parent, const char* subKey, std::uint32_t, const char*, std::uint32_t,
                          RegAccess access, const void*, RegHandle* result, std::uint32_t* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::vector<std::string> parts;
    if (!splitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    // The changed flag is left alone, since the body commits by itself and change would otherwise
    // write a second time. The parent handle must be writable even when the key exists already.
    return change(parent, true, [&](State& s, const HandleEntry& entry, bool&) {
        auto node = entry.node;
        bool created = false;
        for (const auto& part : parts) {
            auto child = node->FindChild(part);
            if (!child) {
                child = node->AddChild(node, part);
                // One new key anywhere on the path makes the whole call a creation: for A\B with A
                // present, only B is added and REG_CREATED_NEW_KEY is reported.
                created = true;
            }
            node = child;
        }
        // Written before the handle exists, so a failed write hands out none.
        if (created) {
            const RegStatus written = s.Store(entry.root).Commit();
            if (written != ERROR_SUCCESS)
                return written;
        }
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = s.Add(HandleEntry{entry.root, node, isWriteAccess(access)});
        return ERROR_SUCCESS;
    });
}

RegStatus RegSetValueExA(RegHandle key, const char* valueName, std::uint32_t, RegValueType type,
                         const std::uint8_t* data, std::uint32_t size)
{
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    const std::string name = valueNameOf(valueName);
    if (!validValueName(name))
        return ERROR_INVALID_PARAMETER;
    const std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    return change(key, true, [&](State&, const HandleEntry& entry, bool& changed) {
        entry.node->SetValue(name, type, bytes);
        changed = true;
        return ERROR_SUCCESS;
    });
}

RegStatus RegQueryValueExA(RegHandle key, const char* valueName, std::uint32_t*, RegValueType* type,
                           std::uint8_t* data, std::uint32_t* size)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    if (const RegStatus status = s.FindLive(key, entry); status != ERROR_SUCCESS)
        return status;
    // Points into the node, so the copy must be finished while the mutex is held.
    const RegistryValue* value = entry.node->FindValue(valueNameOf(valueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*value, type, data, size);
}

RegStatus RegQueryInfoKeyA(RegHandle key, std::uint32_t* subKeyCount, std::uint32_t* maxSubKeyLength,
                           std::uint32_t* valueCount, std::uint32_t* maxValueNameLength,
                           std::uint32_t* maxValueLength)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    if (const RegStatus status = s.FindLive(key, entry); status != ERROR_SUCCESS)
        return status;
    const RegistryNode& node = *entry.node;
    // The lengths leave out the NUL: a longest name of COM1 gives 4, and the enumerating call then
    // needs a buffer of 5. A key without sub-keys or values gives 0.
    std::size_t longestKey = 0, longestName = 0, longestData = 0;
    for (const auto& child : node.SubKeys())
        longestKey = std::max(longestKey, child.first.size());
    for (const auto& value : node.values) {
        longestName = std::max(longestName, value.name.size());
        longestData = std::max(longestData, value.data.size());
    }
    if (subKeyCount)
        *subKeyCount = static_cast<std::uint32_t>(node.SubKeys().size());
    if (maxSubKeyLength)
        *maxSubKeyLength = static_cast<std::uint32_t>(longestKey);
    if (valueCount)
        *valueCount = static_cast<std::uint32_t>(node.values.size());
    if (maxValueNameLength)
        *maxValueNameLength = static_cast<std::uint32_t>(longestName);
    if (maxValueLength)
        *maxValueLength = static_cast<std::uint32_t>(longestData);
    return ERROR_SUCCESS;
}

RegStatus RegEnumKeyExA(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLength)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    if (const RegStatus status = s.FindLive(key, entry); status != ERROR_SUCCESS)
        return status;
    const std::string* found = entry.node->ChildNameAt(index);
    if (!found)
        return ERROR_NO_MORE_ITEMS;
    return copyName(*found, name, nameLength);
}

RegStatus RegEnumValueA(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLength,
                        RegValueType* type, std::uint8_t* data, std::uint32_t* dataLength)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    if (const RegStatus status = s.FindLive(key, entry); status != ERROR_SUCCESS)
        return status;
    if (index >= entry.node->values.size())
        return ERROR_NO_MORE_ITEMS;
    // The index is the position in values, so deleting a value moves the later ones down by one; a
    // loop that deletes while it enumerates must not step on after a deletion.
    const RegistryValue& value = entry.node->values[index];
    // The name goes first: if it does not fit, type and data stay untouched. On success
    // *nameLength holds the bare length, so a caller must set it back to the buffer size before
    // the next call.
    const RegStatus named = copyName(value.name, name, nameLength);
    if (named != ERROR_SUCCESS)
        return named;
    return copyData(value, type, data, dataLength);
}

RegStatus RegDeleteKeyA(RegHandle key, const char* subKey)
{
    std::vector<std::string> parts;
    // An empty path is refused, so a handle's own key can't be deleted through it; the node found
    // below therefore lies under that key and has a parent.
    if (!splitPath(subKey, parts) || parts.empty())
        return ERROR_INVALID_PARAMETER;
    return change(key, true, [&](State&, const HandleEntry& entry, bool& changed) {
        auto node = entry.node;
        for (const auto& part : parts) {
            node = node->FindChild(part);
            if (!node)
                return ERROR_FILE_NOT_FOUND;
        }
        if (!node->SubKeys().empty())
            return ERROR_ACCESS_DENIED;
        auto parent = node->parent.lock();
        parent->RemoveChild(node->name);
        // The local node keeps the removed key alive for this, and the flag makes other handles
        // that share the node answer ERROR_KEY_DELETED.
        node->deleted = true;
        changed = true;
        return ERROR_SUCCESS;
    });
}

RegStatus RegDeleteValueA(RegHandle key, const char* valueName)
{
    const std::string name = valueNameOf(valueName);
    return change(key, true, [&](State&, const HandleEntry& entry, bool& changed) {
        auto& values = entry.node->values;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // A null name was turned into the empty one, which stands for the unnamed value. The
            // return must follow the erase, because the iterator is invalid from then on.
            if (CompareRegistryNames(it->name, name) == 0) {
                values.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

RegStatus RegFlushKey(RegHandle key)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    // Every change is on disk when its call returns.
    return s.FindLive(key, entry);
}

RegStatus RegCloseKey(RegHandle key)
{
    // Predefined handles have no table entry to remove, so closing them succeeds however often it
    // is done; another handle closed twice gives ERROR_INVALID_HANDLE.
    if (key >= HKEY_CLASSES_ROOT && key <= HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

RegStatus RegDuplicateKey(RegHandle key, RegHandle* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    HandleEntry entry;
    // Find instead of FindLive lets the handle of a deleted key be duplicated. The copy has the
    // same write right, is closed on its own and answers ERROR_KEY_DELETED like the first.
    if (!s.Find(key, entry))
        return ERROR_INVALID_HANDLE;
    *result = s.Add(entry);
    return ERROR_SUCCESS;
}

std::string SetRegistryFolder(const std::string& folder)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.SetFolder(folder);
}

std::string RegistryFilePath(RegHandle root)
{
    if (root < HKEY_CLASSES_ROOT || root > HKEY_LOCAL_MACHINE)
        return std::string();
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.Store(static_cast<int>(root - HKEY_CLASSES_ROOT)).FilePath();
}

void SetRegistryWriteFailureForTest(bool fail)
{
    RegistryStore::FailWritesForTest(fail);
}

} // namespace Platform
