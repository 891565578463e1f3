#include "foundation/threads/SingletonService.h"

#include "platform/os/Os.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <list>
#include <mutex>

namespace Sylvarn {

namespace {

std::mutex listLock;
std::list<SingletonService*>* services = nullptr; // under listLock
std::atomic<uint32_t> mainThreadId{0};

// listLock held. The id is recorded with the first creation of the list only.
void CreateList()
{
    if (services == nullptr)
        services = new std::list<SingletonService*>;
    uint32_t none = 0;
    mainThreadId.compare_exchange_strong(none, Platform::CurrentThreadId());
}

struct StaticInit {
    StaticInit()
    {
        {
            std::lock_guard<std::mutex> guard(listLock);
            CreateList();
        }
        std::atexit(DestroySingletonServices);
    }
} staticInit;

} // namespace

SingletonService::SingletonService()
{
    std::lock_guard<std::mutex> guard(listLock);
    CreateList();
    services->push_front(this);
}

SingletonService::~SingletonService()
{
    // A service deleted before the end of the run must not be deleted again.
    std::lock_guard<std::mutex> guard(listLock);
    if (services != nullptr)
        services->remove(this);
}

uint32_t MainThreadId()
{
    if (mainThreadId.load() == 0) {
        std::lock_guard<std::mutex> guard(listLock);
        CreateList();
    }
    return mainThreadId.load();
}

void DestroySingletonServices()
{
    for (;;) {
        SingletonService* service = nullptr;
        {
            std::lock_guard<std::mutex> guard(listLock);
            if (services == nullptr || services->empty())
                break;
            service = services->front();
            services->pop_front();
        }
        delete service;
    }
    std::lock_guard<std::mutex> guard(listLock);
    delete services;
    services = nullptr;
}

} // namespace Sylvarn
