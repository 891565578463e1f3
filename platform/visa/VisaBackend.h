// One implementation of the VISA functions: the simulated bench or a loaded
// VISA library. The C entry points of visa.h forward to the backend that
// serves the process.
#pragma once

#include "platform/visa/visa.h"

#include <string>

namespace Visa {

class Backend {
public:
    virtual ~Backend() = default;

    virtual ViStatus OpenDefaultRM(ViPSession vi) = 0;
    virtual ViStatus FindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                              ViChar desc[]) = 0;
    virtual ViStatus FindNext(ViFindList vi, ViChar desc[]) = 0;
    virtual ViStatus Open(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                          ViPSession vi) = 0;
    virtual ViStatus Close(ViObject vi) = 0;
    virtual ViStatus SetAttribute(ViObject vi, ViAttr attr, ViAttrState value) = 0;
    virtual ViStatus GetAttribute(ViObject vi, ViAttr attr, void* value) = 0;
    virtual ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) = 0;
    virtual ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) = 0;
    virtual ViStatus Flush(ViSession vi, ViUInt16 mask) = 0;
    virtual ViStatus ReadSTB(ViSession vi, ViPUInt16 status) = 0;
    virtual ViStatus Clear(ViSession vi) = 0;
    virtual ViStatus AssertTrigger(ViSession vi, ViUInt16 protocol) = 0;
    virtual ViStatus GpibControlREN(ViSession vi, ViUInt16 mode) = 0;
    virtual ViStatus InstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) = 0;
    virtual ViStatus UninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) = 0;
    virtual ViStatus EnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context) = 0;
    virtual ViStatus DisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism) = 0;
};

// The simulated bench of this process (the simulator in sim/ provides it),
// which serves when no VISA library is forwarded to.
Backend& SimulatedBackend();
// Loads a bench file into the simulated bench; false, with the message,
// when the file can't be used (the bench is then left as it was).
bool LoadSimulatedBench(const std::string& path, std::string& error);

} // namespace Visa
