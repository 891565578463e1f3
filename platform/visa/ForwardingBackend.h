// Forwards every VISA call to an installed VISA library loaded at run time.
// Handlers and user handles pass through unchanged.
#pragma once

#include "platform/visa/VisaBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace Visa {

class ForwardingBackend final : public Backend {
public:
    ~ForwardingBackend() override;

    // Loads the library and resolves every function up front; on failure
    // nullptr and a one-line error naming the library and the missing function.
    static std::unique_ptr<ForwardingBackend> Load(const std::string& path, std::string& error);
    // The usual places of vendor VISA libraries on Linux, in search order.
    static std::vector<std::string> Candidates();
    // The first candidate that exists; empty when none does.
    static std::string FindInstalled();

    const std::string& Path() const { return path_; }
    void* Handle() const { return handle_; }

    ViStatus OpenDefaultRM(ViPSession vi) override;
    ViStatus FindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) override;
    ViStatus FindNext(ViFindList vi, ViChar desc[]) override;
    ViStatus Open(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) override;
    ViStatus Close(ViObject vi) override;
    ViStatus SetAttribute(ViObject vi, ViAttr attr, ViAttrState value) override;
    ViStatus GetAttribute(ViObject vi, ViAttr attr, void* value) override;
    ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus Flush(ViSession vi, ViUInt16 mask) override;
    ViStatus ReadSTB(ViSession vi, ViPUInt16 status) override;
    ViStatus Clear(ViSession vi) override;
    ViStatus AssertTrigger(ViSession vi, ViUInt16 protocol) override;
    ViStatus GpibControlREN(ViSession vi, ViUInt16 mode) override;
    ViStatus InstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) override;
    ViStatus UninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) override;
    ViStatus EnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context) override;
    ViStatus DisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism) override;

private:
    ForwardingBackend() = default;

    struct Table {
        decltype(&::viOpenDefaultRM) openDefaultRM;
        decltype(&::viFindRsrc) findRsrc;
        decltype(&::viFindNext) findNext;
        decltype(&::viOpen) open;
        decltype(&::viClose) close;
        decltype(&::viSetAttribute) setAttribute;
        decltype(&::viGetAttribute) getAttribute;
        decltype(&::viRead) read;
        decltype(&::viWrite) write;
        decltype(&::viFlush) flush;
        decltype(&::viReadSTB) readSTB;
        decltype(&::viClear) clear;
        decltype(&::viAssertTrigger) assertTrigger;
        decltype(&::viGpibControlREN) gpibControlREN;
        decltype(&::viInstallHandler) installHandler;
        decltype(&::viUninstallHandler) uninstallHandler;
        decltype(&::viEnableEvent) enableEvent;
        decltype(&::viDisableEvent) disableEvent;
    };

    std::string path_;
    void* handle_ = nullptr;
    Table f_{};
};

} // namespace Visa
