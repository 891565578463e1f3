// The process-wide cache of discovered resources: the list of the last
// discovery pass whose find succeeded, shared by every session, so that a
// later rescan copies it instead of probing the instruments again.
//
// Every access takes the cache's own lock and only for the access itself;
// callers never hold a session's resource-list lock at the same time. The
// cache lasts until the process has ended, so a pass that ends during the
// exit (a manager deleted at exit waits for its scan) still stores its
// records, and anything that runs at exit after it finds them.
#pragma once

#include "instrument/discovery/ResourceRecord.h"

#include <vector>

namespace Tolvex {

class ResourceCache {
public:
    static bool IsEmpty();
    static std::vector<ResourceRecord> Records();
    static void Replace(std::vector<ResourceRecord> records);
    static void Clear();
};

} // namespace Tolvex
