// Discovery of a VisaScpi session: the scan and rescan, the probing of one
// resource, identity normalisation and the resource-list filters.
//
// Locks: the resource-list lock and the cache lock are each held only for the
// access itself, never together, never during a VISA call and never while an
// event is raised; copies cross from one to the other through temporaries.
// A probe's instrument mutex stands for the probed instrument's lock from
// before its first question until its session is gone; it holds it only per
// question (Identify, Query: a write and its read), so another session of
// the instrument waits for one question at most. A question whose wait for
// the instrument is given up (the scan thread was stopped) gets no answer;
// the probe's later questions still come, and any that has to wait gives up
// the same way after its first millisecond. The resource is not listed and
// the pass does not replace the cache; it goes on with the resources left,
// asking those whose instruments nobody holds. The probe takes neither of
// the other locks while it holds the instrument.
#include "instrument/session/VisaScpi.h"

#include "foundation/text/StringUtils.h"
#include "instrument/discovery/ResourceCache.h"
#include "instrument/discovery/VisaScanThread.h"
#include "instrument/session/VisaIoThread.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Tolvex {

namespace {

// The I/O time-out of a discovery pass: an identity query ends after it.
constexpr std::int32_t kPassTimeoutMs = 1000;

// Set on the resource manager before a find; not a standard attribute, so a
// library that does not know it rejects the call, which the pass ignores.
constexpr ViAttr kFindPreparationAttribute = 1;

std::size_t CountCommas(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
}

// Takes the text before the first comma off the front of the answer, with the
// comma; the whole answer when it has no comma.
std::string TakeField(std::string& answer)
{
    const std::size_t comma = answer.find(',');
    std::string field;
    if (comma == std::string::npos) {
        field.swap(answer);
    } else {
        field = answer.substr(0, comma);
        answer.erase(0, comma + 1);
    }
    return field;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

bool VisaScpi::Rescan(const std::string& expression)
{
    {
        MutexLock guard(resourcesLock_);
        resources_.clear();
    }
    if (ResourceCache::IsEmpty()) {
        scanThread_->Request(expression);
        return true;
    }
    Scan(expression);
    return true;
}

bool VisaScpi::Scan(const std::string& expression)
{
    bool result = true;
    if (ResourceCache::IsEmpty()) {
        result = Discover(expression);
    } else {
        std::vector<ResourceRecord> cached = ResourceCache::Records();
        MutexLock guard(resourcesLock_);
        resources_.swap(cached);
    }
    std::size_t count = 0;
    {
        MutexLock guard(resourcesLock_);
        count = resources_.size();
    }
    ScanCompletionEvent.Raise(ProcessCompletionEvent(static_cast<std::int32_t>(count)));
    return result;
}

bool VisaScpi::Discover(const std::string& expression)
{
    const std::int32_t savedTimeout = Timeout();
    viSetAttribute(resourceManager_, kFindPreparationAttribute, 1);

    ViFindList findList = 0;
    ViUInt32 count = 0;
    ViChar descriptor[VI_FIND_BUFLEN] = {};
    if (viFindRsrc(resourceManager_, expression.c_str(), &findList, &count, descriptor) < 0)
        return false;

    SetTimeout(kPassTimeoutMs);
    bool listedAny = false;
    bool whole = true;
    for (ViUInt32 i = 0; i < count; ++i) {
        descriptor[VI_FIND_BUFLEN - 1] = '\0';
        whole = ProbeResource(descriptor, listedAny) && whole;
        // A find list that ends early has no further descriptor: probing the
        // last one again would only cost its time-outs.
        if (viFindNext(findList, descriptor) < 0)
            break;
    }
    SetTimeout(savedTimeout);
    viClose(findList);

    // A pass that gave an instrument up lacks it: the next rescan probes
    // again rather than copy an incomplete list.
    if (whole) {
        std::vector<ResourceRecord> listed;
        {
            MutexLock guard(resourcesLock_);
            listed = resources_;
        }
        ResourceCache::Replace(std::move(listed));
    }
    return listedAny;
}

bool VisaScpi::ProbeResource(const std::string& descriptor, bool& listedAny)
{
    ResourceRecord record;
    probeGaveUp_ = false;
    // Each question holds the instrument for its write and its read, and no
    // longer: another session of the instrument waits for one question at
    // most, not for the probe.
    const bool described = DescribeResource(descriptor, record);
    if (probeGaveUp_)
        return false;
    if (!described)
        return true;

    bool appended = false;
    if (!record.model.empty()) {
        MutexLock guard(resourcesLock_);
        appended = resources_.AddUnique(record);
    }
    if (appended) {
        ResourceFoundEvent.Raise(InstrumentDiscoveryEvent(record));
        listedAny = true;
    }
    return true;
}

bool VisaScpi::DescribeResource(const std::string& descriptor, ResourceRecord& record)
{
    ViSession probeSession = VI_NULL;
    const ViStatus opened = viOpen(resourceManager_, descriptor.c_str(), VI_NULL, kOpenTimeoutMs, &probeSession);
    if (opened < 0)
        return false;
    session_ = probeSession;

    // Whatever happens below, the probe session is closed again, the
    // instrument handle is 0 and the mutex the session's own afterwards. The
    // mutex stands for the instrument's lock from before the first question
    // until after the session is gone; the probe holds it only per question.
    struct ProbeSession {
        VisaScpi& owner;
        ~ProbeSession()
        {
            owner.SetOpenFlag(false);
            viClose(owner.session_.exchange(VI_NULL));
            // A question left (an abandon) ends with the session and lets
            // its instrument go before the next probe asks anything.
            owner.ioThread_->AwaitIdle();
            owner.ShareInstrumentMutex(std::string());
        }
    } probe{*this};

    // A positive completion code (device not present, ...) opened a session
    // too; the resource is not described, but its session must not leak.
    if (opened != VI_SUCCESS)
        return false;

    ShareInstrumentMutex(InstrumentName(descriptor));
    // The identity queries below need the open flag, and end after the
    // pass's time-out.
    SetOpenFlag(true);
    SetTimeout(kPassTimeoutMs);

    record.resourceName = descriptor;
    record.interfaceType = AttributeValue(VI_ATTR_INTF_TYPE);
    record.interfaceName = InterfaceName(record.interfaceType);
    record.interfaceNumber = AttributeValue(record.interfaceType == VI_INTF_GPIB ? VI_ATTR_GPIB_PRIMARY_ADDR
                                                                                  : VI_ATTR_INTF_NUM);
    if (record.interfaceType == VI_INTF_PXI || record.interfaceType == VI_INTF_VXI)
        record.slot = AttributeValue(VI_ATTR_SLOT);
    if (record.interfaceType != VI_INTF_TCPIP && record.interfaceType != VI_INTF_GPIB) {
        record.manufacturerId = AttributeValue(VI_ATTR_MANF_ID);
        record.modelCode = AttributeValue(VI_ATTR_MODEL_CODE);
        record.manufacturer = AttributeText(VI_ATTR_MANF_NAME);
        record.model = AttributeText(VI_ATTR_MODEL_NAME);
        record.serialNumber = AttributeText(VI_ATTR_USB_SERIAL_NUM);
    }
    record.interfaceDescription = AttributeText(VI_ATTR_INTF_INST_NAME);

    // A serial port is asked only with stored line settings: with the wrong
    // ones its instrument would stay silent for every identity query. PXI
    // modules and resources of unknown type are described by VISA alone.
    if (record.interfaceType == VI_INTF_ASRL) {
        if (ConfigureSerial(record))
            NormalizeIdentity(record);
    } else if (record.interfaceType != 0 && record.interfaceType != VI_INTF_PXI) {
        NormalizeIdentity(record);
    }

    record.model = Trim(record.model);
    ApplyModelQuirks(record);
    return true;
}

void VisaScpi::ClearCache()
{
    ResourceCache::Clear();
}

std::string VisaScpi::InterfaceName(std::uint32_t interfaceType)
{
    switch (interfaceType) {
    case VI_INTF_GPIB: return "GPIB";
    case VI_INTF_VXI: return "VXI";
    case VI_INTF_GPIB_VXI: return "GPIB_VXI";
    case VI_INTF_ASRL: return "ASRL";
    case VI_INTF_PXI: return "PXI";
    case VI_INTF_TCPIP: return "TCPIP";
    case VI_INTF_USB: return "USB";
    default: return "Unknown";
    }
}

bool VisaScpi::FilterByModels(const StringList& models, const std::string& serial)
{
    std::vector<std::string> names;
    for (const std::string& model : models)
        names.push_back(ToLower(model));

    bool anyMatched = false;
    MutexLock guard(resourcesLock_);
    std::vector<ResourceRecord> records;
    resources_.swap(records);
    std::vector<ResourceRecord> kept;
    for (ResourceRecord& record : records) {
        const std::string model = ToLower(record.model);
        bool matched = false;
        for (const std::string& name : names)
            matched = matched || model.find(name) != std::string::npos;
        if (!matched)
            continue;
        anyMatched = true;
        if (serial.empty() || record.serialNumber.find(serial) != std::string::npos)
            kept.push_back(std::move(record));
    }
    resources_.swap(kept);
    return anyMatched;
}

bool VisaScpi::FilterByModel(const std::string& model, const std::string& serial)
{
    StringList models;
    models.Add(model);
    return FilterByModels(models, serial);
}

bool VisaScpi::SelectRecord(const ResourceRecord& record)
{
    // The record may be an element of our own list, which the filter changes.
    const std::string model = record.model;
    const std::string serial = record.serialNumber;
    return FilterByModel(model, serial);
}

bool VisaScpi::AdoptResources(VisaScpi& other, std::int32_t index)
{
    const std::vector<ResourceRecord> adopted = other.Resources();
    if (index < 0 || static_cast<std::size_t>(index) >= adopted.size())
        return false;
    const ResourceRecord selected = adopted[static_cast<std::size_t>(index)];
    {
        MutexLock guard(resourcesLock_);
        resources_ = adopted;
    }
    SetSelectedIndex(index);
    return SelectRecord(selected);
}

bool VisaScpi::NormalizeIdentity(ResourceRecord& record)
{
    std::string answer = Identify();
    if (answer.empty()) {
        answer = Query("ID?");
        if (answer.empty())
            return true; // a silent instrument keeps what VISA told about it
    }

    // Some firmware separates the identity fields by dots.
    if (CountCommas(answer) == 0) {
        int replaced = 0;
        for (char& c : answer) {
            if (replaced == 3)
                break;
            if (c == '.') {
                c = ',';
                ++replaced;
            }
        }
    }

    if (CountCommas(answer) < 3 && !Contains(answer, "HP856")) {
        // Older instruments answer "ID" with their model alone; lock-in
        // amplifiers of the 726x family also report their firmware to "VER".
        const std::string id = Query("ID");
        if (Contains(id, "726"))
            answer = "Signal Recovery," + id + ",0," + Query("VER");
        else
            answer = "Unknown," + id + ",0,0.0";
    }

    std::string field = TakeField(answer);
    if (field.empty())
        return false;
    record.manufacturer = Trim(field);
    field = TakeField(answer);
    if (field.empty())
        return false;
    record.model = Trim(field);
    field = TakeField(answer);
    if (field.empty())
        return false;
    record.serialNumber = Trim(field);
    record.firmware = Trim(answer);
    return true;
}

bool VisaScpi::ApplyModelQuirks(ResourceRecord& record)
{
    bool applied = false;
    // HP856x spectrum analysers answer "ID?" with their model only and give
    // serial number and firmware to separate queries; "ERR?" clears the error
    // the unknown "*IDN?" left behind.
    if (Contains(record.manufacturer, "HP856")) {
        std::swap(record.manufacturer, record.model);
        record.manufacturer = "Agilent";
        record.serialNumber = Query("SER?");
        record.firmware = Query("REV?");
        Query("ERR?");
        applied = true;
    }
    // The ESG-4000A reports model and serial number the other way round.
    if (Contains(record.serialNumber, "ESG-4000A")) {
        std::swap(record.serialNumber, record.model);
        applied = true;
    }
    // Colby Instruments delay lines carry their range in the model text
    // ("PDL-100A") and the fitted options behind it ("-625PS").
    if (Contains(record.manufacturer, "Colby Instruments")) {
        for (const char* marker : {"10A", "100A", "200A"}) {
            const std::size_t p = record.model.find(marker);
            if (p == std::string::npos)
                continue;
            const std::size_t end = p + std::char_traits<char>::length(marker);
            record.modelSuffix = record.model.substr(end);
            record.model.erase(end);
        }
        return true;
    }
    return applied;
}

std::string VisaScpi::Trimmed(const std::string& text)
{
    return Trim(text);
}

} // namespace Tolvex
