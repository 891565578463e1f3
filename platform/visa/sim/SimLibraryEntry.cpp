// Entry points of the simulated backend built as a shared VISA library. It
// serves the forwarding tests as an installed VISA library would. The library
// is linked with hidden visibility and -Bsymbolic so that nothing inside it
// binds to the same names exported by the process that loads it.
#include "platform/visa/sim/Simulator.h"

#define VISA_EXPORT extern "C" __attribute__((visibility("default")))

using Visa::Simulator;

VISA_EXPORT ViStatus viOpenDefaultRM(ViPSession vi) { return Simulator::Instance().OpenDefaultRM(vi); }
VISA_EXPORT ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[])
{
    return Simulator::Instance().FindRsrc(sesn, expr, vi, retCnt, desc);
}
VISA_EXPORT ViStatus viFindNext(ViFindList vi, ViChar desc[]) { return Simulator::Instance().FindNext(vi, desc); }
VISA_EXPORT ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    return Simulator::Instance().Open(sesn, name, mode, timeout, vi);
}
VISA_EXPORT ViStatus viClose(ViObject vi) { return Simulator::Instance().Close(vi); }
VISA_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue)
{
    return Simulator::Instance().SetAttribute(vi, attrName, attrValue);
}
VISA_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue)
{
    return Simulator::Instance().GetAttribute(vi, attrName, attrValue);
}
VISA_EXPORT ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return Simulator::Instance().Read(vi, buf, cnt, retCnt);
}
VISA_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    return Simulator::Instance().Write(vi, buf, cnt, retCnt);
}
VISA_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask) { return Simulator::Instance().Flush(vi, mask); }
VISA_EXPORT ViStatus viReadSTB(ViSession vi, ViPUInt16 status) { return Simulator::Instance().ReadSTB(vi, status); }
VISA_EXPORT ViStatus viClear(ViSession vi) { return Simulator::Instance().Clear(vi); }
VISA_EXPORT ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol)
{
    return Simulator::Instance().AssertTrigger(vi, protocol);
}
VISA_EXPORT ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode)
{
    return Simulator::Instance().GpibControlREN(vi, mode);
}
VISA_EXPORT ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    return Simulator::Instance().InstallHandler(vi, eventType, handler, userHandle);
}
VISA_EXPORT ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    return Simulator::Instance().UninstallHandler(vi, eventType, handler, userHandle);
}
VISA_EXPORT ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context)
{
    return Simulator::Instance().EnableEvent(vi, eventType, mechanism, context);
}
VISA_EXPORT ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return Simulator::Instance().DisableEvent(vi, eventType, mechanism);
}

// The bench inside this library, for tests that drive it through SimBench::RouteTo.
VISA_EXPORT Visa::SimControl* tolvexSimControl() { return &Simulator::Instance(); }
