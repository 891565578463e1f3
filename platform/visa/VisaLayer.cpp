/*
 * Routes the C VISA entry points of this process to one backend picked on first use. Each entry
 * point passes its arguments unchanged to ActiveBackend, which reads a static that Select fills
 * once. Select loads the configuration, lets ChooseBackend decide without touching a library or a
 * bench, then does the loading and falls back to the simulated backend when a library won't load.
 * Faults go to stderr, so a C caller sees a backend rather than a configuration error.
 */
#include "platform/visa/VisaLayer.h"

#include "platform/visa/ForwardingBackend.h"

#include <cstdio>
#include <memory>

namespace Visa {

namespace {

// Owns the loaded library, if any, while backend points at the object that serves: the one in
// forwarding or the simulated backend. The pointer stays good when an Active is moved, since
// moving a unique_ptr doesn't move what it points to.
struct Active {
    Backend* backend = nullptr;
    BackendKind kind = BackendKind::Simulated;
    std::unique_ptr<ForwardingBackend> forwarding;
};

void Report(const std::string& message)
{
    const std::string line = "visa: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

Active Select()
{
    Active a;
    VisaConfig config;
    std::string error;
    const bool ok = VisaConfig::LoadDefault(config, error);
    // The search for an installed library runs only when the configuration was read without a
    // fault and says Auto; otherwise ChooseBackend is told that none was found.
    const bool wantsSearch = ok && config.backend == VisaConfig::Backend::Auto;
    BackendChoice choice = ChooseBackend(config, ok, error, wantsSearch ? ForwardingBackend::FindInstalled() : "");
    if (choice.kind == BackendKind::Forwarding) {
        std::string loadError;
        a.forwarding = ForwardingBackend::Load(choice.library, loadError);
        if (a.forwarding) {
            a.backend = a.forwarding.get();
            a.kind = BackendKind::Forwarding;
        } else {
            // A library that won't load leaves a.backend null, which sends control into the
            // simulated branch below. The bench is empty there even if the configuration names
            // one.
            choice.messages.push_back(loadError + "; serving an empty simulated bench");
            choice.bench.clear();
        }
    }
    if (a.backend == nullptr) {
        std::string benchError;
        // A bench that fails to load is only reported; the simulated backend serves all the same.
        if (!choice.bench.empty() && !LoadSimulatedBench(choice.bench, benchError))
            choice.messages.push_back(benchError + "; serving an empty simulated bench");
        a.backend = &SimulatedBackend();
        a.kind = BackendKind::Simulated;
    }
    for (const auto& m : choice.messages)
        Report(m);
    return a;
}

const Active& Current()
{
    // C++ initialises a function-local static once even when threads arrive together, so they wait
    // for a single Select. Later changes to the configuration have no effect in this process.
    static const Active active = Select();
    return active;
}

} // namespace

BackendChoice ChooseBackend(const VisaConfig& config, bool configOk, const std::string& configError,
                            const std::string& installedLibrary)
{
    BackendChoice c;
    // With a faulty configuration the defaults of BackendChoice stand: simulated, no bench. An
    // installed library isn't used even if one is passed in.
    if (!configOk) {
        c.messages.push_back(configError + "; serving an empty simulated bench");
        return c;
    }
    switch (config.backend) {
    case VisaConfig::Backend::Library:
        c.kind = BackendKind::Forwarding;
        c.library = config.libraryPath;
        break;
    case VisaConfig::Backend::Auto:
        // Auto prefers an installed library and then ignores benchPath; the bench counts only when
        // the search found nothing.
        if (!installedLibrary.empty()) {
            c.kind = BackendKind::Forwarding;
            c.library = installedLibrary;
            break;
        }
        c.bench = config.benchPath;
        break;
    case VisaConfig::Backend::Simulated:
        c.bench = config.benchPath;
        break;
    }
    return c;
}

Backend& ActiveBackend() { return *Current().backend; }
BackendKind ActiveBackendKind() { return Current().kind; }

} // namespace Visa

// ---- The C entry points ------------------------------------------------------

using Visa::ActiveBackend;

extern "C" {

ViStatus viOpenDefaultRM(ViPSession vi) { return ActiveBackend().OpenDefaultRM(vi); }
ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[])
{
    return ActiveBackend().FindRsrc(sesn, expr, vi, retCnt, desc);
}
ViStatus viFindNext(ViFindList vi, ViChar desc[]) { return ActiveBackend().FindNext(vi, desc); }
ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    return ActiveBackend().Open(sesn, name, mode, timeout, vi);
}
ViStatus viClose(ViObject vi) { return ActiveBackend().Close(vi); }
ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue)
{
    return ActiveBackend().SetAttribute(vi, attrName, attrValue);
}
ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue)
{
    return ActiveBackend().GetAttribute(vi, attrName, attrValue);
}
ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return ActiveBackend().Read(vi, buf, cnt, retCnt);
}
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return ActiveBackend().Write(vi, buf, cnt, retCnt);
}
ViStatus viFlush(ViSession vi, ViUInt16 mask) { return ActiveBackend().Flush(vi, mask); }
ViStatus viReadSTB(ViSession vi, ViPUInt16 status) { return ActiveBackend().ReadSTB(vi, status); }
ViStatus viClear(ViSession vi) { return ActiveBackend().Clear(vi); }
ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol) { return ActiveBackend().AssertTrigger(vi, protocol); }
ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode) { return ActiveBackend().GpibControlREN(vi, mode); }
ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    return ActiveBackend().InstallHandler(vi, eventType, handler, userHandle);
}
ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    return ActiveBackend().UninstallHandler(vi, eventType, handler, userHandle);
}
ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context)
{
    return ActiveBackend().EnableEvent(vi, eventType, mechanism, context);
}
ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return ActiveBackend().DisableEvent(vi, eventType, mechanism);
}

} // extern "C"
