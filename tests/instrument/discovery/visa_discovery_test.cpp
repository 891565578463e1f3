// Discovery passes of a VisaScpi session against simulated benches: what is
// read for which interface type, which resources are listed, the order of
// the events, the process-wide cache, the resource-list filters and the end
// of a session while its pass runs.
#include "tests/instrument/discovery/DiscoveryTestSupport.h"

#include "foundation/events/BasicEventSynchronizer.h"
#include "foundation/text/StringList.h"
#include "instrument/discovery/ResourceCache.h"
#include "instrument/session/SerialPortSettings.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

using DiscoveryTest::DisplayTexts;
using DiscoveryTest::Listener;
using TestSupport::PumpUntil;
using Tolvex::StringList;
using Tolvex::VisaScpi;
using Visa::SimBench;

namespace {

// The alternatives are prefixes and "?*" matches whatever follows, so the GPIB alternative also
// finds "GPIB-VXI0::9::INSTR".
const char* const kAllInterfaces = "(USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR";

// Exposes the instrument handle, which a pass borrows for its probes.
class ProbedSession : public VisaScpi {
public:
    using VisaScpi::InstrumentSession;
};

class Discovery : public DiscoveryTest::DiscoveryFixture {};

// Collects which of the listed attributes were read through one session handle. Attributes outside
// the list are dropped, so other reads on the handle do not disturb the comparison, and repeated
// reads collapse into one entry.
std::set<ViAttr> AttributesRead(const std::vector<Visa::JournalEntry>& journal, std::uint32_t session)
{
    static const std::set<ViAttr> matrix = {
        VI_ATTR_INTF_TYPE, VI_ATTR_GPIB_PRIMARY_ADDR, VI_ATTR_INTF_NUM,   VI_ATTR_SLOT,
        VI_ATTR_MANF_ID,   VI_ATTR_MODEL_CODE,        VI_ATTR_MANF_NAME,  VI_ATTR_MODEL_NAME,
        VI_ATTR_USB_SERIAL_NUM, VI_ATTR_INTF_INST_NAME};
    std::set<ViAttr> read;
    for (const Visa::JournalEntry& e : journal) {
        // The journal mixes the calls of the whole bench, so entries are picked by function and by
        // handle.
        if (e.function != "viGetAttribute" || e.object != session)
            continue;
        // The arguments start with the attribute id in hexadecimal, ended by a blank. Without a
        // blank the whole text is parsed, because substr accepts npos as a length. Text that is
        // not a number makes stoul throw, which fails the test.
        const ViAttr id = static_cast<ViAttr>(std::stoul(e.arguments.substr(0, e.arguments.find(' ')), nullptr, 16));
        if (matrix.count(id) != 0)
            read.insert(id);
    }
    return read;
}

// Compares the journal's argument text exactly: for "1000" it must read "0x3FFF001A 1000", with
// the same hexadecimal spelling and a single blank.
bool SetsTimeout(const std::vector<Visa::JournalEntry>& journal, std::uint32_t session, const std::string& value)
{
    return std::any_of(journal.begin(), journal.end(), [&](const Visa::JournalEntry& e) {
        return e.function == "viSetAttribute" && e.object == session && e.arguments == "0x3FFF001A " + value;
    });
}

} // namespace

TEST_F(Discovery, EachInterfaceTypeIsDescribedByItsOwnAttributesAndAskedAsItsTypeAllows)
{
    // Where an instrument has an identity, it differs from the VISA attributes, so the listed text
    // tells which source was used. The TCPIP resource has the attribute model "AttrModel" but must
    // be listed as "T1", while the serial and PXI instruments would answer "Ident" if they were
    // asked and must not show it.
    Bench(R"({"resources": [
      {"descriptor": "USB0::0x1AB1::0x0588::DS1ZA1::INSTR",
       "attributes": {"VI_ATTR_MANF_NAME": "Acme", "VI_ATTR_MODEL_NAME": " DS1000Z "},
       "instrument": {}},
      {"descriptor": "TCPIP0::10.0.0.5::inst0::INSTR",
       "attributes": {"VI_ATTR_MANF_NAME": "AttrCo", "VI_ATTR_MODEL_NAME": "AttrModel", "VI_ATTR_MANF_ID": 4369},
       "instrument": {"identity": "IdnCo,T1,TS1,2.0"}},
      {"descriptor": "GPIB0::7::INSTR",
       "instrument": {"identity": "GCo,G7,GS7,3.0"}},
      {"descriptor": "ASRL3::INSTR",
       "attributes": {"VI_ATTR_MANF_NAME": "SerCo", "VI_ATTR_MODEL_NAME": "SerialBox"},
       "instrument": {"identity": "SerCo,Ident,1,1"}},
      {"descriptor": "PXI0::4::INSTR",
       "attributes": {"VI_ATTR_MANF_NAME": "PxiCo", "VI_ATTR_MODEL_NAME": "PXI-4110", "VI_ATTR_SLOT": 4,
                      "VI_ATTR_MANF_ID": "0x1234", "VI_ATTR_MODEL_CODE": "0x4110"},
       "instrument": {"identity": "PxiCo,Ident,1,1"}},
      {"descriptor": "VXI0::24::INSTR",
       "attributes": {"VI_ATTR_MODEL_NAME": "VxiAttr"},
       "instrument": {"identity": "VCo,V24,VS24,1.1"}},
      {"descriptor": "GPIB-VXI0::9::INSTR",
       "attributes": {"VI_ATTR_MODEL_NAME": "GvAttr"},
       "instrument": {"identity": "GVCo,GV9,GVS9,1.2"}},
      {"descriptor": "USB0::0x0001::0x0002::UNK::INSTR",
       "attributes": {"VI_ATTR_MODEL_NAME": "Mystery"}, "unreadable": ["VI_ATTR_INTF_TYPE"],
       "instrument": {"identity": "X,Y,Z,1"}}
    ]})");

    // The TCPIP probe reads only these three. The manufacturer id 4369 that the bench holds for it
    // is therefore not fetched, and the expected id stays 0.
    const std::set<ViAttr> common = {VI_ATTR_INTF_TYPE, VI_ATTR_INTF_NUM, VI_ATTR_INTF_INST_NAME};
    const std::set<ViAttr> described = {VI_ATTR_INTF_TYPE,  VI_ATTR_INTF_NUM,       VI_ATTR_INTF_INST_NAME,
                                        VI_ATTR_MANF_ID,    VI_ATTR_MODEL_CODE,     VI_ATTR_MANF_NAME,
                                        VI_ATTR_MODEL_NAME, VI_ATTR_USB_SERIAL_NUM};
    // The set is taken by value, so the described set itself stays unchanged for the rows that use
    // it without the slot.
    auto with = [](std::set<ViAttr> s, ViAttr extra) { s.insert(extra); return s; };
    // GPIB reads the primary address in place of the interface number, which is why the row for
    // GPIB0::7 expects interface number 7 and not 0.
    std::set<ViAttr> gpib = {VI_ATTR_INTF_TYPE, VI_ATTR_GPIB_PRIMARY_ADDR, VI_ATTR_INTF_INST_NAME};

    struct Row {
        const char* descriptor;
        std::set<ViAttr> attributes;
        bool asked;
        const char* display;
        const char* manufacturer;
        std::uint32_t manufacturerId, modelCode, interfaceNumber, slot;
        const char* interfaceDescription;
        const char* firmware;
    };
    // The rows stand in bench order because they are compared with the list by index. The USB
    // instrument is asked but has no identity to give, so its attribute values stand, with the
    // blanks around the model name trimmed. The VXI bench entry states no slot and 65535 is
    // expected, while GPIB-VXI does not read the slot and keeps 0. A resource with an unreadable
    // interface type is listed as "Unknown" and is not asked.
    const std::vector<Row> rows = {
        {"USB0::0x1AB1::0x0588::DS1ZA1::INSTR", described, true, "DS1000Z #DS1ZA1 USB", "Acme", 0x1AB1, 0x0588, 0, 0,
         "USB0", ""},
        {"TCPIP0::10.0.0.5::inst0::INSTR", common, true, "T1 #TS1 TCPIP", "IdnCo", 0, 0, 0, 0, "TCPIP0", "2.0"},
        {"GPIB0::7::INSTR", gpib, true, "G7 #GS7 GPIB", "GCo", 0, 0, 7, 0, "GPIB0", "3.0"},
        {"ASRL3::INSTR", described, false, "SerialBox # ASRL", "SerCo", 0, 0, 3, 0, "ASRL3", ""},
        {"PXI0::4::INSTR", with(described, VI_ATTR_SLOT), false, "PXI-4110 # PXI", "PxiCo", 0x1234, 0x4110, 0, 4,
         "PXI0", ""},
        {"VXI0::24::INSTR", with(described, VI_ATTR_SLOT), true, "V24 #VS24 VXI", "VCo", 0, 0, 0, 65535, "VXI0",
         "1.1"},
        {"GPIB-VXI0::9::INSTR", described, true, "GV9 #GVS9 GPIB_VXI", "GVCo", 0, 0, 0, 0, "GPIB-VXI0", "1.2"},
        {"USB0::0x0001::0x0002::UNK::INSTR", described, false, "Mystery #UNK Unknown", "", 1, 2, 0, 0, "USB0", ""},
    };

    ProbedSession session;
    Listener listener;
    listener.Attach(session);
    ScanAndWait(session, listener, kAllInterfaces);

    const std::vector<Visa::JournalEntry> journal = SimBench::Journal();
    // Maps each descriptor to the handle of its probe, so that journal entries can be matched to
    // rows. If a descriptor were opened twice, the later handle would replace the earlier one.
    std::map<std::string, std::uint32_t> probeOf;
    for (const auto& [handle, descriptor] : OpenedSessions(journal))
        probeOf[descriptor] = handle;

    const std::vector<ResourceRecord> listed = session.Resources();
    // This must stop the test on a mismatch, since the loop indexes the list with the row number.
    ASSERT_EQ(rows.size(), listed.size()) << ::testing::PrintToString(DisplayTexts(listed));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.descriptor);
        // The count is checked before the lookup below, because operator[] would insert handle 0
        // for a missing descriptor and the later checks would then fail for a misleading reason.
        ASSERT_EQ(1u, probeOf.count(row.descriptor));
        const std::uint32_t probe = probeOf[row.descriptor];
        EXPECT_EQ(row.attributes, AttributesRead(journal, probe));
        EXPECT_TRUE(SetsTimeout(journal, probe, "1000")) << "the probe reads with the pass's time-out";
        // What the instrument itself received shows whether it was asked, whatever the record
        // ended up holding.
        const std::vector<std::string> received = SimBench::ReceivedLines(row.descriptor);
        if (row.asked)
            EXPECT_FALSE(received.empty()) << "identity asked";
        else
            EXPECT_TRUE(received.empty()) << ::testing::PrintToString(received);

        const ResourceRecord& r = listed[i];
        EXPECT_EQ(row.descriptor, r.resourceName);
        EXPECT_EQ(row.display, r.ToString());
        EXPECT_EQ(row.manufacturer, r.manufacturer);
        EXPECT_EQ(row.manufacturerId, r.manufacturerId);
        EXPECT_EQ(row.modelCode, r.modelCode);
        EXPECT_EQ(row.interfaceNumber, r.interfaceNumber);
        EXPECT_EQ(row.slot, r.slot);
        EXPECT_EQ(row.interfaceDescription, r.interfaceDescription);
        EXPECT_EQ(row.firmware, r.firmware);
        // A pass leaves these two fields unset for every interface type in the table.
        EXPECT_TRUE(r.name.empty() && r.id.empty());
    }
    EXPECT_EQ(5000, session.Timeout()) << "the session's own time-out comes back after the pass";
    EXPECT_EQ(std::vector<std::string>(
                  {"found:DS1000Z #DS1ZA1 USB", "found:T1 #TS1 TCPIP", "found:G7 #GS7 GPIB", "found:SerialBox # ASRL",
                   "found:PXI-4110 # PXI", "found:V24 #VS24 VXI", "found:GV9 #GVS9 GPIB_VXI",
                   "found:Mystery #UNK Unknown", "done:8"}),
              listener.log);
    // The set has exactly one element, so no event was delivered on a second thread.
    EXPECT_EQ(std::set<std::uint32_t>({Platform::CurrentThreadId()}), listener.threads) << "delivered on the GUI thread";
}

TEST_F(Discovery, ResourcesWithoutModelOrOpenFailuresAreSkippedAndEveryProbeSessionIsClosed)
{
    // Each entry but the last fails in its own way: a busy resource, an open that takes too long,
    // an open that succeeds with a "not present" code, a silent instrument, no instrument at all,
    // and a silent USB instrument without a model attribute.
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "open": {"status": "VI_ERROR_RSRC_BUSY"}, "instrument": {"identity": "A,B1,1,1"}},
      {"descriptor": "GPIB0::2::INSTR", "open": {"delayMs": 5000}, "instrument": {"identity": "A,B2,2,1"}},
      {"descriptor": "GPIB0::3::INSTR", "open": {"status": "VI_SUCCESS_DEV_NPRESENT"}, "instrument": {"identity": "A,B3,3,1"}},
      {"descriptor": "GPIB0::4::INSTR", "instrument": {}},
      {"descriptor": "GPIB0::5::INSTR"},
      {"descriptor": "USB0::0x1::0x2::S6::INSTR", "instrument": {}},
      {"descriptor": "GPIB0::6::INSTR", "instrument": {"identity": "A,B6,6,1"}}
    ]})");
    ProbedSession session;
    Listener listener;
    listener.Attach(session);
    // Clearing the journal and counting the open objects after the session exists leaves only the
    // pass to be measured, since the session may hold objects of its own.
    SimBench::ClearJournal();
    const std::size_t objectsBefore = SimBench::OpenObjectCount();
    ScanAndWait(session, listener, "(USB|GPIB)?*INSTR");

    EXPECT_EQ(std::vector<std::string>({"found:B6 #6 GPIB", "done:1"}), listener.log);
    EXPECT_EQ(objectsBefore, SimBench::OpenObjectCount()) << "no probe session or find list is left open";
    // The pass borrows this handle for its probes. Were it left set, the session would seem open
    // on a probe that is already closed.
    EXPECT_EQ(0u, session.InstrumentSession());
    EXPECT_FALSE(session.IsOpen());

    const std::vector<Visa::JournalEntry> journal = SimBench::Journal();
    const auto opened = OpenedSessions(journal);
    // Of the seven resources the busy one and the slow one never yield a session, which leaves
    // five. The "not present" code is a success code, so that session exists and has to be closed
    // as well.
    EXPECT_EQ(5u, opened.size()) << "the completion code opened GPIB0::3 too";
    for (const auto& [handle, descriptor] : opened)
        EXPECT_NE(-1, CloseIndex(journal, handle)) << descriptor << " left open";
    // Two identity time-outs for the silent instrument; none for the one
    // that was not present.
    EXPECT_EQ(std::vector<std::string>({"*IDN?", "ID?"}), SimBench::ReceivedLines("GPIB0::4::INSTR"));
    EXPECT_TRUE(SimBench::Received("GPIB0::3::INSTR").empty());
}

TEST_F(Discovery, ResourcesWithEqualDisplayTextsAreListedOnceTheFirstFound)
{
    // Six resources give four texts. The first two share "DMM-1 #SN7 GPIB", and the last two share
    // "Box # USB" because neither has a serial number. The USB entry with SN7 stays separate,
    // since the interface name is part of the text.
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Acme,DMM-1,SN7,1.0"}},
      {"descriptor": "GPIB0::2::INSTR", "instrument": {"identity": "Acme,DMM-1,SN7,2.0"}},
      {"descriptor": "GPIB0::3::INSTR", "instrument": {"identity": "Acme,DMM-1,SN8,1.0"}},
      {"descriptor": "USB0::0x1::0x2::X::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "DMM-1",
                                                               "VI_ATTR_USB_SERIAL_NUM": "SN7"}},
      {"descriptor": "USB0::0x1::0x2::Y::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "Box",
                                                               "VI_ATTR_USB_SERIAL_NUM": ""}},
      {"descriptor": "USB0::0x1::0x3::Z::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "Box",
                                                               "VI_ATTR_USB_SERIAL_NUM": ""}}
    ]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);
    ScanAndWait(session, listener, "(USB|GPIB)?*INSTR");

    const std::vector<ResourceRecord> listed = session.Resources();
    EXPECT_EQ(std::vector<std::string>({"DMM-1 #SN7 GPIB", "DMM-1 #SN8 GPIB", "DMM-1 #SN7 USB", "Box # USB"}),
              DisplayTexts(listed));
    ASSERT_EQ(4u, listed.size());
    EXPECT_EQ("GPIB0::1::INSTR", listed[0].resourceName);
    // Both resources with this text answer, one with firmware 1.0 and one with 2.0, so this value
    // proves that the later one did not overwrite the first.
    EXPECT_EQ("1.0", listed[0].firmware);
    EXPECT_EQ("USB0::0x1::0x2::Y::INSTR", listed[3].resourceName);
    EXPECT_EQ("done:4", listener.log.back());
    // rfind with position 0 tests for a prefix. Four events for six resources mean that a
    // duplicate raises no found event either.
    EXPECT_EQ(4, std::count_if(listener.log.begin(), listener.log.end(),
                               [](const std::string& s) { return s.rfind("found:", 0) == 0; }));
}

// The discoveries and the completion of a scan travel through two queues of
// the session. A turn whose budget each discovery spends alone leaves the
// rest behind; the completion, raised after them, waits for them.
TEST_F(Discovery, TheCompletionWaitsForTheDiscoveriesACutTurnLeft)
{
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Acme,DMM-1,SN1,1.0"}},
      {"descriptor": "GPIB0::2::INSTR", "instrument": {"identity": "Acme,DMM-2,SN2,1.0"}},
      {"descriptor": "GPIB0::3::INSTR", "instrument": {"identity": "Acme,DMM-3,SN3,1.0"}}
    ]})");
    // Read on the GUI thread only, once per delivery step: each delivery
    // takes more than a turn's budget.
    std::chrono::steady_clock::time_point now{};
    // The session is declared after the clock variable and so is destroyed before it. The clock
    // function holds that variable by reference and must not outlive it.
    VisaScpi session;
    // Casting to a reference throws if the queue is of another type, so the test ends here instead
    // of running with the ordinary clock.
    auto& found = dynamic_cast<Tolvex::BasicEventSynchronizer&>(*session.ResourceFoundEvent.Queue());
    auto& done = dynamic_cast<Tolvex::BasicEventSynchronizer&>(*session.ScanCompletionEvent.Queue());
    // Each reading moves the clock on by two budgets, so any two readings in one turn are already
    // further apart than a turn may last. Only the discoveries' queue gets this clock; the
    // completion's queue keeps its own.
    found.SetTurnClockForTest([&] { return now += Tolvex::BasicEventSynchronizer::kTurnBudget * 2; });
    Listener listener;
    listener.Attach(session);
    session.Rescan("GPIB?*INSTR");
    // The whole scan is queued before the GUI thread delivers anything.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return found.PendingCountForTest() == 3 && done.PendingCountForTest() == 1; }));
    // Only now does the event loop run. The wait before it must not pump, or discoveries could be
    // delivered before the completion is queued and the two queues would not compete.
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 1; }));

    // The completion has a queue to itself and could overtake the discoveries left behind, so its
    // place at the end is what this test is about.
    EXPECT_EQ(std::vector<std::string>(
                  {"found:DMM-1 #SN1 GPIB", "found:DMM-2 #SN2 GPIB", "found:DMM-3 #SN3 GPIB", "done:3"}),
              listener.log);
}

// A pass that does not start from an empty list (Scan without Rescan) adds
// only what the list, as set or filtered before, does not hold.
TEST_F(Discovery, APassAddsWhatTheListAsSetOrFilteredBeforeDoesNotHold)
{
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Acme,DMM-1,SN7,1.0"}},
      {"descriptor": "GPIB0::2::INSTR", "instrument": {"identity": "Acme,Box,SN1,1.0"}}
    ]})");
    const char* const expression = "GPIB?*INSTR";
    VisaScpi session;
    // The record set by hand has the text "DMM-1 #SN7 GPIB", the same as the first instrument on
    // the bench will produce, so only its resource name tells the two apart.
    ResourceRecord set;
    set.model = "DMM-1";
    set.serialNumber = "SN7";
    set.interfaceName = "GPIB";
    set.resourceName = "set by hand";
    session.SetResources({set});

    // Unlike Rescan, the pass has ended when Scan returns: the list is read straight away, without
    // pumping events.
    session.Scan(expression);
    std::vector<ResourceRecord> listed = session.Resources();
    EXPECT_EQ(std::vector<std::string>({"DMM-1 #SN7 GPIB", "Box #SN1 GPIB"}), DisplayTexts(listed));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ("set by hand", listed[0].resourceName);

    // Filtered out, the meter is listed again by the next pass; the box is not doubled.
    EXPECT_TRUE(session.FilterByModel("Box", ""));
    VisaScpi::ClearCache();
    session.Scan(expression);
    listed = session.Resources();
    // The order is reversed because the box stayed in the list through the filter while the meter
    // was appended by the new pass.
    EXPECT_EQ(std::vector<std::string>({"Box #SN1 GPIB", "DMM-1 #SN7 GPIB"}), DisplayTexts(listed));
    ASSERT_EQ(2u, listed.size());
    // The meter now carries the bench's descriptor. The entry set by hand went with the filter, so
    // this one comes from the probe.
    EXPECT_EQ("GPIB0::1::INSTR", listed[1].resourceName);

    // With nothing listed beforehand, the order is that of the bench again.
    session.SetResources({});
    VisaScpi::ClearCache();
    session.Scan(expression);
    EXPECT_EQ(std::vector<std::string>({"DMM-1 #SN7 GPIB", "Box #SN1 GPIB"}), DisplayTexts(session.Resources()));
}

TEST_F(Discovery, RemoteHostBenchIsScannedThroughThePrefixWhichTheDescriptorsKeep)
{
    // The local bench and the remote one share the descriptor GPIB0::1::INSTR but answer as L1 and
    // R1, so the model shows which of them was reached.
    Bench(R"({"resources": [{"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Loc,L1,1,1"}}],
              "hosts": [{"host": "labpc", "resources": [
                {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "Rem,R1,9,1"}},
                {"descriptor": "TCPIP0::10.1.1.1::inst0::INSTR", "instrument": {"identity": "Rem,R2,8,1"}}]}]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);
    ScanAndWait(session, listener, "visa://labpc/(TCPIP|GPIB)?*INSTR");

    const std::vector<ResourceRecord> listed = session.Resources();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ("visa://labpc/GPIB0::1::INSTR", listed[0].resourceName);
    // The host appears in the resource name only. The display text is the same as for a local
    // resource.
    EXPECT_EQ("R1 #9 GPIB", listed[0].ToString());
    EXPECT_EQ("visa://labpc/TCPIP0::10.1.1.1::inst0::INSTR", listed[1].resourceName);
    EXPECT_EQ("R2 #8 TCPIP", listed[1].ToString());
    EXPECT_TRUE(SimBench::Received("GPIB0::1::INSTR").empty()) << "the local bench was not probed";
}

TEST_F(Discovery, SerialPortIsAskedForItsIdentityOnlyWithStoredLineSettings)
{
    // The bench gives the port no model attribute, so the identity answer is the only possible
    // source of a model, and a resource without a model is not listed.
    Bench(R"({"resources": [{"descriptor": "ASRL1::INSTR",
      "instrument": {"identity": "SerCo,SX-1,42,1.0", "serial": {"baud": 19200}}}]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);

    ScanAndWait(session, listener, "(ASRL)?*INSTR");
    EXPECT_EQ(std::vector<std::string>({"done:0"}), listener.log) << "no model from VISA, not asked";
    EXPECT_TRUE(SimBench::Received("ASRL1::INSTR").empty());

    // The settings are stored under the port's name, not under the full descriptor ASRL1::INSTR.
    SerialPortSettings stored("ASRL1");
    // The rate is kept as text. The leading blank must not keep the scan from using 19200, the
    // rate the simulated instrument is set to.
    stored.baud = " 19200";
    ASSERT_TRUE(stored.Save());
    // The empty pass left the cache empty, so this rescan probes again.
    ScanAndWait(session, listener, "(ASRL)?*INSTR");
    EXPECT_EQ(std::vector<std::string>({"done:0", "found:SX-1 #42 ASRL", "done:1"}), listener.log);
    // The port's settings make VISA append the termination character to
    // each write, so the instrument also sees an empty line.
    std::vector<std::string> lines = SimBench::ReceivedLines("ASRL1::INSTR");
    // remove moves the kept lines to the front and erase cuts off the rest, so exactly one query
    // must remain once the empty lines are gone.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    EXPECT_EQ(std::vector<std::string>({"*IDN?"}), lines);
}

TEST_F(Discovery, IdentityRepairsApplyToListedRecords)
{
    // Each instrument needs a different repair. GPIB0::18 has no identity string and is described
    // by separate ID?, SER? and REV? answers. GPIB0::12 answers with its model alone, so the
    // serial becomes "0" and the firmware comes from VER. GPIB0::19 sends the serial before the
    // model, and the record has them the right way round. GPIB0::5 has an option joined to its
    // model, which is split off into the suffix.
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::18::INSTR", "instrument": {"statusModel": false,
        "commands": {"ID?": "HP8563E", "SER?": "3425A01234", "REV?": "920528", "ERR?": "0"}}},
      {"descriptor": "GPIB0::12::INSTR", "instrument": {"identity": "7265",
        "commands": {"ID": "7265", "VER": "2.10"}}},
      {"descriptor": "GPIB0::19::INSTR", "instrument": {"identity": "Agilent,US38440101,ESG-4000A,B.03.50"}},
      {"descriptor": "GPIB0::5::INSTR", "instrument": {"identity": "Colby Instruments,PDL-100A-625PS,1234,2.1"}}
    ]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);
    ScanAndWait(session, listener, "(GPIB)?*INSTR");

    const std::vector<ResourceRecord> listed = session.Resources();
    EXPECT_EQ(std::vector<std::string>({"HP8563E #3425A01234 GPIB", "7265 #0 GPIB", "ESG-4000A #US38440101 GPIB",
                                        "PDL-100A #1234 GPIB"}),
              DisplayTexts(listed));
    ASSERT_EQ(4u, listed.size());
    // None of this instrument's answers contains a manufacturer, so the value has to be supplied
    // by the repair.
    EXPECT_EQ("Agilent", listed[0].manufacturer);
    EXPECT_EQ("920528", listed[0].firmware);
    EXPECT_EQ("Signal Recovery", listed[1].manufacturer);
    EXPECT_EQ("2.10", listed[1].firmware);
    EXPECT_EQ("-625PS", listed[3].modelSuffix);
}

TEST_F(Discovery, CachedRescanCompletesInsideTheCallWithoutFoundEventsOrVisaCalls)
{
    Bench(R"({"resources": [
      {"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "A,M1,1,1"}},
      {"descriptor": "USB0::0x1::0x2::S2::INSTR", "attributes": {"VI_ATTR_MODEL_NAME": "M2"}}]})");
    VisaScpi first;
    Listener firstListener;
    firstListener.Attach(first);
    ScanAndWait(first, firstListener, "(USB|GPIB)?*INSTR");
    ASSERT_EQ(2u, first.Resources().size());

    // The first session's scan filled the cache and also the journal. Clearing the journal makes
    // whatever follows attributable to the second session.
    SimBench::ClearJournal();
    VisaScpi second;
    Listener listener;
    listener.Attach(second);
    EXPECT_TRUE(second.Rescan("(TCPIP)?*INSTR")); // another expression: still the cache
    EXPECT_EQ(std::vector<std::string>({"done:2"}), listener.log) << "completed before Rescan returned";
    // The two sessions share nothing but the process-wide cache, so equal lists show that the
    // second was filled from it.
    EXPECT_EQ(DisplayTexts(first.Resources()), DisplayTexts(second.Resources()));
    // No find in the journal means that no pass looked at the bench.
    for (const Visa::JournalEntry& e : SimBench::Journal())
        EXPECT_NE("viFindRsrc", e.function);

    // A cleared cache sends the next rescan to the scan thread: nothing can
    // be delivered before the event loop runs.
    VisaScpi::ClearCache();
    EXPECT_TRUE(second.Rescan("(USB)?*INSTR"));
    EXPECT_EQ(std::vector<std::string>({"done:2"}), listener.log);
    // Rescan emptied the two cached entries, but the scan thread may already have added the one
    // USB record, so both 0 and 1 are valid here.
    EXPECT_TRUE(second.Resources().size() < 2u);
    ASSERT_TRUE(PumpUntil([&] { return listener.completions == 2; }));
    EXPECT_EQ(std::vector<std::string>({"done:2", "found:M2 #S2 USB", "done:1"}), listener.log);
    // The narrower pass replaced the cache instead of adding to it, so the GPIB record of the
    // first scan is gone.
    EXPECT_EQ(std::vector<std::string>({"M2 #S2 USB"}), DisplayTexts(Tolvex::ResourceCache::Records()));
}

TEST_F(Discovery, FindWithoutMatchCompletesWithZeroAndLeavesTheCacheAsItWas)
{
    Bench(R"({"resources": [{"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "A,M1,1,1"}}]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);

    ScanAndWait(session, listener, "(USB)?*INSTR");
    EXPECT_EQ(std::vector<std::string>({"done:0"}), listener.log);
    EXPECT_TRUE(Tolvex::ResourceCache::IsEmpty());
    // A direct Discover reports a find without a match as false, and the next line checks that
    // this early way out also restores the session's time-out.
    EXPECT_FALSE(session.Discover("(VXI)?*INSTR"));
    EXPECT_EQ(5000, session.Timeout());

    ScanAndWait(session, listener, "(GPIB)?*INSTR");
    EXPECT_EQ("done:1", listener.log.back());
    // The cache holds M1 from the scan before, which makes it possible to tell "left alone" from
    // "emptied", something the first half of the test could not do.
    EXPECT_FALSE(session.Discover("(USB)?*INSTR")) << "a failed find";
    EXPECT_EQ(std::vector<std::string>({"M1 #1 GPIB"}), DisplayTexts(Tolvex::ResourceCache::Records()))
        << "a failed find keeps the cache";
    // This find does match. False here means that the pass added no record to the session's list,
    // so callers cannot read the result as "nothing is connected".
    EXPECT_FALSE(session.Discover("(GPIB)?*INSTR")) << "already listed: nothing new";
}

TEST_F(Discovery, PassThatListsNothingEmptiesTheCacheSoTheNextRescanProbesAgain)
{
    Bench(R"({"resources": [{"descriptor": "GPIB0::1::INSTR", "instrument": {"identity": "A,M1,1,1"}},
                            {"descriptor": "GPIB0::2::INSTR", "instrument": {}}]})");
    VisaScpi session;
    Listener listener;
    listener.Attach(session);
    ScanAndWait(session, listener, "(GPIB)?*INSTR");
    ASSERT_FALSE(Tolvex::ResourceCache::IsEmpty());

    // Without this the next rescan would be answered from the cache, whatever its expression, and
    // would not reach the silent instrument.
    VisaScpi::ClearCache();
    // The expression names one existing resource, so the find succeeds, but that instrument
    // answers nothing and yields no record. This is the case that differs from a find without a
    // match, which keeps the cache.
    ScanAndWait(session, listener, "GPIB0::2::INSTR");
    EXPECT_EQ("done:0", listener.log.back());
    EXPECT_TRUE(Tolvex::ResourceCache::IsEmpty()) << "the successful find replaced the cache by nothing";

    SimBench::ClearJournal();
    ScanAndWait(session, listener, "(GPIB)?*INSTR");
    EXPECT_EQ("done:1", listener.log.back());
    // One find shows that the rescan went to the bench, so an empty cache counts as no cache and
    // not as a valid result with zero records.
    EXPECT_EQ(1u, SimBench::Journal("viFindRsrc").size());
}

// ---- Filters ----------------------------------------------------------------

namespace {

ResourceRecord Rec(const std::string& model, const std::string& serial)
{
    ResourceRecord r;
    r.model = model;
    r.serialNumber = serial;
    r.interfaceName = "USB";
    return r;
}

// The list is chosen so that the filters can be told apart: two models contain "34401A", two
// serials start with "MY", and the last record has no serial.
const std::vector<ResourceRecord> kFilterList = {Rec("HP34401A", "MY1234"), Rec("34401A", "XX99"),
                                                 Rec("DSOX3024A", "MY5555"), Rec("34461A", "")};

// Makes it easy to pass an empty list and a list holding one empty name, which the filter treats
// differently.
StringList Names(std::initializer_list<const char*> names)
{
    StringList list;
    for (const char* n : names)
        list.Add(n);
    return list;
}

} // namespace

TEST_F(Discovery, FilterByModelsKeepsMatchingModelsWhoseSerialContainsTheText)
{
    struct Row {
        StringList names;
        std::string serial;
        bool result;
        std::vector<std::string> kept;
    };
    // The result tells whether some name matched a model, not whether a record is left. "34401a"
    // with "my12" returns true and keeps nothing, because models match without regard to case
    // while serials are case-sensitive. An empty name matches every model and an empty serial text
    // every serial. When no name matches, as with "E4440A", the result is false and the list ends
    // up empty.
    const std::vector<Row> rows = {
        {Names({}), "", false, {}},
        {Names({""}), "MY", true, {"HP34401A #MY1234 USB", "DSOX3024A #MY5555 USB"}},
        {Names({"34401a"}), "MY12", true, {"HP34401A #MY1234 USB"}},
        {Names({"34401a"}), "", true, {"HP34401A #MY1234 USB", "34401A #XX99 USB"}},
        {Names({"34401a"}), "my12", true, {}},
        {Names({"dsox", "3446"}), "", true, {"DSOX3024A #MY5555 USB", "34461A # USB"}},
        {Names({"34461A"}), "MY", true, {}},
        {Names({"E4440A"}), "", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names.Join("|") + " / " + row.serial);
        VisaScpi session;
        session.SetResources(kFilterList);
        session.SetSelectedIndex(3);
        EXPECT_EQ(row.result, session.FilterByModels(row.names, row.serial));
        EXPECT_EQ(row.kept, DisplayTexts(session.Resources()));
        // The filter leaves the selected index alone even when it now lies past the end of the
        // shortened list, so callers must check it before using it.
        EXPECT_EQ(3, session.SelectedIndex());
    }
}

namespace {

// Records how the filters reach each other, as a driver overriding one would.
class FilterSpy : public VisaScpi {
public:
    bool FilterByModels(const StringList& models, const std::string& serial) override
    {
        // The call is logged before it is passed on, so nested calls appear in calling order. The
        // qualified call runs the base version directly; an unqualified one would come back to
        // this override without end.
        calls.push_back("models:" + models.Join("|") + "/" + serial);
        return VisaScpi::FilterByModels(models, serial);
    }
    bool SelectRecord(const ResourceRecord& record) override
    {
        calls.push_back("select:" + record.ToString());
        return VisaScpi::SelectRecord(record);
    }
    void SetSelectedIndex(std::int32_t index) override
    {
        calls.push_back("index:" + std::to_string(index));
        VisaScpi::SetSelectedIndex(index);
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(Discovery, FilterByModelSelectRecordAndAdoptResourcesGoThroughTheVirtualTable)
{
    FilterSpy spy;
    spy.SetResources(kFilterList);
    EXPECT_TRUE(spy.FilterByModel("34401A", "MY"));
    // The single model is wrapped into a list of one name and handed to the overridable filter.
    // The bar after the name is what Join produces for that list.
    EXPECT_EQ(std::vector<std::string>({"models:34401A|/MY"}), spy.calls);
    EXPECT_EQ(std::vector<std::string>({"HP34401A #MY1234 USB"}), DisplayTexts(spy.Resources()));

    spy.calls.clear();
    // Filtering shortens the list in place, so the full list has to be set again before the next
    // case.
    spy.SetResources(kFilterList);
    EXPECT_TRUE(spy.SelectRecord(Rec("34401A", "")));
    // SelectRecord filters by the record's model and serial. The empty serial sets no limit, so
    // both records containing "34401A" remain, not just one.
    EXPECT_EQ(std::vector<std::string>({"select:34401A # USB", "models:34401A|/"}), spy.calls);
    EXPECT_EQ(std::vector<std::string>({"HP34401A #MY1234 USB", "34401A #XX99 USB"}), DisplayTexts(spy.Resources()));

    VisaScpi other;
    other.SetResources(kFilterList);
    spy.calls.clear();
    spy.SetResources({});
    EXPECT_TRUE(spy.AdoptResources(other, 2));
    // The index is set first, then the record at position 2 of the other list is selected, which
    // in turn filters by its model and serial.
    EXPECT_EQ(std::vector<std::string>({"index:2", "select:DSOX3024A #MY5555 USB", "models:DSOX3024A|/MY5555"}),
              spy.calls);
    EXPECT_EQ(std::vector<std::string>({"DSOX3024A #MY5555 USB"}), DisplayTexts(spy.Resources()));
    // The index still refers to the other session's list: it stays 2 although only one record is
    // left here.
    EXPECT_EQ(2, spy.SelectedIndex());
    EXPECT_EQ(4u, other.Resources().size()) << "the other session keeps its list";

    // An index outside the other list changes nothing.
    spy.calls.clear();
    // The other list has four records, so 4 is the first index past its end. The empty call log
    // below shows that the check comes before any of the overridable steps.
    EXPECT_FALSE(spy.AdoptResources(other, 4));
    EXPECT_FALSE(spy.AdoptResources(other, -1));
    EXPECT_TRUE(spy.calls.empty());
    EXPECT_EQ(std::vector<std::string>({"DSOX3024A #MY5555 USB"}), DisplayTexts(spy.Resources()));
}

// ---- End of a session during a pass ------------------------------------------

TEST_F(Discovery, DestroyingTheSessionDuringAPassWaitsForThePassAndUsesNoClosedHandle)
{
    // Builds the resource entries for GPIB0::1 to GPIB0::6, with a comma before each but the
    // first. For i = 2 the entry has the descriptor GPIB0::2::INSTR and the identity A,M2,1,1.
    std::string resources;
    const int n = 6;
    for (int i = 1; i <= n; ++i)
        resources += std::string(i > 1 ? "," : "") + R"({"descriptor": "GPIB0::)" + std::to_string(i) +
                     R"(::INSTR", "instrument": {"identity": "A,M)" + std::to_string(i) + R"(,1,1"}})";
    Bench(R"({"resources": [)" + resources + "]}");
    // Slow answers (40 ms each in real time) keep the pass running while the
    // session goes away.
    SimBench::SetTimeScale(0.1);
    for (int i = 1; i <= n; ++i)
        SimBench::SetAnswer("GPIB0::" + std::to_string(i) + "::INSTR", "*IDN?",
                            Visa::Answer::Text("A,M" + std::to_string(i) + ",1,1").Delayed(400));

    // The listener is declared before the session and outlives it, so its log can still be read
    // after the session has gone.
    Listener listener;
    auto session = std::make_unique<VisaScpi>();
    listener.Attach(*session);
    SimBench::ClearJournal();
    session->Rescan("(GPIB)?*INSTR");
    // Waits only until the first instrument has been asked. Its answer is still delayed at that
    // point, so the pass is under way and should not have delivered a discovery yet.
    ASSERT_TRUE(PumpUntil([] { return !SimBench::Received("GPIB0::1::INSTR").empty(); }));
    // This has to be sampled before the reset. The destructor waits for the pass, after which the
    // last instrument has been asked too and the value would be false.
    const bool midPass = SimBench::Received("GPIB0::" + std::to_string(n) + "::INSTR").empty();
    session.reset();
    EXPECT_TRUE(midPass) << "the pass had not ended when the session went";

    // The journal is read after the destructor has returned, so it covers the whole pass and the
    // closing of the session.
    const std::vector<Visa::JournalEntry> journal = SimBench::Journal();
    const auto opened = OpenedSessions(journal);
    EXPECT_EQ(static_cast<std::size_t>(n), opened.size()) << "the pass probed every resource";
    // The resource manager is the object of the find.
    const auto find = std::find_if(journal.begin(), journal.end(),
                                   [](const Visa::JournalEntry& e) { return e.function == "viFindRsrc"; });
    ASSERT_NE(journal.end(), find);
    const std::uint32_t manager = find->object;
    // CloseIndex gives the position of the close in the journal, or -1 if there is none, so
    // comparing two positions compares the order of the closes.
    const long managerClosed = CloseIndex(journal, manager);
    ASSERT_NE(-1, managerClosed);
    for (const auto& [handle, descriptor] : opened) {
        const long closed = CloseIndex(journal, handle);
        EXPECT_NE(-1, closed) << descriptor;
        EXPECT_LT(closed, managerClosed) << descriptor << " closed by the pass before the manager went";
        // Looks at everything recorded after the close. A later entry with the same handle would
        // mean that the session or the pass still used it.
        for (std::size_t i = static_cast<std::size_t>(closed) + 1; i < journal.size(); ++i)
            EXPECT_NE(handle, journal[i].object) << journal[i].function << " on the closed probe of " << descriptor;
    }
    for (std::size_t i = static_cast<std::size_t>(managerClosed) + 1; i < journal.size(); ++i)
        EXPECT_NE(manager, journal[i].object) << journal[i].function << " on the closed resource manager";
    // This count also covers objects the loops above do not follow, such as the find list.
    EXPECT_EQ(0u, SimBench::OpenObjectCount());

    // Whatever the pass posted went with the session.
    QCoreApplication::processEvents();
    // Gives leftover events their chance to arrive. Without running the queue the log would be
    // empty even if the pass had left deliveries behind.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(listener.log.empty()) << ::testing::PrintToString(listener.log);
}
