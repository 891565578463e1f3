// The registry's thread rule: a category manager is first taken, and asked
// for drivers, on the GUI thread, because its events and the drivers' events
// deliver on the thread that created them. Debug builds stop a program that
// breaks the rule; release builds take the caller's word.
#pragma once

namespace Tolvex {

// True on the GUI thread. Otherwise writes "<manager>::<operation> called
// off the GUI thread" to the diagnostic trace and gives false.
bool CheckGuiThread(const char* manager, const char* operation);

// Writes the same text to the standard error output and aborts.
[[noreturn]] void AbortOffGuiThread(const char* manager, const char* operation);

// In debug builds (NDEBUG not defined) aborts the program when
// CheckGuiThread fails; does nothing in release builds.
inline void ExpectGuiThread(const char* manager, const char* operation)
{
#ifndef NDEBUG
    if (!CheckGuiThread(manager, operation))
        AbortOffGuiThread(manager, operation);
#else
    (void)manager;
    (void)operation;
#endif
}

} // namespace Tolvex
