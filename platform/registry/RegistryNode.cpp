/*
 * Implements one key of the in-memory tree: its sub-keys in name order, its values in creation
 * order and its link upwards. Each parent owns its children through shared pointers, while a child
 * holds its parent weakly, so the tree has no ownership cycles. AddChild and RemoveChild mark the
 * cached name list stale, and ChildNameAt rebuilds it on the next call.
 */
#include "platform/registry/RegistryNode.h"

namespace Platform {

namespace {

// Grows only when ChildNameAt rebuilds its list, by the number of sub-keys then present.
thread_local std::uint64_t enumerationSteps = 0;

// Taking an unsigned char keeps bytes above 127 positive, so they sort after ASCII and pass
// through unchanged, whatever the locale.
int upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

} // namespace

std::uint64_t SubKeyEnumerationStepsForTest()
{
    return enumerationSteps;
}

int CompareRegistryNames(const std::string& first, const std::string& second)
{
    const std::size_t n = first.size() < second.size() ? first.size() : second.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int a = upper(static_cast<unsigned char>(first[i]));
        const int b = upper(static_cast<unsigned char>(second[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (first.size() == second.size())
        return 0;
    // A name that is a prefix of the other sorts first: "Run" comes before "RunOnce".
    return first.size() < second.size() ? -1 : 1;
}

RegistryValue* RegistryNode::FindValue(const std::string& valueName)
{
    for (auto& value : values)
        if (CompareRegistryNames(value.name, valueName) == 0)
            return &value;
    return nullptr;
}

std::shared_ptr<RegistryNode> RegistryNode::FindChild(const std::string& childName) const
{
    auto it = children_.find(childName);
    return it == children_.end() ? nullptr : it->second;
}

std::shared_ptr<RegistryNode> RegistryNode::AddChild(const std::shared_ptr<RegistryNode>& self,
                                                     const std::string& childName)
{
    if (auto existing = FindChild(childName))
        return existing;
    auto child = std::make_shared<RegistryNode>();
    child->name = childName;
    child->parent = self;
    children_.emplace(childName, child);
    orderStale_ = true;
    return child;
}

void RegistryNode::RemoveChild(const std::string& childName)
{
    // order_ points at the map's own keys, so the erased name's pointer dangles until the rebuild
    // that this flag forces.
    if (children_.erase(childName) != 0)
        orderStale_ = true;
}

const std::string* RegistryNode::ChildNameAt(std::size_t index) const
{
    if (orderStale_) {
        order_.clear();
        order_.reserve(children_.size());
        for (const auto& child : children_)
            order_.push_back(&child.first);
        enumerationSteps += children_.size();
        orderStale_ = false;
    }
    return index < order_.size() ? order_[index] : nullptr;
}

void RegistryNode::SetValue(const std::string& valueName, RegValueType type, const std::string& data)
{
    if (RegistryValue* value = FindValue(valueName)) {
        value->type = type;
        value->data = data;
        return;
    }
    values.push_back(RegistryValue{valueName, type, data});
}

std::vector<std::string> RegistryNode::PathFromRoot() const
{
    std::vector<std::string> reversed;
    const RegistryNode* node = this;
    // Keeps the parent alive while node points to it. For Software\App the loop collects App, then
    // Software, and the return reverses them.
    std::shared_ptr<RegistryNode> hold;
    while (node) {
        hold = node->parent.lock();
        if (!hold)
            break; // the root has no name of its own
        reversed.push_back(node->name);
        node = hold.get();
    }
    return std::vector<std::string>(reversed.rbegin(), reversed.rend());
}

} // namespace Platform
