// Process ids for tests of what a process leaves behind when it ends.
#pragma once

#include <cerrno>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// The id of a process that ran and has ended (and was reaped), as a killed
// writer's id is once it is gone; -1 when no process could be started. Ids
// are handed out in turn, so it stays free for far longer than a test runs.
inline pid_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0)
        return -1;
    int status = 0;
    pid_t reaped = -1;
    do
        reaped = ::waitpid(child, &status, 0);
    while (reaped < 0 && errno == EINTR);
    return reaped == child ? child : -1;
}

} // namespace TestSupport
