/*
 * Holds the manager template's helpers that depend on no template parameter: putting the requested
 * record at the front of a driver's list, and tracing two kinds of failure.
 */
#include "drivers/registry/CategoryManager.h"

#include "foundation/diagnostics/Trace.h"

#include <algorithm>

namespace Tolvex {
namespace Registry {

bool MoveExactRecordFirst(std::vector<ResourceRecord>& records, const ResourceRecord& wanted)
{
    const auto exact = std::find_if(records.begin(), records.end(), [&](const ResourceRecord& r) {
        return r.model == wanted.model && (wanted.serialNumber.empty() || r.serialNumber == wanted.serialNumber);
    });
    if (exact == records.end() || exact == records.begin())
        return false;
    // Rotating [A, B, C] at C gives [C, A, B]; swapping the ends would give [C, B, A] and lose the
    // others' order.
    std::rotate(records.begin(), exact, exact + 1);
    return true;
}

void TraceRegistrationFailure(const char* manager, const std::string& model, const std::string& reason)
{
    Trace trace(true, 5);
    trace.Write(std::string(manager) + ": no driver registered for \"" + model + "\": " + reason);
}

void TraceExitHandlerRefused(const char* manager)
{
    Trace trace(true, 5);
    trace.Write(std::string(manager) + ": no exit handler could be registered; the manager is not deleted at exit");
}

} // namespace Registry
} // namespace Tolvex
