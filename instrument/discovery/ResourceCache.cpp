#include "instrument/discovery/ResourceCache.h"

#include "foundation/threads/Mutex.h"

namespace Tolvex {

namespace {

struct Cache {
    Mutex lock;
    std::vector<ResourceRecord> records; // under lock
};

// Created on first use (thread-safe static initialisation) and never
// destroyed: the operating system takes it back with the process. A session
// may end a pass while the process exits, after the cache would have been
// destroyed: a category manager is deleted by an exit handler registered
// before its first scan made the cache, and its scanner waits for a running
// pass, which stores its records here last.
Cache& TheCache()
{
    static Cache* const cache = new Cache;
    return *cache;
}

} // namespace

bool ResourceCache::IsEmpty()
{
    Cache& cache = TheCache();
    MutexLock guard(cache.lock);
    return cache.records.empty();
}

std::vector<ResourceRecord> ResourceCache::Records()
{
    Cache& cache = TheCache();
    MutexLock guard(cache.lock);
    return cache.records;
}

void ResourceCache::Replace(std::vector<ResourceRecord> records)
{
    Cache& cache = TheCache();
    MutexLock guard(cache.lock);
    cache.records.swap(records); // the old records are freed after the lock
}

void ResourceCache::Clear()
{
    Cache& cache = TheCache();
    MutexLock guard(cache.lock);
    cache.records.clear();
}

} // namespace Tolvex
