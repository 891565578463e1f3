/*
 * Puts small functions over POSIX and Linux calls; those that deal with paths report failure as
 * empty text, -1 or false. SetDebugSink and OutputDebugString share one replaceable sink and reach
 * it under one mutex. The counter and its frequency belong together: a difference of two counter
 * values divided by the frequency gives seconds.
 */
#include "platform/os/Os.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

uint32_t CurrentThreadId()
{
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

namespace {
std::atomic<bool> zeroFrequency{false};

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

DebugSink& sink()
{
    static DebugSink current;
    return current;
}
} // namespace

int64_t PerformanceCounter()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // In nanoseconds, to match the frequency of 1000000000: 2 s and 5 ns give 2000000005. The cast
    // comes first so that the product is computed in 64 bits.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t PerformanceFrequency()
{
    return zeroFrequency.load() ? 0 : 1000000000LL;
}

void SetZeroFrequencyForTest(bool zero)
{
    zeroFrequency.store(zero);
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DebugSink SetDebugSink(DebugSink newSink)
{
    std::lock_guard<std::mutex> guard(sinkLock());
    DebugSink old = std::move(sink());
    sink() = std::move(newSink);
    return old;
}

void OutputDebugString(const std::string& message)
{
    // The lock is held while the sink runs, so a sink must not call OutputDebugString or
    // SetDebugSink itself.
    std::lock_guard<std::mutex> guard(sinkLock());
    if (sink()) {
        sink()(message);
        return;
    }
    std::string line = message;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        // write may take only part of the text; the loop sends the rest, and an error other than
        // EINTR drops it.
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

int Access(const std::string& path, int mode)
{
    return ::access(path.c_str(), mode) == 0 ? 0 : -1;
}

bool ChangeDirectory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string WorkingDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.data());
        // Only ERANGE means that the buffer was too small. The limit is tested before doubling, so
        // the last try is made with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long path without an error and adds no NUL, so a completely filled
        // buffer counts as cut and is doubled.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// Relative values are not paths the user meant: the base-directory rules say
// to ignore them, rather than resolve them against whatever folder is current.
std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string passwordDatabaseHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 and a null found. The entry's strings lie in buffer, so
    // pw_dir is copied into the result before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return std::string();
    return found->pw_dir;
}

} // namespace

std::string UserConfigFolder()
{
    const std::string configHome = absoluteVariable("XDG_CONFIG_HOME");
    if (!configHome.empty())
        return configHome;
    std::string home = absoluteVariable("HOME");
    if (home.empty())
        home = passwordDatabaseHome();
    return home.empty() ? std::string() : home + "/.config";
}

} // namespace Platform
