// The kernel's id of the calling thread, as the simulated VISA library's
// journal records the thread of each call.
#pragma once

#include <cstdint>

#include <sys/syscall.h>
#include <unistd.h>

namespace TestSupport {

inline std::uint32_t KernelThreadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

} // namespace TestSupport
