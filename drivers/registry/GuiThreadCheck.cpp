/*
 * Compares the calling thread's id with the main thread's and reports a mismatch, either by a
 * trace line and a false result or by a line on stderr and an abort. ExpectGuiThread chains the
 * two in debug builds, so a breach is then reported in both places.
 */
#include "drivers/registry/GuiThreadCheck.h"

#include "foundation/diagnostics/Trace.h"
#include "foundation/threads/SingletonService.h"
#include "platform/os/Os.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Tolvex {

namespace {

std::string OffGuiThreadText(const char* manager, const char* operation)
{
    return std::string(manager) + "::" + operation + " called off the GUI thread";
}

} // namespace

bool CheckGuiThread(const char* manager, const char* operation)
{
    if (Platform::CurrentThreadId() == Sylvarn::MainThreadId())
        return true;
    Trace trace(true, 5);
    trace.Write(OffGuiThreadText(manager, operation));
    return false;
}

void AbortOffGuiThread(const char* manager, const char* operation)
{
    const std::string line = OffGuiThreadText(manager, operation) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::abort();
}

} // namespace Tolvex
