#include "drivers/measurement/dmm/Hp3446x.h"

#include "instrument/capture/CaptureAnswer.h"

namespace Tolvex {

Hp3446x::Hp3446x() = default;

Hp3446x::~Hp3446x()
{
    BeginDestruction();
    // The session's service-request callback runs on the library's thread
    // and calls into this object: closing waits for it and ends it before
    // this object's part is gone.
    Close();
}

std::string Hp3446x::CaptureScreen()
{
    // The format must still be BMP when the data are asked for.
    MutexLock lock(InstrumentMutex());
    Write(":HCOP:SDUM:DATA:FORM BMP");
    return CaptureAnswer::Query(*this, ":HCOPy:SDUMp:DATA?");
}

} // namespace Tolvex
