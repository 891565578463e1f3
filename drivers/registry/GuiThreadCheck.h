// The registry's thread rule: a category manager is first taken, and asked
// for drivers, on the GUI thread, because its events and the drivers' events
// deliver on the thread that created them. Debug builds stop a program that
// breaks the rule; release builds trace the breach and go on.
#pragma once

namespace Tolvex {

// True on the GUI thread. Otherwise writes "<manager>::<operation> called
// off the GUI thread" to the diagnostic trace and gives false.
bool CheckGuiThread(const char* manager, const char* operation);

// Writes the same text to the standard error output and aborts.
[[noreturn]] void AbortOffGuiThread(const char* manager, const char* operation);

// CheckGuiThread, and in debug builds (NDEBUG not defined) the program's
// end when it fails.
inline void ExpectGuiThread(const char* manager, const char* operation)
{
    if (CheckGuiThread(manager, operation))
        return;
#ifndef NDEBUG
    AbortOffGuiThread(manager, operation);
#endif
}

} // namespace Tolvex
