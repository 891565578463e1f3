// One key of the registry stand-in's in-memory tree.
#pragma once

#include "platform/registry/RegistryApi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Registry names compare as their ASCII upper-case forms, byte by byte.
int CompareRegistryNames(const std::string& first, const std::string& second);

struct RegistryNameLess {
    bool operator()(const std::string& first, const std::string& second) const
    {
        return CompareRegistryNames(first, second) < 0;
    }
};

struct RegistryValue {
    std::string name;
    RegValueType type = REG_NONE;
    std::string data; // exact bytes
};

struct RegistryNode {
    // The map's key is the spelling under which the sub-key was created.
    using Children = std::map<std::string, std::shared_ptr<RegistryNode>, RegistryNameLess>;

    std::string name; // empty for the root
    std::weak_ptr<RegistryNode> parent;
    std::vector<RegistryValue> values; // creation order
    bool deleted = false;

    RegistryValue* FindValue(const std::string& valueName);
    const Children& SubKeys() const { return children_; }
    std::shared_ptr<RegistryNode> FindChild(const std::string& childName) const;
    std::shared_ptr<RegistryNode> AddChild(const std::shared_ptr<RegistryNode>& self, const std::string& childName);
    void RemoveChild(const std::string& childName);
    // The name of the sub-key at that place in case-insensitive order; null
    // past the end. Enumerating a key by index costs one pass over its
    // sub-keys, however many there are.
    const std::string* ChildNameAt(std::size_t index) const;
    // Sets or replaces a value; a replaced value keeps its place and spelling.
    void SetValue(const std::string& valueName, RegValueType type, const std::string& data);
    // Names from below the root down to this key.
    std::vector<std::string> PathFromRoot() const;

private:
    Children children_;
    // The sub-keys' names in order, for ChildNameAt; built at the first
    // enumeration after a change of the sub-keys. Used under the stand-in's
    // process-wide lock only.
    mutable std::vector<const std::string*> order_;
    mutable bool orderStale_ = true;
};

} // namespace Platform
