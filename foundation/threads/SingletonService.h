// The record of which thread is the GUI thread, kept with the list of
// process-wide services. Static initialisation creates both before main, so
// the recorded thread is the one that runs main: the GUI thread.
#pragma once

#include <cstdint>

namespace Sylvarn {

// A process-wide service, deleted at exit by DestroySingletonServices
// (most recently registered first) unless it was deleted before.
class SingletonService {
public:
    SingletonService();
    virtual ~SingletonService();
    SingletonService(const SingletonService&) = delete;
    SingletonService& operator=(const SingletonService&) = delete;
};

// The GUI thread's id (Platform::CurrentThreadId of the thread that ran
// static initialisation).
uint32_t MainThreadId();

void DestroySingletonServices();

} // namespace Sylvarn
