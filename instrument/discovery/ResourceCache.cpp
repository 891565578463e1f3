#include "instrument/discovery/ResourceCache.h"

#include "foundation/threads/Mutex.h"

namespace Tolvex {

namespace {

struct Cache {
    Mutex lock;
    std::vector<ResourceRecord> records; // under lock
};

// Created on first use (thread-safe static initialisation), released at the
// end of the process.
Cache& TheCache()
{
    static Cache cache;
    return cache;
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
