/*
 * Passes each call of the static API on to one SimControl: the one set with RouteTo, or this
 * process' Simulator while none is set. The target is looked up anew for every call, so a test can
 * switch benches between two calls, and a script given to one simulator stays there after the
 * switch. Besides forwarding, the code adapts the optional error pointer, filters the journal by
 * function and splits the received text into lines.
 */
#include "platform/visa/sim/SimBench.h"

#include "platform/visa/sim/Simulator.h"

#include <atomic>

namespace Visa {

namespace {

// Not owned: whoever calls RouteTo keeps the control alive until another route, or nullptr, has
// replaced it and calls in progress have returned.
std::atomic<SimControl*> g_route{nullptr};

SimControl& Control()
{
    // Loaded once, so the null test and the use see the same pointer even if the route changes in
    // between. The acquire pairs with the release in RouteTo, which makes a control built before
    // routing fully visible here.
    SimControl* c = g_route.load(std::memory_order_acquire);
    return c ? *c : static_cast<SimControl&>(Simulator::Instance());
}

} // namespace

void SimBench::Reset() { Control().Reset(); }
void SimBench::Load(const BenchDefinition& bench) { Control().Load(bench); }

bool SimBench::LoadText(const std::string& json, std::string* error, const std::string& baseDirectory)
{
    std::string e;
    const bool ok = Control().LoadText(json, baseDirectory, e);
    // Written on success too, so a text left from an earlier failure does not survive.
    if (error)
        *error = e;
    return ok;
}

bool SimBench::LoadFile(const std::string& path, std::string* error)
{
    std::string e;
    const bool ok = Control().LoadFile(path, e);
    if (error)
        *error = e;
    return ok;
}

void SimBench::SetTimeScale(double scale) { Control().SetTimeScale(scale); }
double SimBench::TimeScale() { return Control().TimeScale(); }

bool SimBench::SetAnswer(const std::string& descriptor, const std::string& line, const Answer& answer)
{
    return Control().SetAnswer(descriptor, line, answer);
}

bool SimBench::SetNoAnswer(const std::string& descriptor, const std::string& line)
{
    return Control().SetAnswer(descriptor, line, std::nullopt);
}

bool SimBench::QueueAnswer(const std::string& descriptor, const std::string& line, const Answer& answer)
{
    return Control().QueueAnswer(descriptor, line, answer);
}

bool SimBench::SetAnswerCallback(const std::string& descriptor, const std::string& line, AnswerCallback callback)
{
    return Control().SetAnswerCallback(descriptor, line, std::move(callback));
}

bool SimBench::SetSilent(const std::string& descriptor, bool silent) { return Control().SetSilent(descriptor, silent); }

bool SimBench::SetOpenBehaviour(const std::string& descriptor, int32_t status, uint32_t delayMs)
{
    return Control().SetOpenBehaviour(descriptor, status, delayMs);
}

bool SimBench::RaiseServiceRequest(const std::string& descriptor) { return Control().RaiseServiceRequest(descriptor); }

bool SimBench::RaiseTrigger(const std::string& descriptor, int16_t triggerId)
{
    return Control().RaiseTrigger(descriptor, triggerId);
}

bool SimBench::ScriptStatusBytes(const std::string& descriptor, const std::vector<uint8_t>& bytes, bool repeatLast)
{
    return Control().ScriptStatusBytes(descriptor, bytes, repeatLast);
}

size_t SimBench::ScriptedStatusBytesLeft(const std::string& descriptor)
{
    return Control().ScriptedStatusBytesLeft(descriptor);
}

std::vector<JournalEntry> SimBench::Journal() { return Control().Journal(); }

std::vector<JournalEntry> SimBench::Journal(const std::string& function)
{
    std::vector<JournalEntry> out;
    // The journal arrives as a copy, so its entries can be moved out without touching the
    // simulator's own. Names are compared exactly, letter case included.
    for (auto& e : Control().Journal())
        if (e.function == function)
            out.push_back(std::move(e));
    return out;
}

void SimBench::ClearJournal() { Control().ClearJournal(); }
std::string SimBench::Received(const std::string& descriptor) { return Control().Received(descriptor); }

std::vector<std::string> SimBench::ReceivedLines(const std::string& descriptor)
{
    std::vector<std::string> lines;
    const std::string all = Received(descriptor);
    size_t start = 0;
    while (start < all.size()) {
        const size_t nl = all.find('\n', start);
        // Text after the last line feed counts as a line, but a final line feed adds no empty one:
        // "A\n\nB" gives "A", "", "B", while "A\n" gives just "A". A carriage return stays in its
        // line.
        if (nl == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

size_t SimBench::OpenObjectCount() { return Control().OpenObjectCount(); }
size_t SimBench::PendingReadCount() { return Control().PendingReadCount(); }
void SimBench::RouteTo(SimControl* control) { g_route.store(control, std::memory_order_release); }

} // namespace Visa
