// The data-acquisition mainframe driver on the simulated bench: its cards
// read at open, the mainframe's own operations, Configure, the scan armed
// through the status-enable registers, the read-out on the service request
// and the completion event with the status byte.
#include "drivers/measurement/daq/Hp34970.h"
#include "foundation/threads/Mutex.h"
#include "tests/drivers/measurement/daq/DaqTestSupport.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/NotWholeAnswer.h"
#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using TestSupport::Lines;
using TestSupport::Scripted;
using Tolvex::DaqChannelConfiguration;
using Tolvex::Hp34970;
using Tolvex::ProcessCompletionEvent;

// Records whether the instrument mutex was already held by the reading
// thread each time the driver reads: a write and its read under one lock.
class LockProbeHp34970 : public Hp34970 {
public:
    // Overrides the driver's own read, so each answer the driver fetches through Read passes here
    // first. The real read still follows, and the traffic on the bench is unchanged.
    std::string Read(bool raw) override
    {
        Tolvex::Mutex& mutex = InstrumentMutex();
        bool heldByReader = false;
        // The question is put from a second thread that holds no lock itself, so a yes must come
        // from a lock held elsewhere. The join comes before the flag is used: it makes the write
        // visible and keeps the captured references alive.
        std::thread([&mutex, &heldByReader] { heldByReader = mutex.IsLocked(); }).join();
        readsUnderLock.push_back(heldByReader);
        return Hp34970::Read(raw);
    }

    // The handler the constructor binds to the service request, called as the
    // session calls it.
    void ServiceRequest(std::int32_t statusByte)
    {
        // The status byte is handed straight to the handler, with no poll of the instrument, so a
        // test can choose a value the bench would not give.
        ProcessCompletionEvent event(statusByte);
        OnServiceRequest(event);
    }

    // One entry for every Read, in order; the index names the offending read when a check fails.
    std::vector<bool> readsUnderLock;
};

// Stands in for a user of the completion event. It keeps the status byte and the thread of every
// call, so a test can check how often, with what and where the event was raised.
struct CompletionReceiver {
    void OnScanCompleted(ProcessCompletionEvent& event)
    {
        statusBytes.push_back(event.value);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::int32_t> statusBytes;
    std::vector<std::thread::id> threads;
};

} // namespace

// A specialization has to stand in a namespace that encloses TestSupport, so the unnamed namespace
// is closed before it and opened again after. It comes ahead of the fixtures that use it.
template <>
struct TestSupport::InstrumentOf<Hp34970> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "HEWLETT-PACKARD,34970A,0,13-2-2"}; }
};
// Template specializations are not inherited: the probe is a type of its own and needs its own
// entry, though it names the same instrument as its base.
template <>
struct TestSupport::InstrumentOf<LockProbeHp34970> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "HEWLETT-PACKARD,34970A,0,13-2-2"}; }
};

namespace {

// What Open sends to read the cards, with the answers given per slot.
class Hp34970Open : public TestSupport::ClosedDriverFixture<Hp34970> {};

TEST_F(Hp34970Open, ReadsEachSlotsCardAndItsRelayCounts)
{
    // The 34905A is asked for two groups of relays, 111 to 114 and 121 to 124, the 34907A for
    // none. The answer for slot 300 is parted by a blank and a tab and holds three counts for 32
    // channels, so both the separators and the length may vary.
    Script({
        {"SYSTem:CTYPe? 100", "HEWLETT-PACKARD,34905A,0,1.0"},
        {"DIAGnostic:RELay:CYCLes? (@111:114)", "+0000001234,+0000000567,+0000000000,0"},
        // Unsigned counts padded with zeros would read as octal unless stripped.
        {"DIAGnostic:RELay:CYCLes? (@121:124)", "0000000008,0000000009,0000000010,0000000011"},
        {"SYSTem:CTYPe? 200", "HEWLETT-PACKARD,34907A,0,1.0"},
        {"SYSTem:CTYPe? 300", "HEWLETT-PACKARD,34904A,0,1.0"},
        {"DIAGnostic:RELay:CYCLes? (@301:332)", "+0000000001 +0000000002\t+0000000003"},
        {"DIAGnostic:DMM:CYCLes?", "+0000031415"},
    });
    driver().Open();
    ASSERT_TRUE(driver().IsOpen());
    // The order is fixed: the enable register is cleared and the unit waited for, then the slots
    // go from 100 to 300, each card type ahead of its relay counts, and the meter's own count
    // comes last.
    EXPECT_EQ((Lines{"*SRE?", "*SRE 0", "*OPC?", "SYSTem:CTYPe? 100", "DIAGnostic:RELay:CYCLes? (@111:114)",
                     "DIAGnostic:RELay:CYCLes? (@121:124)", "SYSTem:CTYPe? 200", "SYSTem:CTYPe? 300",
                     "DIAGnostic:RELay:CYCLes? (@301:332)", "DIAGnostic:DMM:CYCLes?"}),
              Sent());
    ExpectNoUnscriptedQuery();

    auto& table = driver().Mainframe().slotTable;
    // Checked before the table is indexed below, since indexing a missing slot would add it and
    // hide that it was not there.
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ("HEWLETT-PACKARD,34905A,0,1.0", table[100].cardType);
    // The answers for the two relay groups are joined in the order they were asked. "0000000008"
    // counts as 8, and a bare "0" is as good as a signed, padded one.
    EXPECT_EQ((std::vector<int>{1234, 567, 0, 0, 8, 9, 10, 11}), table[100].relayCycles);
    EXPECT_EQ("HEWLETT-PACKARD,34907A,0,1.0", table[200].cardType);
    EXPECT_TRUE(table[200].relayCycles.empty());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), table[300].relayCycles);
    EXPECT_EQ(31415, driver().Mainframe().dmmCycles);

    // A second open reads the counts afresh instead of adding them again.
    driver().Close();
    driver().Open();
    EXPECT_EQ((std::vector<int>{1234, 567, 0, 0, 8, 9, 10, 11}), table[100].relayCycles);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), table[300].relayCycles);
}

TEST_F(Hp34970Open, EmptySlotsAndAnUnknownCardSendNoRelayQuery)
{
    // A slot that answers "0" is taken as empty. A card type the driver does not know is still
    // kept in the table, but as its relay channels are not known either, no count is asked for.
    Script({
        {"SYSTem:CTYPe? 100", "0"},
        {"SYSTem:CTYPe? 200", "ACME,99999A,0,1.0"},
        {"SYSTem:CTYPe? 300", "0"},
        {"DIAGnostic:DMM:CYCLes?", "12"},
    });
    driver().Open();
    EXPECT_EQ((Lines{"*SRE?", "*SRE 0", "*OPC?", "SYSTem:CTYPe? 100", "SYSTem:CTYPe? 200", "SYSTem:CTYPe? 300",
                     "DIAGnostic:DMM:CYCLes?"}),
              Sent());
    ExpectNoUnscriptedQuery();
    EXPECT_EQ("ACME,99999A,0,1.0", driver().Mainframe().slotTable[200].cardType);
    for (const auto& [slot, info] : driver().Mainframe().slotTable)
        EXPECT_TRUE(info.relayCycles.empty()) << slot;
    EXPECT_EQ(12, driver().Mainframe().dmmCycles);
}

TEST_F(Hp34970Open, AnOpenThatFailsStillListsTheSlotsEmpty)
{
    // Makes the session fail to open, so that nothing can be sent. The slot table must be filled
    // without the instrument's help.
    ASSERT_TRUE(Visa::SimBench::SetOpenBehaviour(Descriptor(), VI_ERROR_RSRC_NFOUND));
    driver().Open();
    EXPECT_FALSE(driver().IsOpen());
    EXPECT_EQ(Lines{}, Sent());
    // A caller may walk the three slots whether or not the open worked; an empty card type is what
    // it finds when nothing was read.
    ASSERT_EQ(3u, driver().Mainframe().slotTable.size());
    for (const auto& [slot, info] : driver().Mainframe().slotTable) {
        EXPECT_EQ("", info.cardType) << slot;
        EXPECT_TRUE(info.relayCycles.empty()) << slot;
    }
    EXPECT_EQ(0, driver().Mainframe().dmmCycles);
}

class Hp34970Test : public TestSupport::DriverFixture<Hp34970> {
protected:
    // The clock and the time stamps of readings are converted through local time, so without a
    // fixed zone the expected texts and seconds would change with the machine.
    DaqTest::ScopedTimeZone zone_{DaqTest::kCentralEurope};
};

// The operation, expecting exactly one trace line that holds the text.
template <class F>
auto TracingOnce(std::string text, F operation)
{
    // The text and the operation are captured by copy, because the returned callable is run by the
    // table runner long after TracingOnce has returned.
    return [text, operation](Hp34970& d) {
        // Created inside the call, so that lines traced by other rows or by the set-up are not
        // counted.
        TestSupport::TraceLines trace;
        const auto expectOneLine = [&trace, &text] {
            EXPECT_EQ(1, trace.Count(text)) << ::testing::PrintToString(trace.Lines());
        };
        // Setters return nothing and a void result cannot be stored, so the two kinds need
        // separate branches. The choice has to be made at compile time, as the second branch would
        // not compile for a setter.
        if constexpr (std::is_void_v<decltype(operation(d))>) {
            operation(d);
            expectOneLine();
        } else {
            // The result is held back until the trace has been checked, then passed on for the
            // runner to compare.
            const auto result = operation(d);
            expectOneLine();
            return result;
        }
    };
}

// Seconds since 1970 UTC of the last second of the largest year an int holds.
const std::int64_t kLastSecondOfAnIntYear = DaqTest::UtcSeconds(INT_MAX, 12, 31, 23, 59, 59);

TEST_F(Hp34970Test, MainframeOperations)
{
    // A row holds a name, the operation and the exact lines it must send; an empty list demands
    // silence. In the summer row 22:30 UTC on 31 August is 00:30 on 1 September in the zone, so
    // date and time must come from the same converted calendar. In the last two rows the date
    // cannot be held: neither command may go out, and one trace line tells of it.
    RunSetters({
        {"monitor", [](Hp34970& d) { d.Mainframe().Monitor(101); }, {"ROUTe:MONitor 101"}},
        {"open channels", [](Hp34970& d) { d.Mainframe().OpenChannels("(@101:105)"); }, {"ROUTe:OPEN (@101:105)"}},
        {"close channels", [](Hp34970& d) { d.Mainframe().CloseChannels("(@101,102)", false); },
         {"ROUTe:CLOSe (@101,102)"}},
        {"close channels exclusively", [](Hp34970& d) { d.Mainframe().CloseChannels("(@201)", true); },
         {"ROUTe:CLOSe:EXCLusive (@201)"}},
        {"reset a card once the unit is done", [](Hp34970& d) { d.Mainframe().ResetCard(200); },
         {"*OPC?", "SYSTem:CPON 200"}},
        {"digital byte", [](Hp34970& d) { d.Mainframe().WriteDigitalByte(301, 255); },
         {"SOURce:DIGital:DATA:BYTE 255,(@301)"}},
        {"DAC voltage", [](Hp34970& d) { d.Mainframe().SetDacVoltage(304, 2.5f); }, {"SOURce:VOLTage 2.5,(@304)"}},
        {"DAC voltage of six digits", [](Hp34970& d) { d.Mainframe().SetDacVoltage(305, -11.1111111f); },
         {"SOURce:VOLTage -11.1111,(@305)"}},
        {"clock in winter", [](Hp34970& d) { d.Mainframe().SetClock(DaqTest::UtcSeconds(2019, 3, 7, 8, 5, 4)); },
         {"SYSTem:DATE 2019,3,7", "SYSTem:TIME 9,5,4"}},
        {"clock in summer", [](Hp34970& d) { d.Mainframe().SetClock(DaqTest::UtcSeconds(2019, 8, 31, 22, 30, 0)); },
         {"SYSTem:DATE 2019,9,1", "SYSTem:TIME 0,30,0"}},
        // An hour before UTC's last second of that year: the zone's last
        // second of it (standard time, UTC+1).
        {"clock in the largest int year", [](Hp34970& d) { d.Mainframe().SetClock(kLastSecondOfAnIntYear - 3600); },
         {"SYSTem:DATE 2147483647,12,31", "SYSTem:TIME 23,59,59"}},
        {"a clock whose year is beyond an int sends nothing",
         TracingOnce("34970 clock", [](Hp34970& d) { d.Mainframe().SetClock(kLastSecondOfAnIntYear + 1); }), {}},
        {"a clock with no calendar at all sends nothing",
         TracingOnce("34970 clock", [](Hp34970& d) { d.Mainframe().SetClock(INT64_MAX); }), {}},
    });
}

TEST_F(Hp34970Test, MainframeQueries)
{
    using DaqTest::UtcSeconds;
    // The front "1" of a cut "128" is a good number in itself, yet it must give 0. Clock joins two
    // answers to six fields, and colons part them as well as commas. A missing time answer gives
    // 0, not midnight. Times are compared as double, which holds these seconds exactly. In the
    // month row the smallest month carries the smallest year that fits further down, out of range,
    // so 0 and one trace line are expected.
    RunGetters({
        {"digital state", {{"SOURce:DIGital:STATe? (@301)", "1"}},
         [](Hp34970& d) { return d.Mainframe().DigitalState(301); }, {"SOURce:DIGital:STATe? (@301)"}, 1},
        {"digital state not a number", {{"SOURce:DIGital:STATe? (@302)", "ABC"}},
         [](Hp34970& d) { return d.Mainframe().DigitalState(302); }, {"SOURce:DIGital:STATe? (@302)"}, 0},
        TestSupport::NotWholeRow<Hp34970>("digital state cut after \"1\"", "SOURce:DIGital:STATe? (@301)",
                                          Visa::Answer::Text("128").CutAfter(1),
                                          [](Hp34970& d) { return d.Mainframe().DigitalState(301); }, 0),
        {"clock", {{"SYSTem:DATE?", "2019,03,07"}, {"SYSTem:TIME?", "09,05,04.250"}},
         [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }, {"SYSTem:DATE?", "SYSTem:TIME?"},
         static_cast<double>(UtcSeconds(2019, 3, 7, 8, 5, 4))},
        {"clock in August, colons and signs", {{"SYSTem:DATE?", "+2019,+08,+09"}, {"SYSTem:TIME?", "+08:+09:+09.000"}},
         [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }, {"SYSTem:DATE?", "SYSTem:TIME?"},
         static_cast<double>(UtcSeconds(2019, 8, 9, 6, 9, 9))},
        {"clock, time answer missing", {{"SYSTem:DATE?", "2019,03,07"}, {"SYSTem:TIME?", Visa::Answer::Silence()}},
         [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }, {"SYSTem:DATE?", "SYSTem:TIME?"},
         0.0},
        {"clock of the smallest int year",
         {{"SYSTem:DATE?", std::to_string(INT_MIN) + ",03,07"}, {"SYSTem:TIME?", "09,05,04"}},
         TracingOnce("34970 clock", [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }),
         {"SYSTem:DATE?", "SYSTem:TIME?"}, 0.0},
        {"clock of a year 1899 above the smallest int",
         {{"SYSTem:DATE?", std::to_string(INT_MIN + 1899) + ",03,07"}, {"SYSTem:TIME?", "09,05,04"}},
         TracingOnce("34970 clock", [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }),
         {"SYSTem:DATE?", "SYSTem:TIME?"}, 0.0},
        {"clock of the smallest int month in the smallest year held",
         {{"SYSTem:DATE?", std::to_string(INT_MIN + 1900) + "," + std::to_string(INT_MIN) + ",07"},
          {"SYSTem:TIME?", "09,05,04"}},
         TracingOnce("34970 clock", [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }),
         {"SYSTem:DATE?", "SYSTem:TIME?"}, 0.0},
        {"scan start of the smallest int year", {{"SYSTem:TIME:SCAN?", std::to_string(INT_MIN) + ",09,30,23,59,58"}},
         TracingOnce("34970 clock", [](Hp34970& d) { return static_cast<double>(d.Mainframe().ScanStartTime()); }),
         {"SYSTem:TIME:SCAN?"}, 0.0},
        {"scan start", {{"SYSTem:TIME:SCAN?", "2019,09,30,23,59,58.999"}},
         [](Hp34970& d) { return static_cast<double>(d.Mainframe().ScanStartTime()); }, {"SYSTem:TIME:SCAN?"},
         static_cast<double>(UtcSeconds(2019, 9, 30, 21, 59, 58))},
    });
}

TEST_F(Hp34970Test, ConfigureSendsChannelsScanListTriggerAndFormat)
{
    TestSupport::TraceLines trace;
    // The gain is set through the returned reference before the next channel is added, so nothing
    // here depends on the reference outlasting another insertion.
    DaqChannelConfiguration& volts = driver().AddChannel(101, Tolvex::DaqVoltage);
    volts.gain = 2.0f;
    driver().AddChannel(102, Tolvex::DaqTemperature);
    driver().AddChannel(103, Tolvex::DaqResistance);
    // A delay of 0 is a setting like any other: "ROUte:CHANnel:DELay 0" is still sent, not left
    // out.
    driver().AddChannel(110, Tolvex::DaqTotalize).delay = 0.0f;
    driver().Trigger().source = 7;
    driver().Trigger().timer = 10;
    // Count 0 means an endless series and goes out as "INF", not as a zero.
    driver().Trigger().count = 0;
    driver().Mainframe().timeStampOn = true;
    driver().Mainframe().absoluteTime = true;
    driver().Mainframe().channelTagOn = true;
    driver().Mainframe().unitTagOn = true;

    driver().Configure();
    // Service requests are switched off first, so an armed scan cannot interrupt the set-up. The
    // channels follow in rising order, then scan list, trigger and format, with "*OPC?" between
    // the groups. Channel 101 alone has a gain other than the default and gets gain, offset and
    // "ON"; the others get a plain "OFF". The scan list joins 101 to 103 although their functions
    // differ.
    EXPECT_EQ((Lines{"*SRE?",
                     "*SRE 0",
                     "*ESR?",
                     ":VOLTage:DC AUTO,DEF,(@101)",
                     "INP:IMP:AUTO OFF,(@101)",
                     "SENSe:VOLTage:DC:NPLC 20,(@101)",
                     "CALCulate:SCALe:GAIN 2,(@101)",
                     "CALCulate:SCALe:OFFset 0,(@101)",
                     "CALCulate:SCALe:STATe ON,(@101)",
                     "ROUte:CHANnel:DELay 0.1,(@101)",
                     "CONFigure:TEMPerature TCouple,K,1,(@102)",
                     "SENSe:TEMPerature:TRANSducer:TCouple:RJUNction:TYPE INTernal,(@102)",
                     "UNIT:TEMPerature C,(@102)",
                     "CALCulate:SCALe:STATe OFF,(@102)",
                     "ROUte:CHANnel:DELay 0.1,(@102)",
                     "CONFigure:FRESistance AUTO,DEF,(@103)",
                     "RES:OCOM OFF",
                     "CALCulate:SCALe:STATe OFF,(@103)",
                     "ROUte:CHANnel:DELay 0.1,(@103)",
                     "CONFigure:TOTalize READ,(@110)",
                     "CALCulate:SCALe:STATe OFF,(@110)",
                     "ROUte:CHANnel:DELay 0,(@110)",
                     "*OPC?",
                     "ROUTe:SCAN (@101:103,110)",
                     "*OPC?",
                     "TRIGger:SOURce TIMer",
                     "TRIGger:TIMer 10",
                     "TRIGger:COUNt INF",
                     "FORMat:READing:TIME:TYPE ABSolute",
                     "FORMat:READing:TIME ON",
                     "FORMat:READing:CHANnel ON",
                     "FORMat:READing:UNIT ON",
                     "*OPC?"}),
              Sent());
    ExpectNoUnscriptedQuery();
    EXPECT_EQ(8000, driver().Timeout());
    // One trace line for the whole call, however many channels and commands it covers.
    EXPECT_EQ(1, trace.Count("Hp34970::Configure")) << ::testing::PrintToString(trace.Lines());
}

TEST_F(Hp34970Test, ConfigureOfNothingSendsTheDefaults)
{
    // With no channel the empty list "(@)" is still sent, which replaces a scan list the unit may
    // hold from before. "TRIGger:TIMer" is missing here, unlike with the timer source, as an
    // immediate trigger has no interval.
    RunSetters({
        {"no channels",
         [](Hp34970& d) { d.Configure(); },
         {"*SRE?", "*SRE 0", "*ESR?", "*OPC?", "ROUTe:SCAN (@)", "*OPC?", "TRIGger:SOURce IMM", "TRIGger:COUNt 1",
          "FORMat:READing:TIME:TYPE RELative", "FORMat:READing:TIME OFF", "FORMat:READing:CHANnel OFF",
          "FORMat:READing:UNIT OFF", "*OPC?"}},
        {"a final pair of channels",
         [](Hp34970& d) {
             // Function 6 brings no measurement command of its own: what goes out for such a
             // channel is its scaling state and its delay. That keeps this row to the scan list,
             // where a final pair is joined by a comma.
             d.AddChannel(101, 6);
             d.AddChannel(102, 6);
             d.Configure();
         },
         {"*SRE?", "*SRE 0", "*ESR?", "CALCulate:SCALe:STATe OFF,(@101)", "ROUte:CHANnel:DELay 0.1,(@101)",
          "CALCulate:SCALe:STATe OFF,(@102)", "ROUte:CHANnel:DELay 0.1,(@102)", "*OPC?", "ROUTe:SCAN (@101,102)",
          "*OPC?", "TRIGger:SOURce IMM", "TRIGger:COUNt 1", "FORMat:READing:TIME:TYPE RELative",
          "FORMat:READing:TIME OFF", "FORMat:READing:CHANnel OFF", "FORMat:READing:UNIT OFF", "*OPC?"}},
    });
}

// Configure disarms a scan by clearing bit 5 of "*SRE": a register that says
// nothing is cleared as on 0; the front of a cut answer is not written back,
// as it would clear the bits that did not arrive. The rest goes out as ever.
TEST_F(Hp34970Test, ConfigureClearsASilentEnableRegisterAndLeavesACutOne)
{
    const Lines rest = {"*ESR?", "*OPC?", "ROUTe:SCAN (@)", "*OPC?", "TRIGger:SOURce IMM", "TRIGger:COUNt 1",
                        "FORMat:READing:TIME:TYPE RELative", "FORMat:READing:TIME OFF", "FORMat:READing:CHANnel OFF",
                        "FORMat:READing:UNIT OFF", "*OPC?"};
    // Takes the list by value, so each row gets its own copy of the opening lines with the common
    // tail added, and the shared tail stays unchanged.
    const auto then = [&rest](Lines first) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const auto configure = [](Hp34970& d) { d.Configure(); };
    // 160 is 128 + 32; with bit 5 (32) cleared, 128 is written back. Had the lone "1" of the cut
    // answer been used, "*SRE 1" would have gone out: bit 7 lost and bit 0 set, which the unit
    // never reported.
    RunSetters({
        {"the other enable bits are kept", configure, then({"*SRE?", "*SRE 128"}), {{"*SRE?", "160"}}},
        {"a time-out before a byte", configure, then({"*SRE?", "*SRE 0"}), {{"*SRE?", Visa::Answer::Silence()}}},
        {"a read that fails before a byte", configure, then({"*SRE?", "*SRE 0"}),
         {{"*SRE?", Visa::Answer::IoError()}}},
        {"\"1\" of \"160\", then the time-out", configure, then({"*SRE?"}),
         {{"*SRE?", Visa::Answer::Text("160").CutAfter(1)}}},
    });
}

// StartScan arms the unit to ask for service once the scan is done: bit 0
// of "*ESE" and bit 5 of "*SRE", each read and written back with its bit set.
TEST_F(Hp34970Test, StartScanSetsTheEnableBitsInWhatTheRegistersHold)
{
    const auto start = [](Hp34970& d) { d.StartScan(true); };
    // The order carries the chain. "*ESR?" empties the event register, so an old completion cannot
    // ask for service. "*ESE 1" passes operation complete on to bit 5 of the status byte, and
    // "*SRE 32" turns that bit into a service request. "*OPC" goes after "INIT", so that it is the
    // scan whose end is reported.
    const Lines bothWritten = {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"};
    // The bits are added to what the register holds: 60 with bit 0 is 61, and 128 with bit 5 is
    // 160. The two registers are judged separately, so a cut answer from one does not keep the
    // other from being set. The scan is started in every row, even where no enable bit could be
    // written.
    RunSetters({
        {"enable registers at 0", start, bothWritten, {{"*ESE?", "0"}, {"*SRE?", "0"}}},
        {"the other enable bits are kept", start,
         {"*ESR?", "*ESE?", "*ESE 61", "*SRE?", "*SRE 160", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", "60"}, {"*SRE?", "128"}}},
        // A register that says nothing has no bits to lose: set as on 0.
        {"enable registers that time out before a byte are set as on 0", start, bothWritten,
         {{"*ESE?", Visa::Answer::Silence()}, {"*SRE?", Visa::Answer::Silence()}}},
        {"enable registers whose reads fail before a byte are set as on 0", start, bothWritten,
         {{"*ESE?", Visa::Answer::IoError()}, {"*SRE?", Visa::Answer::IoError()}}},
        // The front of a cut answer ("6" of "60") written back would clear
        // the bits that did not arrive.
        {"enable registers whose answers come cut are not written", start,
         {"*ESR?", "*ESE?", "*SRE?", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Text("60").CutAfter(1)}, {"*SRE?", Visa::Answer::Text("128").CutAfter(1)}}},
        {"a silent *ESE? is set, a cut *SRE? is not written", start,
         {"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Silence()}, {"*SRE?", Visa::Answer::Text("128").CutAfter(1)}}},
        {"a cut *ESE? is not written, a failed *SRE? is set", start,
         {"*ESR?", "*ESE?", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC"},
         {{"*ESE?", Visa::Answer::Text("60").CutAfter(1)}, {"*SRE?", Visa::Answer::IoError()}}},
    });
}

TEST_F(Hp34970Test, ChannelTable)
{
    Hp34970& d = driver();
    // An unknown channel gives a null pointer, so callers have to test the result before they use
    // it.
    EXPECT_EQ(nullptr, d.FindChannel(101));
    d.AddChannel(101, Tolvex::DaqVoltage).delay = 0.5f;
    d.AddChannel(102, Tolvex::DaqCurrent);
    ASSERT_NE(nullptr, d.FindChannel(101));
    EXPECT_EQ(0.5f, d.FindChannel(101)->delay);
    // Adding again gives the function's defaults afresh.
    d.AddChannel(101, Tolvex::DaqFrequency);
    EXPECT_EQ(Tolvex::DaqFrequency, d.FindChannel(101)->function);
    EXPECT_EQ(0.1f, d.FindChannel(101)->delay);
    // The result tells whether there was a channel to remove; a second call finds none and does no
    // harm.
    EXPECT_TRUE(d.RemoveChannel(102));
    EXPECT_FALSE(d.RemoveChannel(102));
    EXPECT_EQ("ROUTe:SCAN (@101)", d.ScanListCommand());
    // The channel table lives in the driver alone: adding, removing and even building the scan
    // list text sends nothing until Configure.
    EXPECT_EQ(Lines{}, Sent());
}

TEST_F(Hp34970Test, ReadingsGoToTheChannelsScanByScan)
{
    // Added in the wrong order on purpose. Readings arrive in scan order, which is by rising
    // channel number, so the first value must go to 101 and not to the channel added first.
    driver().AddChannel(102, Tolvex::DaqVoltage);
    driver().AddChannel(101, Tolvex::DaqVoltage);
    driver().ParseReadings("+1.25000000E+00,-3.50000000E-01,+2.00000000E+00,+4.00000000E+00");
    // Looks the channel up anew on every call and uses the pointer untested, so it may not be
    // called once the table has been cleared.
    auto values = [this](int channel) {
        std::vector<double> v;
        for (const auto& r : driver().FindChannel(channel)->readings)
            v.push_back(r.value);
        return v;
    };
    EXPECT_EQ((std::vector<double>{1.25, 2.0}), values(101));
    EXPECT_EQ((std::vector<double>{-0.35, 4.0}), values(102));

    // Readings add up from one read-out to the next; a scan cut short keeps
    // the readings it has.
    driver().ParseReadings("+5.0E+00");
    EXPECT_EQ((std::vector<double>{1.25, 2.0, 5.0}), values(101));
    EXPECT_EQ((std::vector<double>{-0.35, 4.0}), values(102));

    // Drops the readings but leaves the channels themselves in the table, as the two lookups after
    // it need them.
    driver().ClearReadings();
    EXPECT_TRUE(values(101).empty());
    EXPECT_TRUE(values(102).empty());

    // With no channel nothing is kept, and nothing breaks.
    driver().Channels().clear();
    driver().ParseReadings("+1.0E+00,+2.0E+00");
}

TEST_F(Hp34970Test, EstimatedScanTime)
{
    for (int channel : {101, 102, 103})
        driver().AddChannel(channel, Tolvex::DaqVoltage);
    // Added up in float, one delay after the other, as the exact comparison needs the same
    // rounding; 0.3f might differ in the last bit.
    const float threeDelays = 0.1f + 0.1f + 0.1f;
    EXPECT_EQ(threeDelays, driver().EstimatedScanTime());
    driver().Trigger().count = 10;
    driver().Trigger().timer = 5;
    // Ten scans have nine intervals between them: 9 * 5 = 45 seconds on top of the delays of one
    // scan.
    EXPECT_EQ(threeDelays + 45.0f, driver().EstimatedScanTime());
    driver().Trigger().count = 0;
    EXPECT_EQ(threeDelays, driver().EstimatedScanTime());
    EXPECT_EQ(Lines{}, Sent());
}

TEST_F(Hp34970Test, FormatCommands)
{
    Tolvex::StringList commands;
    driver().Mainframe().absoluteTime = true;
    driver().Mainframe().channelTagOn = true;
    // Four commands are added in a fixed order, one for each setting, off as well as on. So
    // nothing of an earlier format stays in force in the unit, and the time type is sent even
    // while time stamps are off.
    driver().Mainframe().AppendFormatCommands(commands);
    Lines lines;
    while (commands.Count() > 0)
        lines.push_back(commands.PopFront());
    EXPECT_EQ((Lines{"FORMat:READing:TIME:TYPE ABSolute", "FORMat:READing:TIME OFF", "FORMat:READing:CHANnel ON",
                     "FORMat:READing:UNIT OFF"}),
              lines);
}

// ---- The scan chain ---------------------------------------------------------------

// Two channels, two scans, every tag on: what the unit's read-out looks like.
const char* const kTwoScans =
    "+2.34500000E+01 C,2019,08,15,12,05,52.125,101,-3.50000000E-01 VDC,2019,08,15,12,05,52.163,102,"
    "+2.34600000E+01 C,2019,08,15,12,06,02.125,101,+1.25000000E+01 VDC,2019,08,15,12,06,02.163,102";

// These settings have to agree with kTwoScans. With every tag on, a reading takes eight fields
// between commas: the value with its unit after a blank, six fields of date and time, and the
// channel. With a tag off the parser would count the fields differently.
void ConfigureTwoTaggedChannels(Hp34970& d)
{
    d.AddChannel(101, Tolvex::DaqTemperature);
    d.AddChannel(102, Tolvex::DaqVoltage);
    d.Mainframe().timeStampOn = true;
    d.Mainframe().absoluteTime = true;
    d.Mainframe().channelTagOn = true;
    d.Mainframe().unitTagOn = true;
}

void ExpectTwoScansParsed(Hp34970& d)
{
    using DaqTest::UtcSeconds;
    // A missing channel would be a null pointer here, so ConfigureTwoTaggedChannels has to run
    // first. The size checks come before any indexing; as ASSERT leaves this helper alone, the
    // calling test goes on after a failure.
    const auto& first = d.FindChannel(101)->readings;
    const auto& second = d.FindChannel(102)->readings;
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ(23.45, first[0].value);
    EXPECT_EQ("C", first[0].unit);
    EXPECT_EQ(101, first[0].channel);
    // 12:05:52.125 in August is 10:05:52 UTC: two hours back, and the fraction is dropped.
    EXPECT_EQ(UtcSeconds(2019, 8, 15, 10, 5, 52), first[0].timeStamp);
    EXPECT_EQ(23.46, first[1].value);
    EXPECT_EQ(UtcSeconds(2019, 8, 15, 10, 6, 2), first[1].timeStamp);
    EXPECT_EQ(-0.35, second[0].value);
    EXPECT_EQ("VDC", second[0].unit);
    EXPECT_EQ(102, second[0].channel);
    EXPECT_EQ(12.5, second[1].value);
    EXPECT_EQ(UtcSeconds(2019, 8, 15, 10, 6, 2), second[1].timeStamp);
}

// The status byte the session read when the instrument asked for service.
std::int32_t StatusBytePolled()
{
    // Takes the value from the bench's journal of status polls, since the simulated unit sets the
    // byte itself and a test cannot know all its bits beforehand.
    const auto polls = Visa::SimBench::Journal("viReadSTB");
    // No status byte is negative, so -1 matches nothing a receiver could have been given and the
    // comparison fails instead of passing by chance.
    if (polls.empty())
        return -1;
    const std::string& text = polls.back().arguments;
    // The byte is the last word of the recorded arguments, so the text after the last blank is
    // converted.
    return std::stoi(text.substr(text.rfind(' ') + 1));
}

TEST_F(Hp34970Test, ScanArmedServiceRequestedReadOutParsedCompletionRaised)
{
    ConfigureTwoTaggedChannels(driver());
    driver().Configure();
    // Adding 101 again gives it an empty record, which then gets one blank reading.
    // StartScan(true) has to clear it, or channel 101 would end with three readings instead of
    // two.
    driver().AddChannel(101, Tolvex::DaqTemperature).readings.push_back({});
    // Forgets what Configure sent, so the expectation below starts with the first line of
    // StartScan.
    ClearSent();
    Script("FETCh?", kTwoScans);
    CompletionReceiver receiver;
    driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);

    driver().StartScan(true);
    // The unit asks for service by itself once the "*OPC" after INIT completes.
    ASSERT_TRUE(TestSupport::PumpUntil([&receiver] { return !receiver.statusBytes.empty(); }));

    // The first eight lines arm and start the scan, the last four are the read-out. It disarms the
    // unit before fetching, and its "*ESR?" empties the event register, so the same completion
    // cannot ask for service twice.
    EXPECT_EQ((Lines{"*ESR?", "*ESE?", "*ESE 1", "*SRE?", "*SRE 32", "*OPC?", "INIT", "*OPC", "*SRE?", "*SRE 0",
                     "*ESR?", "FETCh?"}),
              Sent());
    ExpectNoUnscriptedQuery();
    ExpectTwoScansParsed(driver());
    ASSERT_EQ(1u, receiver.statusBytes.size());
    // The receiver must get the byte the session polled when service was requested, not one read
    // again later. 0x60 is bit 5, the event summary, with bit 6, the request for service.
    const std::int32_t statusByte = StatusBytePolled();
    EXPECT_EQ(statusByte, receiver.statusBytes[0]);
    EXPECT_EQ(0x60, statusByte & 0x60) << "event summary and request-service bits";
    EXPECT_EQ(std::this_thread::get_id(), receiver.threads[0]);

    // Disarmed by the read-out: nothing more arrives.
    EXPECT_EQ("0", driver().Query("*SRE?"));
}

TEST_F(Hp34970Test, ScanWithoutClearingAddsToTheReadings)
{
    ConfigureTwoTaggedChannels(driver());
    Script("FETCh?", kTwoScans);
    CompletionReceiver receiver;
    driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);
    driver().StartScan(false);
    // The first read-out has to be complete before the next scan starts, or the two would share
    // one completion and the count would not reach 2.
    ASSERT_TRUE(TestSupport::PumpUntil([&receiver] { return receiver.statusBytes.size() == 1; }));
    driver().StartScan(false);
    ASSERT_TRUE(TestSupport::PumpUntil([&receiver] { return receiver.statusBytes.size() == 2; }));
    // Two scans in each of two read-outs make four readings a channel, as StartScan(false) keeps
    // what is there.
    EXPECT_EQ(4u, driver().FindChannel(101)->readings.size());
    EXPECT_EQ(4u, driver().FindChannel(102)->readings.size());
}

TEST_F(Hp34970Test, ServiceRequestRaisedHereReadsOutBeforeItReturns)
{
    ConfigureTwoTaggedChannels(driver());
    Script("FETCh?", kTwoScans);
    CompletionReceiver receiver;
    driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);
    RaiseServiceRequestHere();
    // Checked with no pumping in between: the read-out and the completion event have both run by
    // the time the call returns.
    EXPECT_EQ((Lines{"*SRE?", "*SRE 0", "*ESR?", "FETCh?"}), Sent());
    ExpectTwoScansParsed(driver());
    EXPECT_EQ((std::vector<std::int32_t>{StatusBytePolled()}), receiver.statusBytes);
}

// A read-out date no time can hold (a garbled year or month) leaves the
// reading stamped with the PC's clock; one trace line for the read-out.
TEST_F(Hp34970Test, ReadOutDatesNoTimeHoldsAreStampedWithThePcClock)
{
    using DaqTest::UtcSeconds;
    ConfigureTwoTaggedChannels(driver());
    const std::string smallestYear = std::to_string(INT_MIN);
    // The year is the smallest that can be held by itself; the month then carries it about 179
    // million years lower. So the month has to be worked in before the range is judged.
    const std::string monthBelowTheYears = std::to_string(INT_MIN + 1900) + "," + std::to_string(INT_MIN);
    // The second and third of the four readings are garbled, one on each channel and in different
    // scans. The sound ones around them must keep their own dates and their places.
    Script("FETCh?", "+2.34500000E+01 C,2019,08,15,12,05,52.125,101,"
                     "-3.50000000E-01 VDC," + smallestYear + ",08,15,12,05,52.163,102,"
                     "+2.34600000E+01 C," + monthBelowTheYears + ",15,12,06,02.125,101,"
                     "+1.25000000E+01 VDC,2019,08,15,12,06,02.163,102");
    TestSupport::TraceLines trace;
    // The clock is read before and after the read-out, and the stamp has to lie between the two,
    // limits included, as the exact second cannot be foreseen.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    RaiseServiceRequestHere();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));

    const auto& first = driver().FindChannel(101)->readings;
    const auto& second = driver().FindChannel(102)->readings;
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ(UtcSeconds(2019, 8, 15, 10, 5, 52), first[0].timeStamp);
    EXPECT_EQ(UtcSeconds(2019, 8, 15, 10, 6, 2), second[1].timeStamp);
    for (const Tolvex::DaqReading* garbled : {&second[0], &first[1]}) {
        EXPECT_LE(before, garbled->timeStamp);
        EXPECT_GE(after, garbled->timeStamp);
    }
    // Just the date is replaced: the value of a garbled reading is kept and stays with its
    // channel.
    EXPECT_EQ(-0.35, second[0].value);
    EXPECT_EQ(23.46, first[1].value);
    EXPECT_EQ(1, trace.Count("34970 read-out: 2 reading(s)")) << ::testing::PrintToString(trace.Lines());
}

// A read-out whose read timed out or failed may end in a reading cut short
// that still looks whole: it adds no readings at all, one trace line says
// why, and the scan still completes.
TEST_F(Hp34970Test, AReadOutThatTimedOutOrFailedAddsNoReadings)
{
    struct Row {
        const char* name;
        Visa::Answer answer;
    };
    // In the first row 21 characters are "+1.25000000E+00," and "+1.23", the front of
    // "+1.23456E+00", which would pass for a whole reading of 1.23. In the second row all 17
    // characters arrive, but not the end of the message, so the driver cannot tell that nothing
    // was to follow.
    const std::vector<Row> rows = {
        {"the last reading cut short, then the time-out",
         Visa::Answer::Text("+1.25000000E+00,+1.23456E+00").CutAfter(21)},
        {"every reading whole but the end never came", Visa::Answer::Text("+1.0E+00,+2.0E+00").CutAfter(17)},
        {"an I/O error", Visa::Answer::IoError()},
        {"no answer at all", Visa::Answer::Silence()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts afresh, since the readings and the sent lines are compared as a whole
        // and must not hold any from the row before.
        Start(instrument());
        // A fatal failure inside Start leaves Start alone, so it has to be asked for here before
        // the driver is used.
        ASSERT_FALSE(HasFatalFailure());
        driver().AddChannel(101, Tolvex::DaqVoltage);
        driver().AddChannel(102, Tolvex::DaqVoltage);
        // What an earlier read-out brought stays.
        driver().ParseReadings("+5.0E+00,+6.0E+00");
        Script({Scripted("FETCh?", row.answer)});
        CompletionReceiver receiver;
        driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);
        TestSupport::TraceLines trace;

        RaiseServiceRequestHere();

        EXPECT_EQ((Lines{"*SRE?", "*SRE 0", "*ESR?", "FETCh?"}), Sent());
        auto values = [this](int channel) {
            std::vector<double> v;
            for (const auto& r : driver().FindChannel(channel)->readings)
                v.push_back(r.value);
            return v;
        };
        // Still the one value from before the failed read-out: even the readings that came whole
        // ahead of the cut are dropped.
        EXPECT_EQ((std::vector<double>{5.0}), values(101));
        EXPECT_EQ((std::vector<double>{6.0}), values(102));
        // Completion is raised once although nothing was added, so a receiver cannot take the
        // event as proof of new readings.
        EXPECT_EQ((std::vector<std::int32_t>{StatusBytePolled()}), receiver.statusBytes);
        EXPECT_EQ(1, trace.Count("FETCh?")) << ::testing::PrintToString(trace.Lines());
    }
}

// The read-out disarms the unit first, by clearing bit 5 of "*SRE": a
// register that says nothing is cleared as on 0, a cut answer is not written
// back; the read-out follows either way.
TEST_F(Hp34970Test, AReadOutClearsASilentEnableRegisterAndLeavesACutOne)
{
    // Calls the session's handler the way VISA does. The driver travels as an untyped pointer and
    // comes back as VisaScpi, so it has to be cast to that base first; a pointer to the derived
    // class could carry a different address.
    const auto serviceRequest = [](Hp34970& d) {
        Tolvex::VisaScpi::OnServiceRequest(VI_NULL, VI_EVENT_SERVICE_REQ, VI_NULL, static_cast<Tolvex::VisaScpi*>(&d));
    };
    // No channel is set up, so the fetched value is kept nowhere; the rows are about the traffic.
    // In the cut row "*SRE 0" is missing while "*ESR?" and "FETCh?" still follow.
    RunSetters({
        {"a time-out before a byte", serviceRequest, {"*SRE?", "*SRE 0", "*ESR?", "FETCh?"},
         {{"*SRE?", Visa::Answer::Silence()}, {"FETCh?", "+1.0E+00"}}},
        {"a read that fails before a byte", serviceRequest, {"*SRE?", "*SRE 0", "*ESR?", "FETCh?"},
         {{"*SRE?", Visa::Answer::IoError()}, {"FETCh?", "+1.0E+00"}}},
        {"\"1\" of \"160\", then the time-out", serviceRequest, {"*SRE?", "*ESR?", "FETCh?"},
         {{"*SRE?", Visa::Answer::Text("160").CutAfter(1)}, {"FETCh?", "+1.0E+00"}}},
    });
}

TEST_F(Hp34970Test, ServiceRequestWithNoReceiverStillReadsOut)
{
    ConfigureTwoTaggedChannels(driver());
    Script("FETCh?", kTwoScans);
    // Nothing is connected to the completion event, so raising it must do no harm and the readings
    // must be stored regardless.
    RaiseServiceRequestHere();
    ExpectTwoScansParsed(driver());
}

// Who is told the session closes, and whether the data-acquisition driver
// was still whole then.
struct ClosingWatch {
    // While an object is being destroyed its dynamic type falls back to the base whose destructor
    // is running. The cast thus gives null as soon as the Hp34970 part is gone, which shows how
    // far the destruction has come.
    void OnClosing(Sylvarn::NotifyEvent&) { whole.push_back(dynamic_cast<Hp34970*>(session) != nullptr); }
    // Not owned; it has to be set before the session can close, as the handler casts it at once.
    Tolvex::VisaScpi* session = nullptr;
    std::vector<bool> whole;
};

// The destructor closes the session first, as every driver that answers
// service requests does: a request or a notification of the closing session
// finds the driver whole, never half gone.
TEST_F(Hp34970Test, DestructionClosesTheSessionWhileTheDriverIsWhole)
{
    // The test builds a driver of its own, because the fixture's one has to live on until the
    // fixture is torn down.
    auto unit = std::make_unique<Hp34970>();
    unit->SetResources({TestSupport::RecordOf(instrument())});
    unit->Open();
    ASSERT_TRUE(unit->IsOpen());
    ClosingWatch watch;
    watch.session = unit.get();
    unit->ClosingEvent.Connect(&watch, &ClosingWatch::OnClosing);

    // Destroyed by hand while the watch still exists. Left to the end of the scope the order would
    // be reversed: the watch, declared later, would go first and the event would call a dead
    // object.
    unit.reset();

    // Guards the call to front() and fails the test if no closing was announced at all. The first
    // notification is the one that counts here.
    ASSERT_FALSE(watch.whole.empty());
    EXPECT_TRUE(watch.whole.front());
}

class Hp34970Probe : public TestSupport::DriverFixture<LockProbeHp34970> {
protected:
    DaqTest::ScopedTimeZone zone_{DaqTest::kCentralEurope};
};

TEST_F(Hp34970Probe, CompletionCarriesTheStatusByteItWasGiven)
{
    ConfigureTwoTaggedChannels(driver());
    Script("FETCh?", kTwoScans);
    CompletionReceiver receiver;
    driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);
    // Both bytes must come through unchanged. The second has no bit set and still completes, so
    // the handler does not judge by the byte whether a read-out is due.
    driver().ServiceRequest(0x61);
    driver().ServiceRequest(0x00);
    EXPECT_EQ((std::vector<std::int32_t>{0x61, 0x00}), receiver.statusBytes);
}

TEST_F(Hp34970Probe, EveryReadFollowsItsWriteUnderTheInstrumentMutex)
{
    Script({
        {"SYSTem:CTYPe? 100", "HEWLETT-PACKARD,34905A,0,1.0"},
        {"DIAGnostic:RELay:CYCLes? (@111:114)", "1,2,3,4"},
        {"DIAGnostic:RELay:CYCLes? (@121:124)", "5,6,7,8"},
        {"SYSTem:CTYPe? 200", "0"},
        {"SYSTem:CTYPe? 300", "0"},
        {"DIAGnostic:DMM:CYCLes?", "1"},
        {"SOURce:DIGital:STATe? (@301)", "1"},
        {"SYSTem:DATE?", "2019,03,07"},
        {"SYSTem:TIME?", "09,05,04"},
        {"SYSTem:TIME:SCAN?", "2019,03,07,09,05,04"},
        {"FETCh?", kTwoScans},
    });
    // Opened again now that the answers are scripted, so that the card discovery gets real card
    // types and goes through its relay queries too.
    driver().Close();
    driver().Open();
    ConfigureTwoTaggedChannels(driver());
    driver().Configure();
    driver().Mainframe().DigitalState(301);
    driver().Mainframe().Clock();
    driver().Mainframe().ScanStartTime();
    // Sends a command rather than a query, but waits for "*OPC?" first, and that read must hold
    // the lock as well.
    driver().Mainframe().ResetCard(100);
    driver().ServiceRequest(0x60);
    ExpectNoUnscriptedQuery();
    // Shows that the discovery really ran through both relay groups, so their reads are among
    // those checked below.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), driver().Mainframe().slotTable[100].relayCycles);
    // Without a recorded read the loop below would pass without checking anything.
    ASSERT_FALSE(driver().readsUnderLock.empty());
    for (std::size_t i = 0; i < driver().readsUnderLock.size(); ++i)
        EXPECT_TRUE(driver().readsUnderLock[i]) << "read " << i << " ran without the lock of its write";
}

class Hp34970Closed : public TestSupport::ClosedDriverFixture<Hp34970> {};

TEST_F(Hp34970Closed, SendsNothingAndFallsBack)
{
    // Rows with a value name what a query falls back to on a closed session; the others have to be
    // silent. DiscoverCards still lists its three slots. The estimate of 0.0 needs an empty
    // channel table, so the channel added in the first row must not carry over to that one.
    RunClosed({
        {"configure", [](Hp34970& d) {
             d.AddChannel(101, Tolvex::DaqVoltage);
             d.Configure();
         }},
        {"start scan", [](Hp34970& d) { d.StartScan(true); }},
        {"monitor", [](Hp34970& d) { d.Mainframe().Monitor(101); }},
        {"open channels", [](Hp34970& d) { d.Mainframe().OpenChannels("(@101)"); }},
        {"close channels", [](Hp34970& d) { d.Mainframe().CloseChannels("(@101)", true); }},
        {"reset card", [](Hp34970& d) { d.Mainframe().ResetCard(100); }},
        {"digital byte", [](Hp34970& d) { d.Mainframe().WriteDigitalByte(301, 1); }},
        {"DAC voltage", [](Hp34970& d) { d.Mainframe().SetDacVoltage(304, 1.0f); }},
        {"set clock", [](Hp34970& d) { d.Mainframe().SetClock(0); }},
        {"digital state", [](Hp34970& d) { return d.Mainframe().DigitalState(301); }, 0},
        {"clock", [](Hp34970& d) { return static_cast<double>(d.Mainframe().Clock()); }, 0.0},
        {"scan start", [](Hp34970& d) { return static_cast<double>(d.Mainframe().ScanStartTime()); }, 0.0},
        {"discover cards",
         [](Hp34970& d) {
             d.Mainframe().DiscoverCards();
             return static_cast<int>(d.Mainframe().slotTable.size());
         },
         3},
        {"estimate", [](Hp34970& d) { return static_cast<double>(d.EstimatedScanTime()); }, 0.0},
    });
}

TEST_F(Hp34970Closed, ServiceRequestOnAClosedSessionParsesNothingButCompletes)
{
    driver().AddChannel(101, Tolvex::DaqVoltage);
    CompletionReceiver receiver;
    driver().ScanCompletionHandler.Connect(&receiver, &CompletionReceiver::OnScanCompleted);
    // Calls the handler directly, as a closed session has no instrument that could ask for
    // service.
    Tolvex::VisaScpi::OnServiceRequest(VI_NULL, VI_EVENT_SERVICE_REQ, VI_NULL,
                                       static_cast<Tolvex::VisaScpi*>(&driver()));
    EXPECT_EQ(Lines{}, Sent());
    EXPECT_TRUE(driver().FindChannel(101)->readings.empty());
    // The event is raised even with nothing read, so whoever waits for completion is not left
    // waiting. Just the number of calls is checked, not the byte, as a closed session has no
    // status to poll.
    EXPECT_EQ(1u, receiver.statusBytes.size());
}

} // namespace
