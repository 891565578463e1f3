// The driver test harness: opens any driver (a class derived from
// Tolvex::VisaScpi) on one simulated instrument and runs its protocol tables.
//
//   class MyDriverTest : public TestSupport::DriverFixture<MyDriver> {};
//
//   TEST_F(MyDriverTest, Setters)
//   {
//       RunSetters({
//           {"frequency", [](MyDriver& d) { d.SetFrequency(1000); }, {"FREQ 1000"}},
//       });
//   }
//   TEST_F(MyDriverTest, Getters)
//   {
//       RunGetters({
//           {"frequency", {{"FREQ?", "1.5E+03"}}, [](MyDriver& d) { return d.Frequency(); }, {"FREQ?"}, 1500.0},
//       });
//   }
//   TEST_F(MyDriverTest, ClosedSession)
//   {
//       RunClosed({
//           {"frequency", [](MyDriver& d) { return d.Frequency(); }, 0.0},
//           {"set frequency", [](MyDriver& d) { d.SetFrequency(1000); }},
//       });
//   }
//
// Every row runs on a fresh bench and a freshly constructed driver, so no
// row sees what another scripted or set. The driver is constructed on the
// test's main thread, which is the GUI thread of the test program: its
// thunked events are delivered there.
//
// Time on the bench is scaled down a million times: a query the instrument
// does not answer ends at once with the time-out and the driver's fall-back,
// and the runners fail such a row unless it scripted that silence itself.
#pragma once

#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace TestSupport {

using Lines = std::vector<std::string>;

// A 5000 ms time-out lasts 5 us.
constexpr double kDriverTimeScale = 1e-6;

// ---- The simulated instrument ------------------------------------------------

enum class Bus { Usb, Gpib, Serial, Tcpip };

struct SimulatedInstrument {
    Bus bus = Bus::Usb;
    // The answer to "*IDN?"; its fields also fill the resource record.
    std::string identity = "ACME,SIM1000,SN0001,1.0";
};

// The instrument a driver's fixture opens it on, unless the fixture says
// otherwise. A test specializes it for a driver whose instrument needs its
// own identity or bus, so that typed tests over several drivers open each on
// its own instrument:
//   template <> struct TestSupport::InstrumentOf<Hp33220> {
//       static SimulatedInstrument Get() { return {Bus::Gpib, "Agilent Technologies,33220A,0,1.0"}; }
//   };
template <class Driver>
struct InstrumentOf {
    static SimulatedInstrument Get() { return SimulatedInstrument{}; }
};

inline std::string DescriptorOf(Bus bus)
{
    switch (bus) {
    case Bus::Gpib: return "GPIB0::10::INSTR";
    case Bus::Serial: return "ASRL1::INSTR";
    case Bus::Tcpip: return "TCPIP0::192.0.2.10::inst0::INSTR";
    case Bus::Usb: break;
    }
    return "USB0::0x5A5A::0x0001::SN0001::INSTR";
}

// The record a discovery would have listed for the instrument.
inline ResourceRecord RecordOf(const SimulatedInstrument& instrument)
{
    static const std::map<Bus, std::uint32_t> types = {
        {Bus::Usb, VI_INTF_USB}, {Bus::Gpib, VI_INTF_GPIB}, {Bus::Serial, VI_INTF_ASRL}, {Bus::Tcpip, VI_INTF_TCPIP}};
    ResourceRecord record;
    record.resourceName = DescriptorOf(instrument.bus);
    record.interfaceType = types.at(instrument.bus);
    record.interfaceName = Tolvex::VisaScpi::InterfaceName(record.interfaceType);
    record.interfaceNumber = instrument.bus == Bus::Gpib ? 10 : instrument.bus == Bus::Serial ? 1 : 0;
    std::vector<std::string> fields;
    std::istringstream identity(instrument.identity);
    for (std::string field; std::getline(identity, field, ',');)
        fields.push_back(Tolvex::VisaScpi::Trimmed(field));
    fields.resize(4);
    record.manufacturer = fields[0];
    record.model = fields[1];
    record.serialNumber = fields[2];
    record.firmware = fields[3];
    return record;
}

// ---- Values and scripts --------------------------------------------------------

// What an operation returned (nothing, a number, a switch or a text), or
// what a row expects of it. A double is compared exactly unless the row gives
// a tolerance with Near; values of different kinds never match.
class Reading {
public:
    enum class Kind { Nothing, Double, Int, Unsigned, Bool, Text };

    Reading() = default;
    Reading(double value) : kind_(Kind::Double), number_(value) {}
    Reading(int value) : kind_(Kind::Int), integer_(value) {}
    Reading(unsigned value) : kind_(Kind::Unsigned), integer_(value) {}
    Reading(bool value) : kind_(Kind::Bool), integer_(value ? 1 : 0) {}
    Reading(std::string value) : kind_(Kind::Text), text_(std::move(value)) {}
    Reading(const char* value) : Reading(std::string(value)) {}

    static Reading Near(double value, double tolerance)
    {
        Reading reading(value);
        reading.tolerance_ = tolerance;
        return reading;
    }

    // This (the expected reading) matches what an operation returned.
    bool Matches(const Reading& got) const
    {
        if (kind_ != got.kind_)
            return false;
        switch (kind_) {
        case Kind::Nothing: return true;
        case Kind::Double:
            if (std::isnan(number_) || std::isnan(got.number_))
                return std::isnan(number_) && std::isnan(got.number_);
            return tolerance_ > 0 ? std::fabs(number_ - got.number_) <= tolerance_ : number_ == got.number_;
        case Kind::Text: return text_ == got.text_;
        default: return integer_ == got.integer_;
        }
    }

    friend std::ostream& operator<<(std::ostream& out, const Reading& r)
    {
        switch (r.kind_) {
        case Kind::Nothing: return out << "nothing";
        case Kind::Double: {
            std::ostringstream text;
            text.precision(17);
            text << r.number_;
            out << "double " << text.str();
            return r.tolerance_ > 0 ? out << " +- " << r.tolerance_ : out;
        }
        case Kind::Int: return out << "int " << r.integer_;
        case Kind::Unsigned: return out << "unsigned " << r.integer_;
        case Kind::Bool: return out << (r.integer_ != 0 ? "true" : "false");
        case Kind::Text: return out << "text \"" << r.text_ << "\"";
        }
        return out;
    }

private:
    Kind kind_ = Kind::Nothing;
    double number_ = 0.0;
    double tolerance_ = 0.0;
    long long integer_ = 0;
    std::string text_;
};

// An operation on the driver, written as a lambda taking the driver (or one of
// its bases) by reference; whatever it returns becomes a Reading.
template <class Driver>
class Operation {
public:
    template <class F, class = std::enable_if_t<std::is_invocable_v<const F&, Driver&>>>
    Operation(F f)
        : run_([f = std::move(f)](Driver& driver) -> Reading {
              if constexpr (std::is_void_v<std::invoke_result_t<const F&, Driver&>>) {
                  f(driver);
                  return Reading();
              } else {
                  return Reading(f(driver));
              }
          })
    {
    }

    Reading operator()(Driver& driver) const { return run_(driver); }

private:
    std::function<Reading(Driver&)> run_;
};

// One answer of the instrument to one exact command line (without its line
// feed). A text answer gets the line feed that ends a response.
struct Scripted {
    Scripted(std::string command, const std::string& text) : line(std::move(command)), answer(Visa::Answer::Text(text)) {}
    Scripted(std::string command, Visa::Answer scripted) : line(std::move(command)), answer(std::move(scripted)) {}

    std::string line;
    Visa::Answer answer;
};

// ---- The rows of the three tables ------------------------------------------------

// The operation sends exactly these lines, in this order. Queries it makes on
// the way (a read-modify-write) are answered by the scripted answers.
template <class Driver>
struct SetterRow {
    SetterRow(std::string rowName, Operation<Driver> rowOperation, Lines rowSent, std::vector<Scripted> rowAnswers = {})
        : name(std::move(rowName)), operation(std::move(rowOperation)), sent(std::move(rowSent)),
          answers(std::move(rowAnswers))
    {
    }

    std::string name;
    Operation<Driver> operation;
    Lines sent;
    std::vector<Scripted> answers;
};

// With these answers scripted, the operation sends exactly these lines and
// returns the expected value.
template <class Driver>
struct GetterRow {
    std::string name;
    std::vector<Scripted> answers;
    Operation<Driver> operation;
    Lines sent;
    Reading expected;
};

// On a driver that was never opened, the operation sends nothing and returns
// its fall-back (nothing, for an operation without a result).
template <class Driver>
struct ClosedRow {
    ClosedRow(std::string rowName, Operation<Driver> rowOperation, Reading rowFallback = Reading())
        : name(std::move(rowName)), operation(std::move(rowOperation)), fallback(std::move(rowFallback))
    {
    }

    std::string name;
    Operation<Driver> operation;
    Reading fallback;
};

// ---- The fixture -------------------------------------------------------------

template <class Driver>
class DriverFixture : public SimBenchFixture {
    static_assert(std::is_base_of_v<Tolvex::VisaScpi, Driver>, "a driver is a Tolvex::VisaScpi");

protected:
    using SetterTable = std::vector<SetterRow<Driver>>;
    using GetterTable = std::vector<GetterRow<Driver>>;
    using ClosedTable = std::vector<ClosedRow<Driver>>;

    // The instrument SetUp opens the driver on.
    virtual SimulatedInstrument Instrument() const { return InstrumentOf<Driver>::Get(); }
    // False: SetUp constructs the driver and gives it its resource, but does not open it.
    virtual bool OpenAtStart() const { return true; }

    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Start(Instrument(), OpenAtStart());
    }

    void TearDown() override
    {
        driver_.reset();
        SimBenchFixture::TearDown();
    }

    // A fresh bench with the instrument alone, and a new driver given its
    // record; opened (and asserted open) when asked. The lines and calls of
    // the opening are forgotten.
    void Start(const SimulatedInstrument& instrument, bool open = true)
    {
        driver_.reset();
        Visa::SimBench::Reset();
        Visa::SimBench::SetTimeScale(kDriverTimeScale);
        instrument_ = instrument;
        Visa::ResourceDefinition resource;
        resource.descriptor = DescriptorOf(instrument.bus);
        resource.instrument = Visa::InstrumentDefinition();
        resource.instrument->identity = instrument.identity;
        Visa::BenchDefinition bench;
        bench.local.push_back(resource);
        Visa::SimBench::Load(bench);
        silentLines_.clear();

        driver_ = std::make_unique<Driver>();
        driver_->SetResources({RecordOf(instrument)});
        if (open) {
            driver_->Open();
            ASSERT_TRUE(driver_->IsOpen()) << "the driver did not open " << Descriptor();
        }
        ClearSent();
    }

    Driver& driver() { return *driver_; }
    const SimulatedInstrument& instrument() const { return instrument_; }
    std::string Descriptor() const { return DescriptorOf(instrument_.bus); }

    // ---- What the instrument heard ----

    // The bytes the instrument received since the last ClearSent, exactly.
    std::string SentBytes() const { return Visa::SimBench::Received(Descriptor()).substr(sentMark_); }

    // The same, split at the line feeds (dropped); bytes after the last line
    // feed form the last line.
    Lines Sent() const
    {
        Lines lines;
        const std::string all = SentBytes();
        for (std::size_t start = 0; start < all.size();) {
            const std::size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

    // Forgets what was sent and the calls made so far.
    void ClearSent()
    {
        sentMark_ = Visa::SimBench::Received(Descriptor()).size();
        Visa::SimBench::ClearJournal();
    }

    // ---- Scripted answers ----

    // Each line answers with its answer every time; a line listed more than
    // once gives its answers in turn, each once.
    void Script(const std::vector<Scripted>& answers)
    {
        std::map<std::string, int> uses;
        for (const Scripted& s : answers)
            ++uses[s.line];
        for (const Scripted& s : answers) {
            const bool scripted = uses[s.line] > 1 ? Visa::SimBench::QueueAnswer(Descriptor(), s.line, s.answer)
                                                   : Visa::SimBench::SetAnswer(Descriptor(), s.line, s.answer);
            ASSERT_TRUE(scripted) << s.line;
            const bool mayStaySilent = s.answer.kind == Visa::Answer::Kind::Silence || s.answer.delayMs > 0 ||
                                       (s.answer.cutAfter && *s.answer.cutAfter == 0);
            if (mayStaySilent)
                silentLines_.insert(s.line);
        }
    }
    void Script(const std::string& line, const std::string& text) { Script({Scripted(line, text)}); }

    // ---- Queries nobody answered ----

    // The command lines (each write's first line) whose answer never came
    // since the last ClearSent: the first read after them timed out without a
    // byte. Those scripted to stay silent are not listed.
    Lines UnscriptedQueries() const
    {
        Lines unanswered;
        std::string written;
        bool firstRead = false;
        for (const Visa::JournalEntry& e : Visa::SimBench::Journal()) {
            if (e.function == "viWrite") {
                written = FirstLineOfJournalText(e.arguments);
                firstRead = true;
            } else if (e.function == "viRead") {
                const bool nothing = e.status == VI_ERROR_TMO && e.arguments.find(" -> 0 \"") != std::string::npos;
                if (firstRead && nothing && silentLines_.count(written) == 0)
                    unanswered.push_back(written);
                firstRead = false;
            }
        }
        return unanswered;
    }

    void ExpectNoUnscriptedQuery() const
    {
        const Lines unanswered = UnscriptedQueries();
        EXPECT_TRUE(unanswered.empty()) << "no answer was scripted for " << ::testing::PrintToString(unanswered)
                                        << "; the row passed on the time-out's fall-back";
    }

    // ---- Service requests ----

    // Runs the session's service-request handler here, on the test's (GUI)
    // thread, as the VISA library runs it on a thread of its own: it reads the
    // status byte and raises ServiceRequestEvent, which is delivered at once
    // on this thread. The driver's handler has run when this returns.
    void RaiseServiceRequestHere()
    {
        Tolvex::VisaScpi::OnServiceRequest(VI_NULL, VI_EVENT_SERVICE_REQ, VI_NULL,
                                           static_cast<Tolvex::VisaScpi*>(driver_.get()));
    }

    // The instrument asks for service: the library's event thread runs the
    // session's handler, whose event waits for this thread. Pumps this
    // thread's events until delivered() holds; false when the bound passed
    // first. (A driver that arms the instrument's status registers gets its
    // request without this: the instrument asks by itself, and the test
    // pumps with PumpUntil.)
    template <class Condition>
    bool RaiseServiceRequestFromInstrument(Condition delivered)
    {
        if (!Visa::SimBench::RaiseServiceRequest(Descriptor())) {
            ADD_FAILURE() << "no instrument at " << Descriptor();
            return false;
        }
        return PumpUntil(delivered);
    }

    // ---- The three table runners ----

    void RunSetters(const SetterTable& rows)
    {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            if (!StartRow(true, row.answers))
                return;
            row.operation(driver());
            EXPECT_EQ(row.sent, Sent());
            ExpectNoUnscriptedQuery();
        }
    }

    void RunGetters(const GetterTable& rows)
    {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            if (!StartRow(true, row.answers))
                return;
            const Reading got = row.operation(driver());
            EXPECT_EQ(row.sent, Sent());
            EXPECT_TRUE(row.expected.Matches(got)) << "expected " << row.expected << ", got " << got;
            ExpectNoUnscriptedQuery();
        }
    }

    void RunClosed(const ClosedTable& rows)
    {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            if (!StartRow(false, {}))
                return;
            const Reading got = row.operation(driver());
            EXPECT_TRUE(row.fallback.Matches(got)) << "expected " << row.fallback << ", got " << got;
            EXPECT_EQ(Lines{}, Sent());
            EXPECT_TRUE(Calls({"viOpen", "viWrite", "viRead"}).empty())
                << ::testing::PrintToString(Calls({"viOpen", "viWrite", "viRead"}));
            EXPECT_FALSE(driver().IsOpen());
        }
    }

private:
    // A fresh start for one row, its answers scripted; false when that
    // failed (the failure is reported).
    bool StartRow(bool open, const std::vector<Scripted>& answers)
    {
        Start(instrument_, open);
        if (!HasFatalFailure())
            Script(answers);
        return !HasFatalFailure();
    }

    // The first line of the bytes a journal entry shows quoted ("\"FREQ?\\n\" -> 6").
    static std::string FirstLineOfJournalText(const std::string& arguments)
    {
        std::string text;
        for (std::size_t i = 1; i < arguments.size() && arguments[i] != '"'; ++i) {
            char c = arguments[i];
            if (c == '\\' && i + 1 < arguments.size()) {
                const char escaped = arguments[++i];
                if (escaped == 'n')
                    break;
                if (escaped == 'r')
                    c = '\r';
                else if (escaped == 'x' && i + 2 < arguments.size()) {
                    c = static_cast<char>(std::stoi(arguments.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else
                    c = escaped;
            }
            text += c;
        }
        return text;
    }

    std::unique_ptr<Driver> driver_;
    SimulatedInstrument instrument_;
    std::size_t sentMark_ = 0;
    std::set<std::string> silentLines_;
};

// A driver constructed and given its record, never opened.
template <class Driver>
class ClosedDriverFixture : public DriverFixture<Driver> {
protected:
    bool OpenAtStart() const override { return false; }
};

} // namespace TestSupport
