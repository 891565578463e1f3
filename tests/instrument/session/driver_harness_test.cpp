// The driver test harness on two small drivers of a made-up signal source:
// its three tables pass on a driver that does what the rows say and fail on
// rows that say otherwise, drivers open on the instrument and bus their test
// chooses, typed tests run over several drivers, and service requests reach
// a driver raised from the test's thread or from the instrument's.
#include "tests/support/DriverFixture.h"
#include "tests/support/KernelThreadId.h"

#include "foundation/events/Event.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using TestSupport::Bus;
using TestSupport::Lines;
using TestSupport::Reading;
using TestSupport::Scripted;
using TestSupport::SimulatedInstrument;

// What the drivers below share, as a category interface does.
class SignalSource : public Tolvex::VisaScpi {
public:
    virtual void SetFrequency(double hertz) = 0;
    // 0 when the instrument does not answer.
    virtual double Frequency() = 0;

protected:
    // Writes up to 15 significant digits without trailing zeros: 1000 stays "1000", and
    // 1234567.89012345 keeps all its digits. From 1E+15 up the stream changes to exponent form.
    static std::string Number(double value)
    {
        std::ostringstream text;
        // A new stream takes the global locale, which could write a decimal comma or group the
        // digits.
        text.imbue(std::locale::classic());
        // The default of 6 digits would send 1234567.89012345 as 1.23457e+06.
        text.precision(15);
        text << value;
        return text.str();
    }
};

class TestSource : public SignalSource {
public:
    // Connected in the constructor, so that the handler is in place before the session can open
    // and a request arrive.
    TestSource() { ServiceRequestEvent.Connect(this, &TestSource::OnServiceRequest); }
    // A service request may be on its way while the driver goes: the
    // session's events end before the members its handler uses.
    ~TestSource() override { Close(); }

    void SetFrequency(double hertz) override { Write("FREQ " + Number(hertz)); }
    // An empty answer, which is what a closed or silent session gives, holds no number, and strtod
    // makes it 0.
    double Frequency() override { return std::strtod(Query("FREQ?").c_str(), nullptr); }
    bool OutputEnabled()
    {
        const std::string answer = Query("OUTP?");
        return answer == "1" || answer == "ON";
    }
    std::string Waveform() { return Query("FUNC?"); }
    int BurstCycles() { return std::atoi(Query("BURS:NCYC?").c_str()); }
    unsigned ServiceRequestMask() { return static_cast<unsigned>(std::strtoul(Query("*SRE?").c_str(), nullptr, 10)); }
    // The instrument asks for service when the operations so far are complete.
    void Arm()
    {
        // Lets bit 0 (operation complete) of the event status register through to bit 5 (32) of
        // the status byte, which the next line allows to request service. Both enables go out
        // before INIT so that no completion is missed, and *OPC after it so that it marks the end
        // of what INIT started.
        Write("*ESE 1");
        Write("*SRE 32");
        Write("INIT");
        Write("*OPC");
    }

    // One entry for each request handled; fetchThreads holds, at the same index, the thread that
    // handled it.
    std::vector<double> fetched;
    std::vector<std::thread::id> fetchThreads;

private:
    // Sends a query from inside the handler, so a test has to script an answer to "FETC?" before
    // it raises the request.
    void OnServiceRequest(Tolvex::ProcessCompletionEvent&)
    {
        fetched.push_back(std::strtod(Query("FETC?").c_str(), nullptr));
        fetchThreads.push_back(std::this_thread::get_id());
    }
};

// An older model with its own command texts, on a serial port.
class LegacySource : public SignalSource {
public:
    void SetFrequency(double hertz) override { Write("FR " + Number(hertz) + " HZ"); }
    double Frequency() override { return std::strtod(Query("FR?").c_str(), nullptr); }
};

} // namespace

// A specialization has to stand in a namespace that encloses the template, hence the break in the
// unnamed namespace, and ahead of the first use for LegacySource, which is in the typed tests.
template <>
struct TestSupport::InstrumentOf<LegacySource> {
    static SimulatedInstrument Get() { return {Bus::Serial, "ACME,OLD10,SN7,0.9"}; }
};

namespace {

// The failures the statement reports, caught so that they do not fail the
// test that asks for them.
std::vector<std::string> FailuresOf(const std::function<void()>& statement)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Failures raised on this thread go to results. The inner scope ends the interception
        // before they are read, so later failures reach the real reporter again.
        statement();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

class DriverHarness : public TestSupport::DriverFixture<TestSource> {
public:
    // The table of wrong rows runs them from outside the fixture.
    using DriverFixture::RunClosed;
    using DriverFixture::RunGetters;
    using DriverFixture::RunSetters;
};

TEST_F(DriverHarness, SettersSendExactlyTheirLines)
{
    // A row is a name, the call, the exact lines expected and, where the call asks something, the
    // scripted answers. The last row reads 1.5E+03 and sends twice that, 3000.
    RunSetters({
        {"frequency", [](TestSource& s) { s.SetFrequency(1000); }, {"FREQ 1000"}},
        {"frequency of fifteen digits", [](TestSource& s) { s.SetFrequency(1234567.89012345); },
         {"FREQ 1234567.89012345"}},
        {"arming, in order", [](TestSource& s) { s.Arm(); }, {"*ESE 1", "*SRE 32", "INIT", "*OPC"}},
        {"a query on the way is answered", [](TestSource& s) { s.SetFrequency(2 * s.Frequency()); },
         {"FREQ?", "FREQ 3000"}, {{"FREQ?", "1.5E+03"}}},
    });
}

TEST_F(DriverHarness, GettersSendTheirQueryAndParseTheAnswer)
{
    // A row compares both the lines sent and the value returned. The value's type counts as well,
    // hence 1500.0, 12 and 0u. Silence is scripted explicitly, because a query left without a
    // scripted answer fails the row even if the fall-back value matches.
    RunGetters({
        {"frequency", {{"FREQ?", "+1.5E+03"}}, [](TestSource& s) { return s.Frequency(); }, {"FREQ?"}, 1500.0},
        {"frequency near", {{"FREQ?", "0.30000000000000004"}}, [](TestSource& s) { return s.Frequency(); },
         {"FREQ?"}, Reading::Near(0.3, 1e-12)},
        {"output as 1", {{"OUTP?", "1"}}, [](TestSource& s) { return s.OutputEnabled(); }, {"OUTP?"}, true},
        {"output as OFF", {{"OUTP?", "OFF"}}, [](TestSource& s) { return s.OutputEnabled(); }, {"OUTP?"}, false},
        {"waveform text", {{"FUNC?", "SIN"}}, [](TestSource& s) { return s.Waveform(); }, {"FUNC?"}, "SIN"},
        {"burst cycles", {{"BURS:NCYC?", "12"}}, [](TestSource& s) { return s.BurstCycles(); }, {"BURS:NCYC?"}, 12},
        {"the status registers answer unscripted", {}, [](TestSource& s) { return s.ServiceRequestMask(); },
         {"*SRE?"}, 0u},
        {"answers in turn", {{"FREQ?", "1"}, {"FREQ?", "2"}},
         [](TestSource& s) { return s.Frequency() + 10 * s.Frequency(); }, {"FREQ?", "FREQ?"}, 21.0},
        {"a silent instrument gives the fall-back", {{"FREQ?", Visa::Answer::Silence()}},
         [](TestSource& s) { return s.Frequency(); }, {"FREQ?"}, 0.0},
    });
}

TEST_F(DriverHarness, ClosedDriverSendsNothingAndFallsBack)
{
    // Setter rows have no value to compare; for them it matters that nothing is sent. The getters
    // return what they make of an empty answer: 0.0, "" and false.
    RunClosed({
        {"frequency", [](TestSource& s) { return s.Frequency(); }, 0.0},
        {"waveform", [](TestSource& s) { return s.Waveform(); }, ""},
        {"output", [](TestSource& s) { return s.OutputEnabled(); }, false},
        {"set frequency", [](TestSource& s) { s.SetFrequency(1000); }},
        {"arming", [](TestSource& s) { s.Arm(); }},
    });
}

// A runner that compared nothing would pass every table: each row below is
// wrong in one way, and its runner must say so.
struct WrongRow {
    const char* name;
    std::function<void(DriverHarness&)> run;
    const char* failure; // part of the failure message
};

TEST_F(DriverHarness, RunnersFailOnRowsTheDriverDoesNotMeet)
{
    auto set = [](TestSource& s) { s.SetFrequency(1000); };
    auto frequency = [](TestSource& s) { return s.Frequency(); };
    // Several rows are right in all but one respect, so that a single check must catch them: the
    // int 1500 equals the double answer in value and differs only in type.
    const std::vector<WrongRow> rows = {
        {"a setter's wrong line", [&](DriverHarness& h) { h.RunSetters({{"set", set, {"FREQ 999"}}}); }, "FREQ 999"},
        {"a setter's missing line",
         [&](DriverHarness& h) { h.RunSetters({{"arm", [](TestSource& s) { s.Arm(); }, {"*ESE 1", "*SRE 32", "INIT"}}}); },
         "*OPC"},
        {"a setter's extra line", [&](DriverHarness& h) { h.RunSetters({{"set", set, {"FREQ 1000", "FREQ 1000"}}}); },
         "{ \"FREQ 1000\", \"FREQ 1000\" }"},
        {"a getter's wrong value",
         [&](DriverHarness& h) { h.RunGetters({{"get", {{"FREQ?", "1500"}}, frequency, {"FREQ?"}, 1000.0}}); },
         "expected double 1000, got double 1500"},
        {"a getter's value of another kind",
         [&](DriverHarness& h) { h.RunGetters({{"get", {{"FREQ?", "1500"}}, frequency, {"FREQ?"}, 1500}}); },
         "expected int 1500, got double 1500"},
        {"a getter's value outside the tolerance",
         [&](DriverHarness& h) {
             // 1500.1 is 0.1 away, twice the tolerance. The message prints 17 significant digits,
             // hence 1500.0999999999999.
             h.RunGetters({{"get", {{"FREQ?", "1500.1"}}, frequency, {"FREQ?"}, Reading::Near(1500, 0.05)}});
         },
         "got double 1500.0999999999999"},
        {"a getter's wrong line",
         [&](DriverHarness& h) { h.RunGetters({{"get", {{"FREQ?", "1500"}}, frequency, {"FRQ?"}, 1500.0}}); },
         "FRQ?"},
        {"a getter that passes on the time-out's fall-back",
         [&](DriverHarness& h) { h.RunGetters({{"get", {}, frequency, {"FREQ?"}, 0.0}}); },
         "no answer was scripted for { \"FREQ?\" }"},
        {"a setter's unscripted query",
         [&](DriverHarness& h) {
             // The unanswered query reads as 0 and 2 * 0 is sent as "FREQ 0", so the lines match
             // and only the missing answer can fail the row.
             h.RunSetters({{"double", [](TestSource& s) { s.SetFrequency(2 * s.Frequency()); }, {"FREQ?", "FREQ 0"}}});
         },
         "no answer was scripted for { \"FREQ?\" }"},
        {"a closed driver's wrong fall-back",
         [&](DriverHarness& h) { h.RunClosed({{"get", frequency, 1.0}}); }, "expected double 1, got double 0"},
        {"a closed driver that sends",
         [&](DriverHarness& h) {
             h.RunClosed({{"open and set", [](TestSource& s) {
                               s.Open();
                               s.SetFrequency(1000);
                           }}});
         },
         "FREQ 1000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> failures = FailuresOf([&] { row.run(*this); });
        // No failure at all means the runner missed the wrong row; this ends the test, and the
        // rows after it are not run.
        ASSERT_FALSE(failures.empty());
        bool named = false;
        for (const std::string& failure : failures)
            named = named || failure.find(row.failure) != std::string::npos;
        // One matching message is enough, as a wrong row may fail more than one check.
        EXPECT_TRUE(named) << ::testing::PrintToString(failures);
    }
}

TEST_F(DriverHarness, SentLinesAreExactAndClearable)
{
    // Sent() splits at the line feed alone: the carriage return stays in "A\r", and "B" counts as
    // a line without a terminator.
    driver().WriteRaw("A\r\nB");
    EXPECT_EQ("A\r\nB", SentBytes());
    EXPECT_EQ((Lines{"A\r", "B"}), Sent());
    ClearSent();
    EXPECT_EQ(Lines{}, Sent());
    driver().SetFrequency(5);
    EXPECT_EQ((Lines{"FREQ 5"}), Sent());
}

struct BusRow {
    Bus bus;
    std::uint32_t interfaceType;
};

TEST_F(DriverHarness, OpensOnTheBusAndIdentityTheTestChooses)
{
    const std::vector<BusRow> rows = {
        {Bus::Usb, VI_INTF_USB}, {Bus::Gpib, VI_INTF_GPIB}, {Bus::Serial, VI_INTF_ASRL}, {Bus::Tcpip, VI_INTF_TCPIP}};
    for (const auto& row : rows) {
        SCOPED_TRACE(TestSupport::DescriptorOf(row.bus));
        // Starts anew for each row, so that the lines checked below are this row's alone.
        Start({row.bus, "Maker,MODEL9, SN42 ,2.5"});
        // A fatal failure inside Start would return only from Start, so the loop has to ask for
        // it.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(row.interfaceType, driver().SelectedResource().interfaceType);
        EXPECT_EQ(row.interfaceType, driver().AttributeValue(VI_ATTR_INTF_TYPE));
        // The record holds the identity's fields without the blanks around them (" SN42 " gives
        // "SN42"), while Identify returns the answer unchanged.
        EXPECT_EQ("MODEL9", driver().SelectedResource().model);
        EXPECT_EQ("SN42", driver().SelectedResource().serialNumber);
        EXPECT_EQ("Maker,MODEL9, SN42 ,2.5", driver().Identify());
        driver().SetFrequency(1);
        // Reading the record and the attribute sent nothing; "*IDN?" comes from Identify alone.
        EXPECT_EQ((Lines{"*IDN?", "FREQ 1"}), Sent());
        ExpectNoUnscriptedQuery();
    }
}

// ---- Service requests ---------------------------------------------------------

TEST_F(DriverHarness, ServiceRequestRaisedHereRunsTheDriverBeforeItReturns)
{
    // Scripted first, since the handler has already sent its query by the time the raise returns.
    Script("FETC?", "+1.25E+00");
    RaiseServiceRequestHere();
    EXPECT_EQ((std::vector<double>{1.25}), driver().fetched);
    EXPECT_EQ((std::vector<std::thread::id>{std::this_thread::get_id()}), driver().fetchThreads);
    EXPECT_EQ((Lines{"FETC?"}), Sent());
    // The handler read the status byte, as the library's thread does.
    EXPECT_EQ(1u, Visa::SimBench::Journal("viReadSTB").size());
}

TEST_F(DriverHarness, ServiceRequestFromTheInstrumentArrivesOnTheGuiThread)
{
    Script("FETC?", "+2.5E+00");
    // The handler runs on this thread, but the request starts on another, so the call waits until
    // a value has been stored.
    ASSERT_TRUE(RaiseServiceRequestFromInstrument([&] { return !driver().fetched.empty(); }));
    EXPECT_EQ((std::vector<double>{2.5}), driver().fetched);
    EXPECT_EQ((std::vector<std::thread::id>{std::this_thread::get_id()}), driver().fetchThreads);
    const auto polls = Visa::SimBench::Journal("viReadSTB");
    ASSERT_EQ(1u, polls.size());
    // The status byte is read on another thread, and the driver's handler runs here. The journal's
    // thread is compared with a kernel thread id, not with a std::thread::id as above.
    EXPECT_NE(TestSupport::KernelThreadId(), polls[0].thread);

    // A driver that arms the status registers gets the request the
    // instrument raises by itself once the operations are complete.
    driver().fetched.clear();
    // Drops the first round's "FETC?", which the exact comparison below would count.
    ClearSent();
    driver().Arm();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !driver().fetched.empty(); }));
    EXPECT_EQ((std::vector<double>{2.5}), driver().fetched);
    EXPECT_EQ((Lines{"*ESE 1", "*SRE 32", "INIT", "*OPC", "FETC?"}), Sent());
}

// ---- Typed tests over several drivers -------------------------------------------

template <class Driver>
class SignalSources : public TestSupport::DriverFixture<Driver> {};

using SourceTypes = ::testing::Types<TestSource, LegacySource>;
TYPED_TEST_SUITE(SignalSources, SourceTypes);

// In the typed tests the fixture is a base that depends on TypeParam, so its members are found
// only through this->.
TYPED_TEST(SignalSources, OpenOnTheirOwnInstrument)
{
    const SimulatedInstrument instrument = TestSupport::InstrumentOf<TypeParam>::Get();
    EXPECT_TRUE(this->driver().IsOpen());
    EXPECT_EQ(this->Descriptor(), this->driver().SelectedResource().resourceName);
    EXPECT_EQ(instrument.identity, this->driver().Identify());
}

TYPED_TEST(SignalSources, SendNothingWhileClosed)
{
    // The lambdas take the common base, so one table serves both drivers.
    this->RunClosed({
        {"frequency", [](SignalSource& s) { return s.Frequency(); }, 0.0},
        {"set frequency", [](SignalSource& s) { s.SetFrequency(1000); }},
        {"identity", [](SignalSource& s) { return s.Identify(); }, ""},
    });
}

TYPED_TEST(SignalSources, FrequencyGoesOutAndComesBack)
{
    // Each driver's own texts; the rule (what is set is what is read) is common.
    const bool legacy = std::is_same_v<TypeParam, LegacySource>;
    const std::string query = legacy ? "FR?" : "FREQ?";
    this->RunSetters({{"set", [](SignalSource& s) { s.SetFrequency(250000); },
                       {legacy ? "FR 250000 HZ" : "FREQ 250000"}}});
    // The expected value is written 250000.0 because Frequency returns a double, and an int would
    // differ in type.
    this->RunGetters({{"get", {{query, "250000"}}, [](SignalSource& s) { return s.Frequency(); }, {query}, 250000.0}});
}

class ClosedHarness : public TestSupport::ClosedDriverFixture<TestSource> {};

TEST_F(ClosedHarness, ConstructsTheDriverWithItsRecordButDoesNotOpenIt)
{
    EXPECT_FALSE(driver().IsOpen());
    EXPECT_EQ(Descriptor(), driver().SelectedResource().resourceName);
    driver().Open();
    EXPECT_TRUE(driver().IsOpen());
    // A count of one after Open also shows that construction opened nothing.
    EXPECT_EQ(1u, Visa::SimBench::Journal("viOpen").size());
    // Opening sends no command, not even "*IDN?".
    EXPECT_EQ(Lines{}, Sent());
}

} // namespace
