#include "instrument/discovery/VisaInstrument.h"

#include "foundation/diagnostics/Exception.h"

#include <utility>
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
    {
        MutexLock guard(scanStateLock_);
        if (scanning_) {
            // Started now, its hooks would run between the running scan's,
            // and the scanner would empty the list the running pass fills.
            waitingExpressions_.push_back(expression);
            return true;
        }
        scanning_ = true;
    }
    StartScan(expression);
    return true;
}

void VisaInstrument::StartScan(const std::string& expression)
{
    try {
        UnregisterDrivers();
        driverModels.Clear();
        scanner.Rescan(expression);
    } catch (...) {
        // No completion will come for a scan that did not start.
        MutexLock guard(scanStateLock_);
        scanning_ = false;
        throw;
    }
}

void VisaInstrument::StartWaitingRescans()
{
    // A waiting Rescan served from the cache completes inside StartScan, and
    // its completion comes back here: the outer call serves the next one, so
    // the stack does not grow with the number of waiting Rescans.
    {
        MutexLock guard(scanStateLock_);
        if (startingWaiting_)
            return;
        startingWaiting_ = true;
    }
    struct Done {
        VisaInstrument& owner;
        ~Done()
        {
            MutexLock guard(owner.scanStateLock_);
            owner.startingWaiting_ = false;
        }
    } done{*this};
    for (;;) {
        std::string expression;
        {
            MutexLock guard(scanStateLock_);
            if (scanning_ || waitingExpressions_.empty())
                return;
            scanning_ = true;
            expression = std::move(waitingExpressions_.front());
            waitingExpressions_.pop_front();
        }
        StartScan(expression);
    }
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
    {
        // A Rescan from the user's completion callback starts at once.
        MutexLock guard(scanStateLock_);
        scanning_ = false;
    }
    ProcessCompletionEvent copy(event);
    ScanCompletionEvent.Raise(copy);
    StartWaitingRescans();
}

} // namespace Tolvex
