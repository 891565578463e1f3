// The resource list of a session: records in the order they were listed,
// together with the set of their display texts, so that a discovery pass
// tells a new instrument from one already listed in constant time however
// large the bench. Two records are the same instrument when their display
// texts are equal (ResourceRecord's ==), which is what the set compares.
//
// It stands where a plain vector of records stood, and reads as that vector:
// the container operations keep the standard names, and every change goes
// through this class so that the texts always describe the records. The
// texts are gathered only when a check needs them, so replacing the records
// (a rescan from the cache, a filter) costs no more than it did with the
// vector. Not locked: the owner's lock guards it.
#pragma once

#include "instrument/discovery/ResourceRecord.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace Tolvex {

class ResourceList {
public:
    using const_iterator = std::vector<ResourceRecord>::const_iterator;

    ResourceList() = default;

    const std::vector<ResourceRecord>& Records() const { return records_; }
    operator const std::vector<ResourceRecord>&() const { return records_; }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const ResourceRecord& operator[](std::size_t index) const { return records_[index]; }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

    void clear();
    // Exchanges the records with the vector's (which gets the old ones).
    void swap(std::vector<ResourceRecord>& records);
    ResourceList& operator=(const std::vector<ResourceRecord>& records);

    // Whether a record with the same display text is listed.
    bool Contains(const ResourceRecord& record) const;
    // Appends the record unless one with the same display text is listed;
    // true when it was appended.
    bool AddUnique(const ResourceRecord& record);

private:
    // Gathers the display texts of the records when they are not up to date.
    void IndexRecords() const;

    std::vector<ResourceRecord> records_;
    mutable std::unordered_set<std::string> texts_; // the display texts of records_ when indexed_
    mutable bool indexed_ = true;
};

} // namespace Tolvex
