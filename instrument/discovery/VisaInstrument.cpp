#include "instrument/discovery/VisaInstrument.h"

#include "foundation/diagnostics/Exception.h"

#include <vector>

namespace Tolvex {

VisaInstrument::VisaInstrument()
{
    scanner.ResourceFoundEvent.Connect(this, &VisaInstrument::OnResourceFound);
    scanner.ScanCompletionEvent.Connect(this, &VisaInstrument::OnScanCompleted);
}

// Members go in reverse order: the scanner joins its scan thread and drops
// the events it still had queued for us before our own events go.
VisaInstrument::~VisaInstrument() = default;

bool VisaInstrument::Rescan(const std::string& expression)
{
    UnregisterDrivers();
    driverModels.Clear();
    return scanner.Rescan(expression);
}

void VisaInstrument::ClearCache()
{
    scanner.ClearCache();
}

StringList VisaInstrument::ResourceTexts() const
{
    StringList texts;
    for (const ResourceRecord& record : scanner.Resources())
        texts.Add(record.ToString());
    return texts;
}

ResourceRecord VisaInstrument::ResourceAt(std::uint32_t index) const
{
    const std::vector<ResourceRecord> records = scanner.Resources();
    if (index >= records.size())
        throw Exception("VisaInstrument::ResourceAt: index " + std::to_string(index) + " outside a list of " +
                        std::to_string(records.size()) + " resources");
    return records[index];
}

void VisaInstrument::OnResourceFound(InstrumentDiscoveryEvent& event)
{
    InstrumentDiscoveryEvent copy(event.record);
    ResourceFoundEvent.Raise(copy);
}

void VisaInstrument::OnScanCompleted(ProcessCompletionEvent& event)
{
    RegisterDrivers();
    ProcessCompletionEvent copy(event);
    ScanCompletionEvent.Raise(copy);
}

} // namespace Tolvex
