/*
 * Keeps a bench of simulated VISA resources in memory and answers the VISA calls made on it. A
 * call finds its object by handle in objects_, works under mutex_ and is then journalled, usually
 * by Finish, which also raises an exception event when a session that enabled them fails. Load
 * builds the lookup tables, Open turns a listed resource into a session, Write feeds the
 * instrument behind it, and DoRead takes the answers from that instrument's output queue. Threads
 * that must wait sleep on changed_. Service requests and triggers go through a queue to one
 * dispatcher thread, while exception events run on the failing thread. Handlers and answer
 * callbacks run with the lock released, so state seen before them may have changed afterwards.
 */
#include "platform/visa/sim/Simulator.h"

#include "platform/visa/sim/AttributeTable.h"
#include "platform/visa/sim/BenchParser.h"
#include "platform/visa/sim/FindExpression.h"
#include "platform/visa/sim/ResourceName.h"
#include "platform/visa/sim/SimText.h"
#include "platform/visa/sim/VisaNames.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace Visa {

namespace {

// One bit per kind, so that Find can accept several at once: kSession | kFindList is 6, and kAny
// is 1 + 2 + 4 + 8 = 15.
enum Kind { kManager = 1, kSession = 2, kFindList = 4, kEvent = 8, kAny = 15 };

// Entries kept in the journal. Record drops the oldest once there are more, so a long run keeps
// its latest calls.
constexpr size_t kJournalLimit = 20000;
// The time-out that managers and sessions start with, in milliseconds before the time scale is
// applied.
constexpr uint32_t kDefaultTimeoutMs = 2000;

// Set while this thread runs an exception handler: a failure inside it
// raises no further exception event.
thread_local int t_inExceptionHandler = 0;

// Asked of the kernel once per thread: the journal records it at every call.
uint32_t ThreadId()
{
    // The initializer of a thread_local runs once in each thread, so later calls here cost no
    // system call.
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

// Every call's journal entry formats some: without printf's machinery.
std::string Hex(uint64_t v)
{
    // A 64-bit value has at most 16 hex digits; with "0x" that makes 18 characters, so 20 are
    // enough. The text is built from the end backwards: for 0x1A first A, then 1, then x, then 0.
    char text[20];
    char* p = text + sizeof text;
    // The test comes after the first digit, so that zero still gives "0x0".
    do {
        *--p = "0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v != 0);
    *--p = 'x';
    *--p = '0';
    // The text has no terminating zero; its length is the distance from p to the end of the array.
    return std::string(p, static_cast<size_t>(text + sizeof text - p));
}

// Makes bytes readable in the journal: quoted, with control and non-ASCII bytes escaped. Data may
// be null when n is 0, as Read passes it, because nothing is then looked at.
std::string Printable(const char* data, size_t n)
{
    std::string out = "\"";
    // The limit counts input bytes, not output characters: 64 bytes that all need \x escapes give
    // 256 characters between the quotes.
    const size_t shown = std::min<size_t>(n, 64);
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, because the byte is shifted to index the digit strings below: a signed 0x9C
        // would be negative there. As it is, it gives \x9c.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F)
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else
            out += static_cast<char>(c);
    }
    out += "\"";
    // The full length is told only when something was cut: 100 bytes show the first 64 and then
    // "...(100 bytes)".
    if (n > shown)
        out += "...(" + std::to_string(n) + " bytes)";
    return out;
}

void CopyDescriptor(const std::string& text, ViChar* desc)
{
    // The caller's buffer must have room for VI_FIND_BUFLEN characters. A longer text is cut so
    // that the terminating zero still fits.
    const size_t n = std::min<size_t>(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(desc, text.data(), n);
    desc[n] = '\0';
}

// Said once per process: the status alone does not tell a user what to change.
void ReportAttributeExpressionOnce()
{
    static std::atomic<bool> said{false};
    // The exchange returns the earlier value, so of several threads that get here together just
    // one sees false and prints.
    if (said.exchange(true))
        return;
    static const char line[] = "visa: the simulated bench does not evaluate attribute expressions "
                               "(\"{VI_ATTR_...}\") in find expressions; viFindRsrc returns VI_ERROR_NSUP_OPER\n";
    std::fwrite(line, 1, sizeof line - 1, stderr);
}

// Gives the interface part of a resource, the text before the first "::". A descriptor that is no
// VISA name is cut directly, so "gpib0::x" gives "GPIB0"; without any "::" the whole text is used,
// since substr takes npos as up to the end.
std::string InstanceName(const std::string& descriptor, const ResourceName& name, bool named)
{
    if (!named)
        return UpperCase(descriptor.substr(0, descriptor.find("::")));
    const std::string key = name.Key();
    return key.substr(0, key.find("::"));
}

// The event types a session may install handlers for and enable, by interface. EventCall asks this
// first, so a session on GPIB, for example, can never have trigger events enabled, and
// RaiseTrigger finds none there.
bool EventSupported(ViEventType type, uint16_t intf)
{
    switch (type) {
    case VI_EVENT_SERVICE_REQ:
    case VI_EVENT_EXCEPTION: return true;
    case VI_EVENT_TRIG: return intf == VI_INTF_VXI || intf == VI_INTF_GPIB_VXI || intf == VI_INTF_PXI;
    default: return false;
    }
}

// PXI also takes the reserve and unreserve protocols, the VXI kinds take on, off and sync, and
// other interfaces take the default protocol alone.
bool TriggerProtocolSupported(uint16_t protocol, uint16_t intf)
{
    switch (intf) {
    case VI_INTF_PXI:
        return protocol == VI_TRIG_PROT_DEFAULT || protocol == VI_TRIG_PROT_ON || protocol == VI_TRIG_PROT_OFF ||
               protocol == VI_TRIG_PROT_SYNC || protocol == VI_TRIG_PROT_RESERVE ||
               protocol == VI_TRIG_PROT_UNRESERVE;
    case VI_INTF_VXI:
    case VI_INTF_GPIB_VXI:
        return protocol == VI_TRIG_PROT_DEFAULT || protocol == VI_TRIG_PROT_ON || protocol == VI_TRIG_PROT_OFF ||
               protocol == VI_TRIG_PROT_SYNC;
    default: return protocol == VI_TRIG_PROT_DEFAULT;
    }
}

} // namespace

// A resource as the bench lists it. The lookup table and the open sessions share it, so a session
// keeps working on its resource and instrument after Load has put another bench in place.
struct Simulator::Resource {
    std::string host; // empty: local bench
    ResourceDefinition def;
    // The descriptor parsed; a bench built in code may list a descriptor that
    // is no VISA name (named false), found then by its exact text only.
    ResourceName name;
    // Decides how the resource is filed in byName_: by the key of the parsed name, or by "?" and
    // the upper-case descriptor.
    bool named = false;
    // The interface type that the calls go by. A VI_ATTR_INTF_TYPE given by the bench overrides
    // the one taken from the name.
    uint16_t intf = 0;
    // Null when the bench lists no instrument here. GPIB writes then fail for want of a listener;
    // on other interfaces, bar GPIB-VXI, the bytes count as sent and nobody hears them.
    std::shared_ptr<SimInstrument> instrument;
};

// What a handle stands for: a manager, a session, a find list or an event context, with kind
// telling which fields are in use. It is shared, so a thread that waits with a pointer to it can
// still look at it after another thread has closed it.
struct Simulator::Object {
    int kind = 0;
    ViObject handle = 0;
    // Handle of the manager that a session or find list belongs to; closing the object uses it to
    // leave the manager's children.
    ViObject manager = 0;
    // Set when the object leaves the table. A thread that slept with a pointer to the object tests
    // this after waking, since the table no longer tells it.
    bool closed = false;
    // Presence counts: an attribute without an entry here is reported as unsupported, both to read
    // and to set.
    std::map<uint32_t, AttributeValue> attributes;
    std::vector<ViObject> children; // manager: its sessions and find lists
    // Session
    std::shared_ptr<Resource> resource;
    // In order of installation; Deliver runs them from the newest to the oldest.
    std::map<ViEventType, std::vector<std::pair<ViHndlr, ViAddr>>> handlers;
    std::vector<ViEventType> enabled;
    // The handler calls running now: the thread and the handle of the call's
    // event context, which tells the calls apart and their order (handles
    // only grow).
    struct HandlerCall {
        std::thread::id thread;
        ViEvent context;
    };
    std::vector<HandlerCall> runningHandlers;
    // Find list
    std::vector<std::string> found;
    // Index in found of the descriptor that FindNext gives next. It starts at 1 because FindRsrc
    // has already handed out the first one.
    size_t next = 0;
    // Event context
    ViEventType eventType = 0;

    bool IsEnabled(ViEventType t) const { return std::find(enabled.begin(), enabled.end(), t) != enabled.end(); }
    // An attribute the session does not have reads as 0, without adding an entry that would make
    // it look supported.
    int64_t Number(uint32_t id) const
    {
        auto it = attributes.find(id);
        return it == attributes.end() ? 0 : it->second.number;
    }
    bool IsSerial() const { return resource && resource->intf == VI_INTF_ASRL; }
    // Built from the attributes at each use, so a changed line setting takes effect at the next
    // call.
    SerialSettings Line() const
    {
        SerialSettings s;
        s.baud = static_cast<uint32_t>(Number(VI_ATTR_ASRL_BAUD));
        s.dataBits = static_cast<uint16_t>(Number(VI_ATTR_ASRL_DATA_BITS));
        s.parity = static_cast<uint16_t>(Number(VI_ATTR_ASRL_PARITY));
        s.stopBits = static_cast<uint16_t>(Number(VI_ATTR_ASRL_STOP_BITS));
        s.flowControl = static_cast<uint16_t>(Number(VI_ATTR_ASRL_FLOW_CNTRL));
        return s;
    }
    // The instrument hears this session: it is there, not silenced, and a
    // serial port's line settings are the ones it needs.
    std::shared_ptr<SimInstrument> Listener() const
    {
        // Callers treat null as an unanswered line, not as an error in itself: writes still
        // succeed except where the bus needs a listener, and reads run into their time-out.
        if (!resource || !resource->instrument || resource->instrument->Silent())
            return nullptr;
        const auto& need = resource->instrument->SerialNeeded();
        // If the instrument needs 19200 baud and the session still has its initial 9600, there is
        // no listener until the program sets the attribute. An instrument with no stated need
        // hears any setting.
        if (IsSerial() && need && *need != Line())
            return nullptr;
        return resource->instrument;
    }
};

Simulator& Simulator::Instance()
{
    // Made at the first call, which C++ guards against threads arriving together, and destroyed at
    // exit, when the destructor stops the dispatcher.
    static Simulator simulator;
    return simulator;
}

Backend& SimulatedBackend()
{
    return Simulator::Instance();
}

bool LoadSimulatedBench(const std::string& path, std::string& error)
{
    return Simulator::Instance().LoadFile(path, error);
}

Simulator::Simulator()
{
    // The dispatcher takes mutex_ and then sleeps until an event is queued or the simulator stops.
    dispatcher_ = std::thread([this] { DispatchLoop(); });
}

Simulator::~Simulator()
{
    {
        // The flag is set under the lock so that the dispatcher cannot test it, find it false and
        // fall asleep after the notification below has passed.
        Lock lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    dispatch_.notify_one();
    // The thread uses the members of this object, so it must have ended before they are destroyed.
    dispatcher_.join();
}

// ---- Helpers ---------------------------------------------------------------

Simulator::ObjectPtr Simulator::Find(ViObject handle, int kind) const
{
    auto it = objects_.find(handle);
    // A handle of the wrong kind counts as unknown: a find list passed to viRead gives
    // VI_ERROR_INV_OBJECT. The caller holds mutex_.
    if (it == objects_.end() || (it->second->kind & kind) == 0)
        return nullptr;
    return it->second;
}

ViStatus Simulator::NewHandle(ViObject& handle)
{
    // Handles are never reused: once the counter is spent, nothing more opens.
    if (nextHandle_ == 0xFFFFFFFFu)
        return VI_ERROR_ALLOC;
    // The counter only goes up, and Reset does not touch it, so an old handle never comes to mean
    // a new object and the larger of two handles is the later one. WaitHandlersIdle depends on
    // that order.
    handle = ++nextHandle_;
    return VI_SUCCESS;
}

SimClock::duration Simulator::Scaled(uint32_t ms) const
{
    // At a time scale of 0.1, 500 ms become 50 ms. The product is kept as a double, so fractions
    // of a millisecond survive until the cast to clock ticks.
    const double scaled = static_cast<double>(ms) * timeScale_;
    return std::chrono::duration_cast<SimClock::duration>(std::chrono::duration<double, std::milli>(scaled));
}

SimClock::time_point Simulator::Deadline(uint32_t ms) const
{
    // An infinite time-out becomes a point one year ahead, which the waits can take like any other
    // deadline. The time scale does not shorten it.
    if (ms == VI_TMO_INFINITE)
        return SimClock::now() + std::chrono::hours(24 * 365);
    return SimClock::now() + Scaled(ms);
}

// Finds a resource in two attempts: by the key of the parsed name, then by the exact text for
// descriptors that are no VISA names. On success canonical is the name as the bench writes it,
// behind the caller's own remote prefix. The caller holds mutex_.
ViStatus Simulator::Lookup(const std::string& name, std::shared_ptr<Resource>& resource, std::string& canonical) const
{
    std::string host, rest = name;
    const bool remote = SplitRemotePrefix(name, host, rest);
    if (remote && host.empty())
        return VI_ERROR_INV_RSRC_NAME;
    ResourceName parsed;
    std::string error;
    const bool wellFormed = ParseResourceName(rest, parsed, error);
    // The answer for every miss below. A malformed name is reported as invalid only when the
    // second attempt fails too, because a bench may list such a text.
    const ViStatus missing = wellFormed ? VI_ERROR_RSRC_NFOUND : VI_ERROR_INV_RSRC_NAME;
    // Before a Load and after a Reset no host is filed, the local bench included, so each name is
    // a miss.
    const auto h = hostIndex_.find(UpperCase(host));
    if (h == hostIndex_.end())
        return missing;
    // Keys begin with the number of the bench they belong to, so two hosts may list the same
    // descriptor. The local bench is filed first: its names start with "0/".
    const std::string bench = std::to_string(h->second) + "/";
    auto it = wellFormed ? byName_.find(bench + parsed.Key()) : byName_.end();
    // Load files unparsed descriptors behind a "?", so "MyBox" on the local bench is "0/?MYBOX".
    // Both sides use upper case, which makes the match independent of case.
    if (it == byName_.end())
        it = byName_.find(bench + "?" + UpperCase(rest));
    if (it == byName_.end())
        return missing;
    resource = it->second;
    // rest is the tail of name, so the difference in length is the length of the remote prefix: a
    // name of 40 characters with a rest of 15 keeps its first 25. Without a prefix nothing is
    // kept.
    canonical = name.substr(0, name.size() - rest.size()) + resource->def.descriptor;
    return VI_SUCCESS;
}

// For the control calls, which only need to know whether the resource is there: null on any
// failure.
std::shared_ptr<Simulator::Resource> Simulator::Lookup(const std::string& name) const
{
    std::shared_ptr<Resource> r;
    std::string canonical;
    Lookup(name, r, canonical);
    return r;
}

// Fills a new session's attributes in layers: those of all resources, those of the interface, the
// bench's own values, and last the removals. A later layer overwrites an earlier one, so the order
// matters. The session's manager must be set before the call, because it is copied into
// VI_ATTR_RM_SESSION.
void Simulator::InitAttributes(Object& s, const Resource& r) const
{
    auto num = [&](uint32_t id, int64_t v) {
        AttributeValue a;
        a.number = v;
        s.attributes[id] = a;
    };
    auto text = [&](uint32_t id, const std::string& v) {
        AttributeValue a;
        a.isText = true;
        a.text = v;
        s.attributes[id] = a;
    };
    const ResourceName& n = r.name;

    text(VI_ATTR_RSRC_CLASS, r.named ? n.resourceClass : std::string("INSTR"));
    num(VI_ATTR_RSRC_IMPL_VERSION, 0x00100000);
    num(VI_ATTR_RSRC_LOCK_STATE, VI_NO_LOCK);
    num(VI_ATTR_RSRC_SPEC_VERSION, 0x00500800);
    text(VI_ATTR_RSRC_MANF_NAME, "Tolvex Simulated VISA");
    num(VI_ATTR_RSRC_MANF_ID, 0x3FFF);
    num(VI_ATTR_MAX_QUEUE_LENGTH, 50);
    num(VI_ATTR_RM_SESSION, s.manager);
    num(VI_ATTR_TMO_VALUE, kDefaultTimeoutMs);
    num(VI_ATTR_INTF_TYPE, r.intf);
    num(VI_ATTR_INTF_NUM, n.board);
    text(VI_ATTR_INTF_INST_NAME, InstanceName(r.def.descriptor, n, r.named));
    num(VI_ATTR_SEND_END_EN, VI_TRUE);
    num(VI_ATTR_TERMCHAR, '\n');
    num(VI_ATTR_TERMCHAR_EN, VI_FALSE);
    num(VI_ATTR_SUPPRESS_END_EN, VI_FALSE);
    num(VI_ATTR_IO_PROT, VI_PROT_NORMAL);
    num(VI_ATTR_DMA_ALLOW_EN, VI_FALSE);
    num(VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    num(VI_ATTR_RD_BUF_SIZE, 4096);
    num(VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL);
    num(VI_ATTR_WR_BUF_SIZE, 4096);
    num(VI_ATTR_FILE_APPEND_EN, VI_FALSE);

    switch (r.intf) {
    case VI_INTF_GPIB:
        // A negative number in the parsed name is not passed on: the primary address then reads as
        // 0, and the secondary one as VI_NO_SEC_ADDR.
        num(VI_ATTR_GPIB_PRIMARY_ADDR, std::max(n.primaryAddress, 0));
        num(VI_ATTR_GPIB_SECONDARY_ADDR, n.secondaryAddress >= 0 ? n.secondaryAddress : VI_NO_SEC_ADDR);
        num(VI_ATTR_GPIB_READDR_EN, VI_TRUE);
        num(VI_ATTR_GPIB_UNADDR_EN, VI_FALSE);
        num(VI_ATTR_GPIB_REN_STATE, VI_STATE_UNASSERTED);
        break;
    case VI_INTF_GPIB_VXI:
    case VI_INTF_VXI:
        num(VI_ATTR_VXI_LA, n.logicalAddress >= 0 ? n.logicalAddress : VI_UNKNOWN_LA);
        num(VI_ATTR_MAINFRAME_LA, 0);
        break;
    case VI_INTF_USB:
        num(VI_ATTR_MANF_ID, std::max(n.manufacturerId, 0));
        num(VI_ATTR_MODEL_CODE, std::max(n.modelCode, 0));
        text(VI_ATTR_USB_SERIAL_NUM, n.serialNumber);
        num(VI_ATTR_USB_INTFC_NUM, std::max(n.usbInterface, 0));
        num(VI_ATTR_USB_PROTOCOL, 1); // USBTMC-USB488
        num(VI_ATTR_USB_MAX_INTR_SIZE, 2);
        num(VI_ATTR_4882_COMPLIANT, VI_TRUE);
        break;
    case VI_INTF_TCPIP:
        text(VI_ATTR_TCPIP_ADDR, n.host);
        text(VI_ATTR_TCPIP_HOSTNAME, n.host);
        // Other classes on this interface, such as SOCKET, have no device name, so asking for it
        // there gives VI_ERROR_NSUP_ATTR.
        if (n.resourceClass == "INSTR")
            text(VI_ATTR_TCPIP_DEVICE_NAME, n.deviceName);
        num(VI_ATTR_4882_COMPLIANT, VI_TRUE);
        break;
    case VI_INTF_ASRL:
        num(VI_ATTR_ASRL_BAUD, 9600);
        num(VI_ATTR_ASRL_DATA_BITS, 8);
        num(VI_ATTR_ASRL_PARITY, VI_ASRL_PAR_NONE);
        num(VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_ONE);
        num(VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_NONE);
        // With this start value a serial read ends at the termination character although
        // VI_ATTR_TERMCHAR_EN is false; DoRead takes either setting as enough.
        num(VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR);
        num(VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE);
        num(VI_ATTR_ASRL_AVAIL_NUM, 0);
        num(VI_ATTR_ASRL_REPLACE_CHAR, 0);
        num(VI_ATTR_ASRL_XON_CHAR, 0x11);
        num(VI_ATTR_ASRL_XOFF_CHAR, 0x13);
        for (uint32_t id : {VI_ATTR_ASRL_CTS_STATE, VI_ATTR_ASRL_DCD_STATE, VI_ATTR_ASRL_DSR_STATE,
                            VI_ATTR_ASRL_RI_STATE})
            num(id, VI_STATE_UNKNOWN);
        num(VI_ATTR_ASRL_DTR_STATE, VI_STATE_ASSERTED);
        num(VI_ATTR_ASRL_RTS_STATE, VI_STATE_ASSERTED);
        break;
    default: break;
    }
    if (r.intf == VI_INTF_VXI || r.intf == VI_INTF_GPIB_VXI || r.intf == VI_INTF_PXI) {
        num(VI_ATTR_MANF_ID, 0);
        num(VI_ATTR_MODEL_CODE, 0);
        num(VI_ATTR_SLOT, VI_UNKNOWN_SLOT);
        num(VI_ATTR_TRIG_ID, VI_TRIG_SW);
    }
    if (r.intf == VI_INTF_VXI || r.intf == VI_INTF_GPIB_VXI || r.intf == VI_INTF_PXI || r.intf == VI_INTF_USB) {
        text(VI_ATTR_MANF_NAME, "");
        text(VI_ATTR_MODEL_NAME, "");
    }
    // What the bench says wins; it may also give attributes the type lacks.
    for (const auto& a : r.def.attributes)
        s.attributes[a.first] = a.second;
    // Removed after the bench's values are in, so an attribute named in both places is missing.
    // Setting it is then refused as well.
    for (uint32_t id : r.def.unreadable)
        s.attributes.erase(id);
}

void Simulator::Record(const char* function, ViObject object, std::string arguments, ViStatus status)
{
    // The entry is put together before the lock is taken, which keeps the time under it short.
    // Record takes mutex_ itself, so callers release theirs first.
    JournalEntry entry{function, object, std::move(arguments), status, ThreadId()};
    Lock lock(mutex_);
    journal_.push_back(std::move(entry));
    if (journal_.size() > kJournalLimit)
        journal_.pop_front();
}

// The common end of nearly every call: journals it and, on failure, runs the session's exception
// handlers before the caller gets its status. The journal entry comes first, so a handler that
// looks there finds the call that failed.
ViStatus Simulator::Finish(const char* function, ViObject object, std::string arguments, ViStatus status)
{
    Record(function, object, std::move(arguments), status);
    // Success and warning codes are zero or positive. The counter stops a failing call inside an
    // exception handler from raising another exception, which could otherwise go on without end.
    if (status >= 0 || t_inExceptionHandler > 0)
        return status;
    Lock lock(mutex_);
    // Exceptions belong to sessions. A failure on a manager, a find list or an unknown handle
    // finds no session here and raises nothing.
    ObjectPtr s = Find(object, kSession);
    if (s && s->IsEnabled(VI_EVENT_EXCEPTION))
        Deliver(s, VI_EVENT_EXCEPTION, 0, status, function, lock);
    // The handlers have no influence on the status: the caller gets the one that was journalled.
    return status;
}

// Runs the session's handlers for one event on the calling thread, with the
// lock released. The session's running list lets a closing thread wait until
// they are done.
void Simulator::Deliver(ObjectPtr s, ViEventType type, int16_t triggerId, int32_t status, const char* operation,
                        Lock& lock)
{
    // Tested again here because a queued event may reach its turn after the session was closed or
    // the event type disabled.
    if (s->closed || !s->IsEnabled(type))
        return;
    auto hs = s->handlers.find(type);
    if (hs == s->handlers.end() || hs->second.empty())
        return;
    // A reversed copy: the handler installed last runs first, and a handler may install or remove
    // handlers without disturbing the loop that calls it.
    std::vector<std::pair<ViHndlr, ViAddr>> handlers(hs->second.rbegin(), hs->second.rend());
    ViObject handle = 0;
    if (NewHandle(handle) != VI_SUCCESS)
        return;
    // The event context is an object in the table like any other, so a handler can pass its handle
    // to viGetAttribute.
    auto event = std::make_shared<Object>();
    event->kind = kEvent;
    event->handle = handle;
    event->eventType = type;
    AttributeValue v;
    v.number = type;
    event->attributes[VI_ATTR_EVENT_TYPE] = v;
    if (type == VI_EVENT_TRIG) {
        v.number = triggerId;
        event->attributes[VI_ATTR_RECV_TRIG_ID] = v;
    }
    if (type == VI_EVENT_EXCEPTION) {
        v.number = status;
        event->attributes[VI_ATTR_STATUS] = v;
        AttributeValue name;
        name.isText = true;
        name.text = operation;
        event->attributes[VI_ATTR_OPER_NAME] = name;
    }
    objects_[handle] = event;
    // Entered before the lock is released, so that a thread closing the session in the meantime
    // sees this call and waits for it.
    s->runningHandlers.push_back(Object::HandlerCall{std::this_thread::get_id(), handle});
    const ViSession session = s->handle;
    // Handlers call back into the simulator, and their calls take mutex_. From here to the lock
    // below, no state guarded by it may be used.
    lock.unlock();
    if (type == VI_EVENT_EXCEPTION)
        ++t_inExceptionHandler;
    for (const auto& h : handlers) {
        // VI_SUCCESS_NCHAIN ends the chain: the handlers installed earlier are not called for this
        // event.
        if (h.first(session, type, handle, h.second) == VI_SUCCESS_NCHAIN)
            break;
    }
    if (type == VI_EVENT_EXCEPTION)
        --t_inExceptionHandler;
    lock.lock();
    auto& running = s->runningHandlers;
    // The search by event handle always finds an entry, since only the call that added it takes it
    // out. The thread would not do as a key: a handler whose own call fails can start a second,
    // nested delivery on it.
    running.erase(std::find_if(running.begin(), running.end(),
                               [handle](const Object::HandlerCall& call) { return call.context == handle; }));
    // The context ends with the last handler; its handle is invalid afterwards.
    objects_.erase(handle);
    changed_.notify_all();
}

void Simulator::WaitHandlersIdle(const ObjectPtr& s, Lock& lock)
{
    // Only the calls running now: the caller has already stopped the new
    // ones it cares about, and a storm of events of a kind still enabled
    // starts one call after another without a gap the wait could see.
    const ViObject startedBefore = nextHandle_;
    // A handler that closes or disables its own session must not wait for itself.
    const auto self = std::this_thread::get_id();
    // If the counter stood at 40 on entry, a call with context 38 on another thread is waited for,
    // and one with context 41 is not. The lock is released while sleeping, so the caller must have
    // finished its changes before.
    changed_.wait(lock, [&] {
        return std::all_of(s->runningHandlers.begin(), s->runningHandlers.end(), [&](const Object::HandlerCall& call) {
            return call.thread == self || call.context > startedBefore;
        });
    });
}

void Simulator::QueueServiceRequests(const Resource& resource)
{
    // Taking the request clears it, so one rise of the summary gives each listening session one
    // event. It is used up even when no session has the event enabled.
    if (!resource.instrument || !resource.instrument->TakeServiceRequest())
        return;
    for (const auto& o : objects_) {
        if (o.second->kind == kSession && o.second->resource.get() == &resource &&
            o.second->IsEnabled(VI_EVENT_SERVICE_REQ))
            QueueEvent(PendingEvent{o.first, VI_EVENT_SERVICE_REQ, 0});
    }
}

void Simulator::QueueEvent(const PendingEvent& event)
{
    // The event names its session by handle instead of holding it, so one whose session is closed
    // before its turn is dropped. Queueing lets callers that hold mutex_ raise events without
    // running handlers themselves.
    pending_.push_back(event);
    dispatch_.notify_one();
}

void Simulator::DispatchLoop()
{
    Lock lock(mutex_);
    for (;;) {
        // Stopping is tested before the queue, so events still pending at the end are not
        // delivered.
        dispatch_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (stopping_)
            return;
        // Copied and taken out before the delivery, which releases the lock: other threads may add
        // events meanwhile, and Reset may empty the queue.
        const PendingEvent e = pending_.front();
        pending_.pop_front();
        ObjectPtr s = Find(e.session, kSession);
        // Events run one after another on this thread, so a handler that takes long holds up the
        // queued events of other sessions too.
        if (s)
            Deliver(s, e.type, e.triggerId, 0, "", lock);
    }
}

void Simulator::CloseObject(const ObjectPtr& obj, Lock& lock)
{
    // Closing twice does nothing. Reset relies on this, as its list still holds the sessions that
    // went with their manager.
    if (obj->closed)
        return;
    obj->closed = true;
    // The object leaves the table before its children are closed. They then find no manager below
    // and do not erase themselves from the list that the loop is walking through.
    objects_.erase(obj->handle);
    if (obj->kind == kManager) {
        for (ViObject child : obj->children) {
            // A child may be gone already: the lock is released while an earlier one waits for its
            // handlers.
            ObjectPtr c = Find(child, kSession | kFindList);
            if (c)
                CloseObject(c, lock);
        }
        obj->children.clear();
    } else if (ObjectPtr m = Find(obj->manager, kManager)) {
        auto& ch = m->children;
        ch.erase(std::remove(ch.begin(), ch.end(), obj->handle), ch.end());
    }
    if (obj->kind == kSession) {
        // Cleared before the wait, so that no new handler call can begin; what is left to wait for
        // are the calls already running.
        obj->enabled.clear();
        obj->handlers.clear();
        changed_.notify_all(); // wakes reads pending on the session
        WaitHandlersIdle(obj, lock);
    }
}

// ---- Resource manager, find, open, close -----------------------------------

ViStatus Simulator::OpenDefaultRM(ViPSession vi)
{
    ViStatus st = VI_SUCCESS;
    ViObject handle = 0;
    // The null check comes before any handle is made, so a call that cannot return its manager
    // leaves none behind.
    if (vi == nullptr) {
        st = VI_ERROR_INV_PARAMETER;
    } else {
        Lock lock(mutex_);
        st = NewHandle(handle);
        if (st == VI_SUCCESS) {
            auto m = std::make_shared<Object>();
            m->kind = kManager;
            m->handle = handle;
            AttributeValue v;
            v.number = kDefaultTimeoutMs;
            m->attributes[VI_ATTR_TMO_VALUE] = v;
            v.number = 0x3FFF;
            m->attributes[VI_ATTR_RSRC_MANF_ID] = v;
            v.number = 0x00100000;
            m->attributes[VI_ATTR_RSRC_IMPL_VERSION] = v;
            v.number = 0x00500800;
            m->attributes[VI_ATTR_RSRC_SPEC_VERSION] = v;
            v.number = VI_NO_LOCK;
            m->attributes[VI_ATTR_RSRC_LOCK_STATE] = v;
            v.number = 50;
            m->attributes[VI_ATTR_MAX_QUEUE_LENGTH] = v;
            AttributeValue t;
            t.isText = true;
            t.text = "Tolvex Simulated VISA";
            m->attributes[VI_ATTR_RSRC_MANF_NAME] = t;
            objects_[handle] = m;
        }
        *vi = handle;
    }
    // Recorded under object 0, as no object existed when the call was made; a failure therefore
    // raises no exception event.
    return Finish("viOpenDefaultRM", 0, "-> " + Hex(handle), st);
}

// Works in steps so that the costly ones hold no lock: parse, check the manager and take the
// bench's descriptors under the lock, match without it, then lock again to create the find list.
// The manager may vanish between the two locked parts and is looked up in both.
ViStatus Simulator::FindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[])
{
    // A null expression is journalled as an empty one but still refused below, whatever the parser
    // makes of the empty text.
    const std::string exprText = expr ? expr : "";
    // Parsing and matching need nothing of the simulator's state: they run
    // without the lock, so that a costly expression holds up no other call.
    const FindExpression e = FindExpression::Parse(exprText);
    std::string result;
    ViStatus st = VI_SUCCESS;
    std::shared_ptr<const std::vector<std::string>> descriptors;
    std::function<void()> hook;
    std::vector<std::string> found;
    {
        Lock lock(mutex_);
        if (vi)
            *vi = VI_NULL;
        if (retCnt)
            *retCnt = 0;
        if (!Find(sesn, kManager)) {
            st = VI_ERROR_INV_OBJECT;
        } else if (expr == nullptr || !e.IsValid()) {
            st = e.IsUnsupported() ? VI_ERROR_NSUP_OPER : VI_ERROR_INV_EXPR;
            result = e.Error();
        } else {
            // An unknown host is no error of its own: descriptors stays null, nothing is found,
            // and the call ends in VI_ERROR_RSRC_NFOUND.
            const auto h = hostIndex_.find(UpperCase(e.Host()));
            if (h != hostIndex_.end())
                descriptors = findOrder_[h->second];
            // Both the hook and the descriptor list are taken along by copy or shared pointer, so
            // a Load or Reset during the matching does not change what this call looks at. The
            // hook runs unlocked and may itself call the simulator.
            hook = findHook_;
        }
    }
    if (st == VI_SUCCESS) {
        if (hook)
            hook();
        if (descriptors) {
            for (const auto& d : *descriptors)
                if (e.Matches(d))
                    found.push_back(e.Prefix() + d);
        }
        if (found.empty())
            st = VI_ERROR_RSRC_NFOUND;
    }
    if (st == VI_SUCCESS) {
        Lock lock(mutex_);
        ObjectPtr m = Find(sesn, kManager); // it may have been closed while matching
        ViObject handle = 0;
        if (!m) {
            // Without a place for the find list none is created, yet the count and the first match
            // are still returned.
            st = VI_ERROR_INV_OBJECT;
        } else if (vi) {
            st = NewHandle(handle);
            if (st == VI_SUCCESS) {
                auto f = std::make_shared<Object>();
                f->kind = kFindList;
                f->handle = handle;
                f->manager = sesn;
                f->found = found;
                // The first match goes out through desc in this same call, so viFindNext continues
                // with the second.
                f->next = 1;
                objects_[handle] = f;
                m->children.push_back(handle);
                *vi = handle;
            }
        }
        if (st == VI_SUCCESS) {
            if (retCnt)
                *retCnt = static_cast<ViUInt32>(found.size());
            if (desc)
                CopyDescriptor(found.front(), desc);
            result = std::to_string(found.size()) + " " + Printable(found.front().data(), found.front().size());
        }
    }
    // Written after the lock is released, so that slow output on stderr holds up no other call.
    if (st == VI_ERROR_NSUP_OPER)
        ReportAttributeExpressionOnce();
    return Finish("viFindRsrc", sesn, Printable(exprText.data(), exprText.size()) + " -> " + result, st);
}

ViStatus Simulator::FindNext(ViFindList vi, ViChar desc[])
{
    ViStatus st = VI_SUCCESS;
    std::string result;
    {
        Lock lock(mutex_);
        ObjectPtr f = Find(vi, kFindList);
        if (!f)
            st = VI_ERROR_INV_OBJECT;
        else if (desc == nullptr)
            st = VI_ERROR_INV_PARAMETER;
        else if (f->next >= f->found.size())
            st = VI_ERROR_RSRC_NFOUND;
        else {
            // With three matches, next goes from 1 to 2 to 3; from then on each call gives
            // VI_ERROR_RSRC_NFOUND, since a failure does not move it.
            result = f->found[f->next++];
            CopyDescriptor(result, desc);
        }
    }
    return Finish("viFindNext", vi, "-> " + Printable(result.data(), result.size()), st);
}

ViStatus Simulator::Open(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    const std::string nameText = name ? name : "";
    const std::string args = Printable(nameText.data(), nameText.size()) + " mode=" + std::to_string(mode) +
                             " timeout=" + std::to_string(timeout);
    Lock lock(mutex_);
    if (vi)
        *vi = VI_NULL;
    ObjectPtr m = Find(sesn, kManager);
    ViStatus st = VI_SUCCESS;
    std::string canonical;
    std::shared_ptr<Resource> r;
    // Looked up first but judged in a fixed order below: a bad session wins over a null result
    // pointer, then a malformed name, then unknown mode bits, and only then a resource that is not
    // there.
    const ViStatus lookup = name == nullptr ? VI_ERROR_INV_RSRC_NAME : Lookup(nameText, r, canonical);
    if (!m)
        st = VI_ERROR_INV_OBJECT;
    else if (vi == nullptr)
        st = VI_ERROR_INV_PARAMETER;
    else if (lookup == VI_ERROR_INV_RSRC_NAME)
        st = lookup;
    else if ((mode & ~(VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG)) != 0)
        st = VI_ERROR_INV_ACC_MODE;
    else
        st = lookup;
    if (st != VI_SUCCESS) {
        // Finish takes the lock itself and may run handlers, so it is released before each return
        // from here on.
        lock.unlock();
        return Finish("viOpen", sesn, args, st);
    }
    // A copy, because the wait below releases the lock and SetOpenBehaviour may change the
    // resource in that time.
    const OpenBehaviour behaviour = r->def.open;
    if (behaviour.delayMs > 0) {
        // A slow resource: the open takes its time, at most the open time-out.
        const bool tooSlow = behaviour.delayMs > timeout;
        // The limits are compared unscaled and the shorter one is waited for: a delay of 5000 ms
        // under a time-out of 2000 ms waits 2000 ms and then gives VI_ERROR_TMO. The time scale
        // shortens the wait, not the outcome.
        const auto until = SimClock::now() + Scaled(tooSlow ? timeout : behaviour.delayMs);
        // Sleeping on changed_ lets the closing of the manager end the wait early. The predicate
        // sends the thread back to sleep on all other changes.
        changed_.wait_until(lock, until, [&] { return m->closed || SimClock::now() >= until; });
        if (m->closed) {
            lock.unlock();
            return Finish("viOpen", sesn, args, VI_ERROR_INV_OBJECT);
        }
        if (tooSlow) {
            lock.unlock();
            return Finish("viOpen", sesn, args, VI_ERROR_TMO);
        }
    }
    // Only a negative scripted status prevents the session. Zero or a warning opens it and is
    // returned further down.
    if (behaviour.status < 0) {
        lock.unlock();
        return Finish("viOpen", sesn, args, behaviour.status);
    }
    ViObject handle = 0;
    st = NewHandle(handle);
    if (st == VI_SUCCESS) {
        auto s = std::make_shared<Object>();
        s->kind = kSession;
        s->handle = handle;
        s->manager = sesn;
        s->resource = r;
        InitAttributes(*s, *r);
        AttributeValue n;
        n.isText = true;
        n.text = canonical;
        // Set after InitAttributes, so the name the session was opened by replaces any that the
        // bench lists as an attribute.
        s->attributes[VI_ATTR_RSRC_NAME] = n;
        objects_[handle] = s;
        // Listed with the manager, so that closing the manager closes this session too.
        m->children.push_back(handle);
        *vi = handle;
        st = behaviour.status;
    }
    lock.unlock();
    return Finish("viOpen", sesn, args + " -> " + Hex(handle), st);
}

ViStatus Simulator::Close(ViObject vi)
{
    ViStatus st = VI_SUCCESS;
    if (vi == VI_NULL) {
        // Closing VI_NULL is a warning, not an error, and touches nothing.
        st = VI_WARN_NULL_OBJECT;
    } else {
        Lock lock(mutex_);
        // Any kind may be closed here, event contexts included; a manager takes its sessions and
        // find lists with it.
        ObjectPtr o = Find(vi, kAny);
        if (!o)
            st = VI_ERROR_INV_OBJECT;
        else
            CloseObject(o, lock);
    }
    // Closed objects raise no exception events, so record only.
    Record("viClose", vi, "", st);
    return st;
}

// ---- Attributes ------------------------------------------------------------

ViStatus Simulator::SetAttribute(ViObject vi, ViAttr attr, ViAttrState value)
{
    ViStatus st = VI_SUCCESS;
    {
        Lock lock(mutex_);
        ObjectPtr o = Find(vi, kAny);
        // The table knows the attribute's type and range, the object whether it has the attribute
        // at all; both must agree before the value is looked at.
        const AttributeSpec* spec = FindAttribute(attr);
        if (!o)
            st = VI_ERROR_INV_OBJECT;
        else if (spec == nullptr || o->attributes.count(attr) == 0)
            st = VI_ERROR_NSUP_ATTR;
        else if (!spec->writable || o->kind == kEvent)
            st = VI_ERROR_ATTR_READONLY;
        else if (!IsValidAttributeValue(*spec, value))
            st = VI_ERROR_NSUP_ATTR_STATE;
        else {
            int64_t v = static_cast<int64_t>(value);
            // Kept with its sign: 65535 is stored as -1, so a later read of the 16-bit attribute
            // gives a negative number.
            if (spec->type == AttributeType::I16)
                v = static_cast<int16_t>(value & 0xFFFF);
            o->attributes[attr].number = v;
        }
    }
    return Finish("viSetAttribute", vi, Hex(attr) + " " + std::to_string(value), st);
}

ViStatus Simulator::GetAttribute(ViObject vi, ViAttr attr, void* value)
{
    ViStatus st = VI_SUCCESS;
    std::string shown;
    {
        Lock lock(mutex_);
        ObjectPtr o = Find(vi, kAny);
        const AttributeSpec* spec = FindAttribute(attr);
        if (!o) {
            st = VI_ERROR_INV_OBJECT;
        } else if (spec == nullptr || o->attributes.count(attr) == 0) {
            st = VI_ERROR_NSUP_ATTR;
        } else if (value == nullptr) {
            st = VI_ERROR_INV_PARAMETER;
        } else {
            // A copy, so the byte count worked out below is returned without being stored.
            AttributeValue a = o->attributes[attr];
            // Counted at the moment of asking, from messages already due: with 4 of 10 bytes read
            // in one message and another 6 bytes due later, the answer is 6. Without a listener it
            // is 0.
            if (attr == VI_ATTR_ASRL_AVAIL_NUM) {
                a.number = 0;
                if (auto inst = o->Listener()) {
                    const auto now = SimClock::now();
                    for (const auto& m : inst->Output())
                        if (m.readyAt <= now)
                            a.number += static_cast<int64_t>(m.available - m.readPos);
                }
            }
            if (spec->type == AttributeType::Text) {
                // The interface passes no buffer size, so the caller must provide VI_FIND_BUFLEN
                // characters; longer texts are cut to fit.
                const size_t n = std::min<size_t>(a.text.size(), VI_FIND_BUFLEN - 1);
                std::memcpy(value, a.text.data(), n);
                static_cast<char*>(value)[n] = '\0';
                shown = Printable(a.text.data(), n);
            } else {
                StoreAttribute(*spec, a.number, value);
                shown = std::to_string(a.number);
            }
        }
    }
    return Finish("viGetAttribute", vi, Hex(attr) + " -> " + shown, st);
}

// ---- I/O -------------------------------------------------------------------

ViStatus Simulator::DoRead(const ObjectPtr& s, ViPBuf buf, ViUInt32 cnt, ViUInt32& count, Lock& lock)
{
    // Fixed once at the start, so bytes that trickle in do not extend the time-out.
    const auto deadline = Deadline(static_cast<uint32_t>(s->Number(VI_ATTR_TMO_VALUE)));
    const bool serial = s->IsSerial();
    // Each pass starts from nothing but count: the wait at the end releases the lock, and
    // meanwhile the session may have been closed, the instrument silenced or the queue emptied.
    for (;;) {
        if (s->closed)
            return VI_ERROR_INV_OBJECT;
        const auto now = SimClock::now();
        auto wake = deadline;
        auto inst = s->Listener();
        // Attributes are read afresh: another thread may change them during a read.
        const bool suppressEnd = s->Number(VI_ATTR_SUPPRESS_END_EN) != 0;
        const unsigned char term = static_cast<unsigned char>(s->Number(VI_ATTR_TERMCHAR));
        // On a serial line the END_IN setting alone is enough to end a read at the termination
        // character.
        const bool termEnabled = s->Number(VI_ATTR_TERMCHAR_EN) != 0 ||
                                 (serial && s->Number(VI_ATTR_ASRL_END_IN) == VI_ASRL_END_TERMCHAR);
        while (inst && !inst->Output().empty()) {
            auto& out = inst->Output();
            auto& m = out.front();
            // Messages leave strictly in order. One that is due early still waits behind a slower
            // one at the front, whose time becomes the next moment to wake.
            if (m.readyAt > now) {
                wake = std::min(wake, m.readyAt);
                break;
            }
            if (m.ioError) {
                // Taken out of the queue, so the error is reported once and the next read goes on
                // with the following message. Bytes already copied stay in count.
                out.pop_front();
                inst->Update();
                return VI_ERROR_IO;
            }
            bool popped = false;
            // What has arrived and fits, up to the first termination character.
            size_t n = std::min<size_t>(m.available - m.readPos, cnt - count);
            if (n > 0) {
                const char* from = m.Bytes().data() + m.readPos;
                bool termEnds = false;
                if (termEnabled) {
                    // The termination character itself is delivered: in "1.5\n2" it stands at
                    // index 3, so n becomes 4 and the 2 is left for the next read.
                    if (const void* at = std::memchr(from, term, n)) {
                        n = static_cast<size_t>(static_cast<const char*>(at) - from) + 1;
                        termEnds = true;
                    }
                }
                std::memcpy(buf + count, from, n);
                count += static_cast<ViUInt32>(n);
                m.readPos += n;
                // Compared with the whole answer, not with what arrives: a message cut short never
                // counts as finished, stays at the front, and lets reads time out once its bytes
                // are used up.
                const bool last = m.end && m.readPos == m.Bytes().size();
                if (last) {
                    out.pop_front(); // m is gone from here on
                    popped = true;
                }
                // Serial lines carry no END; the message just continues the byte stream.
                if (last && !serial && !suppressEnd) {
                    inst->Update();
                    return VI_SUCCESS;
                }
                // END was tested first and the full buffer comes last. A four-byte message ending
                // in the termination character, read with room for 4, thus gives VI_SUCCESS where
                // END counts and VI_SUCCESS_TERM_CHAR on a serial line.
                if (termEnds) {
                    inst->Update();
                    return VI_SUCCESS_TERM_CHAR;
                }
                if (count == cnt) {
                    inst->Update();
                    return VI_SUCCESS_MAX_CNT;
                }
            }
            if (popped)
                continue; // message done, go on with the next one
            if (m.end && m.readPos == m.Bytes().size()) {
                // An empty message: END alone.
                out.pop_front();
                inst->Update();
                if (!serial && !suppressEnd)
                    return VI_SUCCESS;
                continue;
            }
            // Reached with count equal to cnt only when cnt is 0, as a filled buffer has returned
            // above: asking for nothing succeeds at once while a message waits.
            if (count == cnt)
                return VI_SUCCESS_MAX_CNT;
            break; // the rest of this message has not arrived (or never will)
        }
        // The same for a request of 0 bytes when the queue has nothing to give.
        if (count == cnt && cnt == 0)
            return VI_SUCCESS_MAX_CNT;
        // Tested after the queue has been looked at, so a time-out of 0 still returns a message
        // that is already due.
        if (now >= deadline)
            return VI_ERROR_TMO;
        // Needs no predicate: a wake without cause just makes one more pass. It ends at the
        // deadline or when the front message is due, whichever is first.
        changed_.wait_until(lock, wake);
    }
}

ViStatus Simulator::Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    ViStatus st = VI_SUCCESS;
    ViUInt32 count = 0;
    if (retCnt)
        *retCnt = 0;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s)
            st = VI_ERROR_INV_OBJECT;
        else if (buf == nullptr && cnt > 0)
            st = VI_ERROR_USER_BUF;
        else {
            // Counted under the lock for as long as the read lasts; Write looks at it to decide
            // whether anyone needs waking.
            ++pendingReads_;
            st = DoRead(s, buf, cnt, count, lock);
            --pendingReads_;
        }
    }
    // Set on failure too: a read that times out after part of a message reports the bytes it has
    // delivered.
    if (retCnt)
        *retCnt = count;
    return Finish("viRead", vi,
                  "cnt=" + std::to_string(cnt) + " -> " + std::to_string(count) + " " +
                      Printable(reinterpret_cast<const char*>(buf), buf ? count : 0),
                  st);
}

ViStatus Simulator::Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    ViStatus st = VI_SUCCESS;
    ViUInt32 count = 0;
    const std::string bytes = buf ? std::string(reinterpret_cast<const char*>(buf), cnt) : std::string();
    bool wakeReads = false;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s) {
            st = VI_ERROR_INV_OBJECT;
        } else if (buf == nullptr && cnt > 0) {
            st = VI_ERROR_USER_BUF;
        } else {
            // What goes down the line may be one character longer than what the caller passed. The
            // count returned leaves the added character out: 5 bytes written may arrive as 6 and
            // are reported as 5.
            std::string sent = bytes;
            const bool sendEnd = s->Number(VI_ATTR_SEND_END_EN) != 0;
            if (s->IsSerial() && sendEnd && s->Number(VI_ATTR_ASRL_END_OUT) == VI_ASRL_END_TERMCHAR)
                sent += static_cast<char>(s->Number(VI_ATTR_TERMCHAR));
            const uint16_t intf = s->resource->intf;
            auto inst = s->Listener();
            // The GPIB kinds notice that no device takes the bytes. Elsewhere, or when an
            // instrument is there but silent, the write succeeds and goes unheard.
            if (!s->resource->instrument && (intf == VI_INTF_GPIB || intf == VI_INTF_GPIB_VXI)) {
                st = VI_ERROR_NLISTENERS;
            } else {
                count = cnt;
                if (inst) {
                    // A serial line has no END to carry, so there a program message has to end
                    // with its line feed.
                    auto replies = inst->Receive(sent, sendEnd && !s->IsSerial());
                    for (auto& reply : replies) {
                        SharedAnswer a = std::move(reply.answer);
                        if (reply.callback) {
                            // A callback may block for long, as that of HeldLine does, or call the
                            // simulator. The replies are local and inst is shared, so both outlast
                            // whatever happens to the bench in the meantime.
                            lock.unlock();
                            a = std::make_shared<const Answer>(reply.callback(reply.line));
                            lock.lock();
                        }
                        const uint32_t delayMs = a ? a->delayMs : 0;
                        // The time is taken anew for each reply, so a delay counts from when a
                        // callback has returned, not from the start of the write.
                        inst->Queue(std::move(a), SimClock::now(), Scaled(delayMs));
                    }
                    // Asked once after all replies are queued, since waiting output can itself be
                    // a reason to request service.
                    QueueServiceRequests(*s->resource);
                    // Only a read in progress waits for what a write brings.
                    wakeReads = pendingReads_ != 0;
                }
            }
        }
    }
    // Notified after the lock is released, so that a woken read does not run straight into it.
    if (wakeReads)
        changed_.notify_all();
    if (retCnt)
        *retCnt = count;
    return Finish("viWrite", vi, Printable(bytes.data(), bytes.size()) + " -> " + std::to_string(count), st);
}

ViStatus Simulator::Flush(ViSession vi, ViUInt16 mask)
{
    ViStatus st = VI_SUCCESS;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        // Tells a mask that asks to flush and to discard the same buffer at once, which is refused
        // like bits above 0xFF.
        auto both = [&](int a, int b) { return (mask & a) != 0 && (mask & b) != 0; };
        if (!s)
            st = VI_ERROR_INV_OBJECT;
        else if ((mask & ~0xFF) != 0 || both(VI_READ_BUF, VI_READ_BUF_DISCARD) ||
                 both(VI_WRITE_BUF, VI_WRITE_BUF_DISCARD) || both(VI_IO_IN_BUF, VI_IO_IN_BUF_DISCARD) ||
                 both(VI_IO_OUT_BUF, VI_IO_OUT_BUF_DISCARD))
            st = VI_ERROR_INV_MASK;
        else if ((mask & VI_IO_IN_BUF_DISCARD) != 0 && s->IsSerial()) {
            // The port's receive buffer is all a serial instrument has sent.
            if (auto inst = s->Listener()) {
                // The one case with an effect. Other valid masks succeed and do nothing, as Write
                // hands its bytes over directly and keeps no buffer.
                inst->DropOutput();
                inst->Update();
            }
        }
    }
    return Finish("viFlush", vi, Hex(mask), st);
}

ViStatus Simulator::ReadSTB(ViSession vi, ViPUInt16 status)
{
    ViStatus st = VI_SUCCESS;
    // Stays -1 when no status byte was obtained, which tells a failed poll from a byte of 0 in the
    // journal.
    int stb = -1;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s) {
            st = VI_ERROR_INV_OBJECT;
        } else if (status == nullptr) {
            st = VI_ERROR_INV_PARAMETER;
        } else if (auto inst = s->Listener()) {
            // The poll clears the request latch, so of two polls in a row only the first shows a
            // request made once, unless scripted bytes answer instead.
            stb = inst->SerialPoll();
            inst->Update();
            *status = static_cast<ViUInt16>(stb);
        } else {
            // Nobody answers the poll: it times out like a read.
            const auto until = Deadline(static_cast<uint32_t>(s->Number(VI_ATTR_TMO_VALUE)));
            // Only the end of the time-out or the closing of the session ends this wait; an
            // instrument that begins to listen meanwhile is not asked.
            changed_.wait_until(lock, until, [&] { return s->closed || SimClock::now() >= until; });
            st = s->closed ? VI_ERROR_INV_OBJECT : VI_ERROR_TMO;
        }
    }
    return Finish("viReadSTB", vi, "-> " + std::to_string(stb), st);
}

ViStatus Simulator::Clear(ViSession vi)
{
    ViStatus st = VI_SUCCESS;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s) {
            st = VI_ERROR_INV_OBJECT;
        } else if (!s->resource->instrument &&
                   (s->resource->intf == VI_INTF_GPIB || s->resource->intf == VI_INTF_GPIB_VXI)) {
            st = VI_ERROR_NLISTENERS;
        } else if (auto inst = s->Listener()) {
            inst->DeviceClear();
            // The output queue has changed under reads that may be waiting for a message in it, so
            // they look again and work out a new time to wake.
            changed_.notify_all();
        }
    }
    return Finish("viClear", vi, "", st);
}

// Checks session, protocol and listener in that order, then has the instrument count the trigger.
// Off the GPIB kinds a missing instrument is no error.
ViStatus Simulator::AssertTrigger(ViSession vi, ViUInt16 protocol)
{
    ViStatus st = VI_SUCCESS;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s)
            st = VI_ERROR_INV_OBJECT;
        else if (!TriggerProtocolSupported(protocol, s->resource->intf))
            st = VI_ERROR_INV_PROT;
        else if (!s->resource->instrument &&
                 (s->resource->intf == VI_INTF_GPIB || s->resource->intf == VI_INTF_GPIB_VXI))
            st = VI_ERROR_NLISTENERS;
        else if (auto inst = s->Listener())
            inst->Trigger();
    }
    return Finish("viAssertTrigger", vi, std::to_string(protocol), st);
}

ViStatus Simulator::GpibControlREN(ViSession vi, ViUInt16 mode)
{
    ViStatus st = VI_SUCCESS;
    {
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s) {
            st = VI_ERROR_INV_OBJECT;
        } else {
            const uint16_t intf = s->resource->intf;
            if (intf != VI_INTF_GPIB && intf != VI_INTF_GPIB_VXI && intf != VI_INTF_USB)
                st = VI_ERROR_NSUP_OPER;
            else if (mode > VI_GPIB_REN_ADDRESS_GTL)
                st = VI_ERROR_INV_MODE;
            else if (s->attributes.count(VI_ATTR_GPIB_REN_STATE)) {
                // Both deassert modes store the unasserted state and the others accepted here the
                // asserted one. A session without the attribute, such as USB unless the bench
                // gives it one, accepts the mode and stores nothing.
                const bool deassert = mode == VI_GPIB_REN_DEASSERT || mode == VI_GPIB_REN_DEASSERT_GTL;
                s->attributes[VI_ATTR_GPIB_REN_STATE].number = deassert ? VI_STATE_UNASSERTED : VI_STATE_ASSERTED;
            }
        }
    }
    return Finish("viGpibControlREN", vi, std::to_string(mode), st);
}

// ---- Events ----------------------------------------------------------------

ViStatus Simulator::EventCall(const char* function, ViSession vi, ViEventType type, const std::string& arguments,
                              bool allowAllEnabled, const std::function<ViStatus(const ObjectPtr&, Lock&)>& body)
{
    ViStatus st = VI_SUCCESS;
    {
        // The frame of the four event calls: find the session, check the type, then run the body
        // under this lock. The body is handed the lock so that it can wait for running handlers.
        // VI_ALL_ENABLED_EVENTS passes only where the caller allows it.
        Lock lock(mutex_);
        ObjectPtr s = Find(vi, kSession);
        if (!s)
            st = VI_ERROR_INV_OBJECT;
        else if (!(allowAllEnabled && type == VI_ALL_ENABLED_EVENTS) && !EventSupported(type, s->resource->intf))
            st = VI_ERROR_INV_EVENT;
        else
            st = body(s, lock);
    }
    return Finish(function, vi, arguments, st);
}

ViStatus Simulator::InstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user)
{
    const auto install = [&](const ObjectPtr& s, Lock&) -> ViStatus {
        if (handler == nullptr)
            return VI_ERROR_INV_HNDLR_REF;
        // Duplicates are kept: a pair installed twice runs twice for each event and must be
        // removed twice.
        s->handlers[type].emplace_back(handler, user);
        return VI_SUCCESS;
    };
    return EventCall("viInstallHandler", vi, type, EventTypeName(type), false, install);
}

ViStatus Simulator::UninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user)
{
    const auto uninstall = [&](const ObjectPtr& s, Lock& lock) -> ViStatus {
        auto& list = s->handlers[type];
        if (handler == nullptr) { // VI_ANY_HNDLR: every handler of the type
            list.clear();
        } else {
            // Handler and user value must both match, and one entry goes at a time.
            auto it = std::find(list.begin(), list.end(), std::make_pair(handler, user));
            if (it == list.end())
                return VI_ERROR_INV_HNDLR_REF;
            list.erase(it);
        }
        // After this the caller may free what the user value points to, since no earlier handler
        // call still runs on another thread. Calls for other event types on the session are waited
        // for as well.
        WaitHandlersIdle(s, lock);
        return VI_SUCCESS;
    };
    return EventCall("viUninstallHandler", vi, type, EventTypeName(type), false, uninstall);
}

ViStatus Simulator::EnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context)
{
    const std::string arguments = EventTypeName(type) + " mech=" + std::to_string(mechanism);
    return EventCall("viEnableEvent", vi, type, arguments, false, [&](const ObjectPtr& s, Lock&) -> ViStatus {
        if (mechanism == VI_QUEUE || mechanism == VI_SUSPEND_HNDLR)
            return VI_ERROR_NSUP_MECH; // no viWaitOnEvent here: only handlers can take events
        if (mechanism != VI_HNDLR)
            return VI_ERROR_INV_MECH;
        if (context != VI_NULL)
            return VI_ERROR_INV_CONTEXT;
        // A handler must be in place before its event can be enabled.
        if (s->handlers[type].empty())
            return VI_ERROR_HNDLR_NINSTALLED;
        // Keeps a type in the list once, so that a single viDisableEvent turns it off.
        if (s->IsEnabled(type))
            return VI_SUCCESS_EVENT_EN;
        s->enabled.push_back(type);
        return VI_SUCCESS;
    });
}

ViStatus Simulator::DisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism)
{
    const std::string arguments = EventTypeName(type) + " mech=" + std::to_string(mechanism);
    return EventCall("viDisableEvent", vi, type, arguments, true, [&](const ObjectPtr& s, Lock& lock) -> ViStatus {
        const ViUInt16 anyMech = VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR;
        if (mechanism != VI_ALL_MECH && (mechanism == 0 || (mechanism & ~anyMech) != 0))
            return VI_ERROR_INV_MECH;
        ViStatus st = VI_SUCCESS;
        auto& en = s->enabled;
        // The size before and after tells whether anything was disabled. A mechanism of VI_QUEUE
        // alone removes nothing and so reports the event as already disabled.
        const size_t before = en.size();
        if ((mechanism & (VI_HNDLR | VI_SUSPEND_HNDLR)) != 0)
            en.erase(std::remove_if(en.begin(), en.end(),
                                    [&](ViEventType t) { return type == VI_ALL_ENABLED_EVENTS || t == type; }),
                     en.end());
        if (en.size() == before)
            st = VI_SUCCESS_EVENT_DIS;
        // Waited for even when nothing was enabled: a call may still be running from before an
        // earlier disable.
        WaitHandlersIdle(s, lock);
        return st;
    });
}

// ---- Control ---------------------------------------------------------------

void Simulator::Reset()
{
    Lock lock(mutex_);
    // Closing erases from objects_ and may release the lock while handlers finish, so the loops
    // run over a copy that also keeps the objects alive.
    std::vector<ObjectPtr> all;
    for (const auto& o : objects_)
        all.push_back(o.second);
    for (const auto& o : all)
        if (o->kind == kManager)
            CloseObject(o, lock);
    // Takes what the managers did not bring down. Event contexts are left to the delivery that
    // made them, which removes them when its handlers return.
    for (const auto& o : all)
        if (o->kind != kEvent)
            CloseObject(o, lock);
    pending_.clear();
    findOrder_.clear();
    hostIndex_.clear();
    byName_.clear();
    findHook_ = nullptr;
    journal_.clear();
    timeScale_ = 1.0;
    changed_.notify_all();
}

// Builds the new tables without the lock and swaps them in at the end, so other calls see either
// the old bench or the new one whole. Sessions already open stay on their old resources.
void Simulator::Load(const BenchDefinition& bench)
{
    std::vector<std::shared_ptr<const std::vector<std::string>>> findOrder;
    std::unordered_map<std::string, size_t> hostIndex;
    std::unordered_map<std::string, std::shared_ptr<Resource>> byName;
    auto add = [&](const std::string& hostName, const std::vector<ResourceDefinition>& defs) {
        const size_t index = findOrder.size();
        hostIndex.emplace(UpperCase(hostName), index); // a host listed twice: the first wins
        const std::string bench = std::to_string(index) + "/";
        auto descriptors = std::make_shared<std::vector<std::string>>();
        for (const auto& d : defs) {
            auto r = std::make_shared<Resource>();
            r->host = hostName;
            r->def = d;
            std::string error;
            r->named = ParseListedName(d, r->name, error);
            r->intf = r->named ? r->name.interfaceType : InterfaceTypeOf(d.descriptor);
            // The bench may state another interface type than the name suggests; it then decides
            // the attributes, triggers and bus errors of the resource.
            auto t = d.attributes.find(VI_ATTR_INTF_TYPE);
            if (t != d.attributes.end())
                r->intf = static_cast<uint16_t>(t->second.number);
            if (d.instrument)
                r->instrument = std::make_shared<SimInstrument>(*d.instrument);
            // A descriptor listed twice: the first keeps the name.
            byName.emplace(bench + (r->named ? r->name.Key() : "?" + UpperCase(d.descriptor)), r);
            if (r->named && r->name.interfaceType == VI_INTF_USB) {
                // A USB name without an interface number means the device's
                // lowest-numbered interface.
                ResourceName any = r->name;
                any.usbInterface = -1;
                // Filed a second time under the name without an interface. If interfaces 2, 0 and
                // 1 are listed in that order, 2 is entered first, 0 replaces it, and 1 changes
                // nothing.
                auto& lowest = byName[bench + any.Key()];
                if (!lowest || lowest->name.usbInterface > r->name.usbInterface)
                    lowest = r;
            }
            // Descriptors are kept in the order listed, repeated ones too; this is the order in
            // which viFindRsrc reports them.
            descriptors->push_back(d.descriptor);
        }
        findOrder.push_back(descriptors);
    };
    // Added first so that the local bench has index 0.
    add(std::string(), bench.local);
    for (const auto& h : bench.remote)
        add(h.first, h.second);
    // Declared after the tables, so it is released before the old ones, which the swaps move into
    // the locals, are destroyed.
    Lock lock(mutex_);
    findOrder_.swap(findOrder);
    hostIndex_.swap(hostIndex);
    byName_.swap(byName);
}

bool Simulator::LoadText(const std::string& json, const std::string& baseDirectory, std::string& error)
{
    BenchDefinition bench;
    // A text that does not parse leaves the present bench in place; LoadFile behaves the same way.
    if (!BenchParser::Parse(json, "bench text", baseDirectory, bench, error))
        return false;
    Load(bench);
    return true;
}

bool Simulator::LoadFile(const std::string& path, std::string& error)
{
    BenchDefinition bench;
    if (!BenchParser::ParseFile(path, bench, error))
        return false;
    Load(bench);
    return true;
}

void Simulator::SetTimeScale(double scale)
{
    Lock lock(mutex_);
    // Zero, negative and not-a-number scales all fail the comparison and give 1.0. Deadlines
    // already worked out keep the old scale.
    timeScale_ = scale > 0 ? scale : 1.0;
}

double Simulator::TimeScale() const
{
    Lock lock(mutex_);
    return timeScale_;
}

bool Simulator::SetAnswer(const std::string& descriptor, const std::string& line, const std::optional<Answer>& answer)
{
    // The answer is copied before the lock is taken, as it may be large. No answer gives a null
    // pointer, which marks the line as a command accepted silently.
    SharedAnswer shared = answer ? std::make_shared<const Answer>(*answer) : nullptr;
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r || !r->instrument)
        return false;
    r->instrument->SetAnswer(line, std::move(shared));
    return true;
}

bool Simulator::QueueAnswer(const std::string& descriptor, const std::string& line, const Answer& answer)
{
    auto shared = std::make_shared<const Answer>(answer);
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r || !r->instrument)
        return false;
    r->instrument->QueueAnswer(line, std::move(shared));
    return true;
}

bool Simulator::SetAnswerCallback(const std::string& descriptor, const std::string& line, AnswerCallback callback)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    // An empty callback is refused as well, since Write could not tell it from a reply that has
    // none.
    if (!r || !r->instrument || !callback)
        return false;
    r->instrument->SetCallback(line, std::move(callback));
    return true;
}

bool Simulator::SetSilent(const std::string& descriptor, bool silent)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r || !r->instrument)
        return false;
    // Makes Listener return null for the sessions on this resource. A read already waiting notices
    // when it next wakes.
    r->instrument->SetSilent(silent);
    return true;
}

bool Simulator::SetOpenBehaviour(const std::string& descriptor, int32_t status, uint32_t delayMs)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r)
        return false;
    // Needs no instrument and applies to opens that begin from now on; one already waiting goes by
    // its own copy.
    r->def.open.status = status;
    r->def.open.delayMs = delayMs;
    return true;
}

bool Simulator::RaiseServiceRequest(const std::string& descriptor)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r || !r->instrument)
        return false;
    // Sets the request directly, whatever the status registers say. The handlers run later on the
    // dispatcher thread, so they may not have been called when this returns.
    r->instrument->RequestService();
    QueueServiceRequests(*r);
    return true;
}

bool Simulator::RaiseTrigger(const std::string& descriptor, int16_t triggerId)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r)
        return false;
    // True means that the resource exists, not that anyone listened: with no session that has
    // triggers enabled, nothing is queued.
    for (const auto& o : objects_) {
        if (o.second->kind == kSession && o.second->resource == r && o.second->IsEnabled(VI_EVENT_TRIG))
            QueueEvent(PendingEvent{o.first, VI_EVENT_TRIG, triggerId});
    }
    return true;
}

bool Simulator::ScriptStatusBytes(const std::string& descriptor, const std::vector<uint8_t>& bytes, bool repeatLast)
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    if (!r || !r->instrument)
        return false;
    r->instrument->PollScript().Set(bytes, repeatLast);
    return true;
}

size_t Simulator::ScriptedStatusBytesLeft(const std::string& descriptor) const
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    // An unknown descriptor gives 0, just like a script that has run out.
    return r && r->instrument ? r->instrument->PollScript().Left() : 0;
}

std::vector<JournalEntry> Simulator::Journal() const
{
    Lock lock(mutex_);
    return std::vector<JournalEntry>(journal_.begin(), journal_.end());
}

void Simulator::ClearJournal()
{
    Lock lock(mutex_);
    journal_.clear();
}

std::string Simulator::Received(const std::string& descriptor) const
{
    Lock lock(mutex_);
    auto r = Lookup(descriptor);
    // Empty both for an unknown descriptor and for an instrument that has heard nothing, so a
    // misspelt name looks like silence.
    return r && r->instrument ? r->instrument->Received() : std::string();
}

size_t Simulator::PendingReadCount() const
{
    Lock lock(mutex_);
    return pendingReads_;
}

size_t Simulator::OpenObjectCount() const
{
    Lock lock(mutex_);
    // Counts managers, sessions, find lists and the contexts of events being handled, so a handler
    // still running shows up here too.
    return objects_.size();
}

void Simulator::SetFindHook(std::function<void()> hook)
{
    Lock lock(mutex_);
    // Replaces the earlier hook; a find that has already copied that one still runs it.
    findHook_ = std::move(hook);
}

} // namespace Visa
