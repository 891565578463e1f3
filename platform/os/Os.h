// Stand-ins for the operating-system services the framework was built on:
// thread ids, the high-resolution counter, sleeping, the debugger output and
// the C runtime's file-system calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// 32-bit id of the calling thread (the kernel's thread id).
uint32_t CurrentThreadId();

// Monotonic high-resolution counter in ticks, and ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
// Test hook: while set, PerformanceFrequency() reports 0 (no counter).
void SetZeroFrequencyForTest(bool zero);

void Sleep(uint32_t milliseconds);

// Debugger output: each message becomes one line on stderr, written with a
// single write() under a lock. Tests install their own sink; passing an empty
// function restores stderr. Returns the previous sink.
using DebugSink = std::function<void(const std::string&)>;
DebugSink SetDebugSink(DebugSink sink);
void OutputDebugString(const std::string& message);

// access(2) with the same modes (0 exists, 2 write, 4 read, 6 both);
// 0 on success, -1 on failure.
int Access(const std::string& path, int mode);
// chdir(2): true on success.
bool ChangeDirectory(const std::string& path);
// getcwd(3) of any length; empty text when the directory can't be read.
std::string WorkingDirectory();
// Absolute path of the running executable (/proc/self/exe); empty on failure.
std::string ExecutablePath();

// The folder of the current user's configuration files, where Qt keeps its
// own: XDG_CONFIG_HOME, else HOME + "/.config", else the home folder of the
// password database + "/.config". A variable counts only when it holds an
// absolute path. Empty when no home is known.
std::string UserConfigFolder();

} // namespace Platform
