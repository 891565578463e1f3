/*
 * Passes VISA calls straight to a library opened with dlopen. Load hands out an object only after
 * every pointer in the table f_ is filled, so the forwarding methods call through f_ without a
 * null check. They add no lock, translation or status of their own. Candidates and FindInstalled
 * merely propose a path; Load takes whichever path it is given.
 */
#include "platform/visa/ForwardingBackend.h"

#include <dlfcn.h>
#include <type_traits>
#include <unistd.h>

namespace Visa {

// ViAttrState travels by value in viSetAttribute. On x86-64 and AArch64 an
// integer argument occupies a whole 64-bit register, so a library built with
// a 32-bit ViAttrState reads the same value as long as it fits in 32 bits;
// the 64-bit form here is what 64-bit VISA libraries use.
static_assert(sizeof(ViAttrState) == sizeof(void*), "ViAttrState must be as wide as a pointer");

ForwardingBackend::~ForwardingBackend()
{
    // The library stays loaded: handlers it may still call live in this process,
    // and vendor libraries do not expect to be unloaded.
}

// The folder is the outer loop, so it outranks the name: libvisa32.so in /usr/lib64 comes before
// libvisa.so.0 in /usr/local/lib64. Ten folders and four names give 40 paths.
std::vector<std::string> ForwardingBackend::Candidates()
{
    std::vector<std::string> out;
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib",
                            "/usr/local/lib64", "/usr/local/lib", "/usr/local/vxipnp/linux/lib64",
                            "/usr/local/vxipnp/linux/lib", "/opt/vxipnp/linux/lib64", "/opt/vxipnp/linux/lib"}) {
        for (const char* name : {"libvisa.so.0", "libvisa.so", "libvisa64.so", "libvisa32.so"})
            out.push_back(std::string(dir) + "/" + name);
    }
    return out;
}

// A hit means only that the file is readable. Whether it suits this architecture and has all the
// functions shows up in Load, and no later candidate is tried here.
std::string ForwardingBackend::FindInstalled()
{
    for (const auto& c : Candidates())
        if (::access(c.c_str(), R_OK) == 0)
            return c;
    return std::string();
}

std::unique_ptr<ForwardingBackend> ForwardingBackend::Load(const std::string& path, std::string& error)
{
    // RTLD_NOW makes unresolved function references fail here instead of at the first call.
    // RTLD_LOCAL keeps the library's symbols from satisfying references of libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "VISA library " + path + " can't be loaded: " + (why ? why : "unknown reason");
        return nullptr;
    }
    std::unique_ptr<ForwardingBackend> b(new ForwardingBackend());
    b->path_ = path;
    b->handle_ = handle;
    bool ok = true;
    auto resolve = [&](auto& target, const char* name) {
        // After the first miss the remaining lookups do nothing, so error names the first missing
        // function.
        if (!ok)
            return;
        ::dlerror();
        // Searching through the handle finds the function in this library or its dependencies, not
        // a function of the same name in the program itself.
        void* symbol = ::dlsym(handle, name);
        if (symbol == nullptr) {
            error = "VISA library " + path + " lacks the function " + name;
            ok = false;
            return;
        }
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(symbol);
    };
    resolve(b->f_.openDefaultRM, "viOpenDefaultRM");
    resolve(b->f_.findRsrc, "viFindRsrc");
    resolve(b->f_.findNext, "viFindNext");
    resolve(b->f_.open, "viOpen");
    resolve(b->f_.close, "viClose");
    resolve(b->f_.setAttribute, "viSetAttribute");
    resolve(b->f_.getAttribute, "viGetAttribute");
    resolve(b->f_.read, "viRead");
    resolve(b->f_.write, "viWrite");
    resolve(b->f_.flush, "viFlush");
    resolve(b->f_.readSTB, "viReadSTB");
    resolve(b->f_.clear, "viClear");
    resolve(b->f_.assertTrigger, "viAssertTrigger");
    resolve(b->f_.gpibControlREN, "viGpibControlREN");
    resolve(b->f_.installHandler, "viInstallHandler");
    resolve(b->f_.uninstallHandler, "viUninstallHandler");
    resolve(b->f_.enableEvent, "viEnableEvent");
    resolve(b->f_.disableEvent, "viDisableEvent");
    // A partly filled table never leaves this function. The destructor of b does not touch the
    // handle, so this is its only close.
    if (!ok) {
        ::dlclose(handle);
        return nullptr;
    }
    return b;
}

ViStatus ForwardingBackend::OpenDefaultRM(ViPSession vi) { return f_.openDefaultRM(vi); }
ViStatus ForwardingBackend::FindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[])
{
    return f_.findRsrc(sesn, expr, vi, retCnt, desc);
}
ViStatus ForwardingBackend::FindNext(ViFindList vi, ViChar desc[]) { return f_.findNext(vi, desc); }
// The session written to vi is the library's own handle, so later calls on it must go to this same
// backend.
ViStatus ForwardingBackend::Open(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    return f_.open(sesn, name, mode, timeout, vi);
}
ViStatus ForwardingBackend::Close(ViObject vi) { return f_.close(vi); }
ViStatus ForwardingBackend::SetAttribute(ViObject vi, ViAttr attr, ViAttrState value)
{
    return f_.setAttribute(vi, attr, value);
}
// The library writes through value with the width of the attribute asked for; void* hides that, so
// the caller must supply matching storage.
ViStatus ForwardingBackend::GetAttribute(ViObject vi, ViAttr attr, void* value) { return f_.getAttribute(vi, attr, value); }
ViStatus ForwardingBackend::Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return f_.read(vi, buf, cnt, retCnt);
}
ViStatus ForwardingBackend::Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return f_.write(vi, buf, cnt, retCnt);
}
ViStatus ForwardingBackend::Flush(ViSession vi, ViUInt16 mask) { return f_.flush(vi, mask); }
ViStatus ForwardingBackend::ReadSTB(ViSession vi, ViPUInt16 status) { return f_.readSTB(vi, status); }
ViStatus ForwardingBackend::Clear(ViSession vi) { return f_.clear(vi); }
ViStatus ForwardingBackend::AssertTrigger(ViSession vi, ViUInt16 protocol) { return f_.assertTrigger(vi, protocol); }
ViStatus ForwardingBackend::GpibControlREN(ViSession vi, ViUInt16 mode) { return f_.gpibControlREN(vi, mode); }
ViStatus ForwardingBackend::InstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user)
{
    return f_.installHandler(vi, type, handler, user);
}
// The library gets the same handler and user values as at installation, with no wrapper between,
// so it can find the entry by comparing them.
ViStatus ForwardingBackend::UninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user)
{
    return f_.uninstallHandler(vi, type, handler, user);
}
ViStatus ForwardingBackend::EnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context)
{
    return f_.enableEvent(vi, type, mechanism, context);
}
ViStatus ForwardingBackend::DisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism)
{
    return f_.disableEvent(vi, type, mechanism);
}

} // namespace Visa
