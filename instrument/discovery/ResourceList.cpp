/*
 * Keeps the records and a lazily built set of their display texts in step. Replacing the records
 * only marks the set stale, and the next Contains or AddUnique rebuilds it.
 */
#include "instrument/discovery/ResourceList.h"

namespace Tolvex {

void ResourceList::clear()
{
    records_.clear();
    texts_.clear();
    indexed_ = true;
}

void ResourceList::swap(std::vector<ResourceRecord>& records)
{
    records_.swap(records);
    texts_.clear();
    indexed_ = false;
}

ResourceList& ResourceList::operator=(const std::vector<ResourceRecord>& records)
{
    std::vector<ResourceRecord> copy(records); // the argument may be a view of our own records
    swap(copy);
    return *this;
}

bool ResourceList::Contains(const ResourceRecord& record) const
{
    IndexRecords();
    return texts_.count(record.ToString()) != 0;
}

bool ResourceList::AddUnique(const ResourceRecord& record)
{
    IndexRecords();
    const auto inserted = texts_.insert(record.ToString());
    if (!inserted.second)
        return false;
    // If the append throws, the text goes again: left behind, it would make later calls refuse a
    // record that is not listed.
    try {
        records_.push_back(record);
    } catch (...) {
        texts_.erase(inserted.first);
        throw;
    }
    return true;
}

void ResourceList::IndexRecords() const
{
    if (indexed_)
        return;
    // Built aside, so a throw here leaves the set marked stale for the next check.
    std::unordered_set<std::string> texts;
    texts.reserve(records_.size());
    for (const ResourceRecord& record : records_)
        texts.insert(record.ToString());
    texts_.swap(texts);
    indexed_ = true;
}

} // namespace Tolvex
