// A session that a test opens on one simulated instrument and through which
// it watches the waits for that instrument: how many calls of any session
// are queued for it now, and how many of them run a wait step (call out
// while they wait).
#pragma once

#include "instrument/discovery/ResourceRecord.h"
#include "instrument/scpi/SharedInstrumentMutex.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>
#include <string>

namespace TestSupport {

// Selects the resource as a discovery would list it and opens the session
// (or driver) on it.
inline void OpenOn(Tolvex::VisaScpi& session, const std::string& descriptor, std::uint32_t interfaceType,
                   const std::string& model = "M")
{
    ResourceRecord record;
    record.resourceName = descriptor;
    record.interfaceType = interfaceType;
    record.model = model;
    session.SetResources({record});
    session.SetSelectedIndex(0);
    session.Open();
}

class ObservedSession : public Tolvex::VisaScpi {
public:
    // The waits queued now for the instrument the session is open on.
    Tolvex::SharedInstrumentMutex::WaitsForTest Waits()
    {
        return dynamic_cast<Tolvex::SharedInstrumentMutex&>(InstrumentMutex()).WaitingForTest();
    }
};

} // namespace TestSupport
