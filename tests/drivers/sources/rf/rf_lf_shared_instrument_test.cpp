// An instrument with an LF generator is served by two drivers, the RF one and
// the LF one, each with its own session: both open on the same simulated
// instrument at once, and each sends only its own commands through its own
// session and reads only its own answers.
#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSma100B_LF.h"
#include "drivers/sources/rf/RsSml.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/drivers/sources/rf/RfInstruments.h"
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using TestSupport::Lines;

// A driver whose VISA session the test can tell apart from another's.
template <class Driver>
class Exposed : public Driver {
public:
    std::uint32_t Session() const { return static_cast<std::uint32_t>(this->InstrumentSession()); }
};

// The lines the simulated library saw written through one session.
Lines WrittenThrough(std::uint32_t session)
{
    Lines lines;
    for (const Visa::JournalEntry& e : Visa::SimBench::Journal("viWrite")) {
        if (e.object != session)
            continue;
        // The bytes are shown quoted, the line feed as "\n": "\":POW?\\n\" -> 6".
        const std::size_t end = e.arguments.find("\\n\"");
        lines.push_back(e.arguments.substr(1, end == std::string::npos ? std::string::npos : end - 1));
    }
    return lines;
}

// One instrument's two drivers and what each of them sends for the same
// operations: frequency 1 GHz (the LF one 1 kHz), output on, output read back.
struct EsgPair {
    using Rf = Tolvex::HpESG1000A;
    using Lf = Tolvex::HpESG1000A_LF;
    static TestSupport::SimulatedInstrument Instrument() { return RfTest::Esg(); }
    static Lines RfLines() { return {":SOUR:FREQ:CW 1000000000 Hz", ":OUTP:STAT ON"}; }
    static Lines LfLines() { return {":LFO:FUNC:FREQ 1000 Hz", ":LFO:STAT ON"}; }
    static constexpr const char* rfOutputQuery = ":OUTP:STAT?";
    static constexpr const char* lfOutputQuery = ":LFO:STAT?";
};

struct SmlPair {
    using Rf = Tolvex::RsSml;
    using Lf = Tolvex::RsSml_LF;
    static TestSupport::SimulatedInstrument Instrument() { return RfTest::Sml(); }
    static Lines RfLines() { return {":SOUR:FREQ:CW 1.000000000 GHz", ":OUTPut1:STATe ON"}; }
    static Lines LfLines() { return {":SOUR2:FREQ:CW 1.000000000 kHz", ":OUTP2 1"}; }
    static constexpr const char* rfOutputQuery = ":OUTPut1:STATe?";
    static constexpr const char* lfOutputQuery = ":OUTP2?";
};

struct SmaPair : SmlPair {
    using Rf = Tolvex::RsSma100B;
    using Lf = Tolvex::RsSma100B_LF;
    static TestSupport::SimulatedInstrument Instrument() { return RfTest::Sma(); }
};

template <class Pair>
class RfAndLfDrivers : public TestSupport::DriverFixture<Exposed<typename Pair::Rf>> {
protected:
    TestSupport::SimulatedInstrument Instrument() const override { return Pair::Instrument(); }
};

using Pairs = ::testing::Types<EsgPair, SmlPair, SmaPair>;
TYPED_TEST_SUITE(RfAndLfDrivers, Pairs);

TYPED_TEST(RfAndLfDrivers, OpenOnOneInstrumentEachWithItsOwnSession)
{
    auto& rf = this->driver();
    Exposed<typename TypeParam::Lf> lf;
    lf.SetResources({TestSupport::RecordOf(this->instrument())});
    lf.Open();
    ASSERT_TRUE(lf.IsOpen());
    ASSERT_TRUE(rf.IsOpen());
    EXPECT_EQ(rf.SelectedResource().resourceName, lf.SelectedResource().resourceName);
    EXPECT_NE(rf.Session(), lf.Session());
    this->ClearSent();

    // Interleaved, as two callers would use the two outputs.
    rf.SetFrequency(1e9);
    lf.SetFrequency(1000);
    rf.SetOutputEnabled(true);
    lf.SetOutputEnabled(true);
    this->Script({{TypeParam::rfOutputQuery, "1"}, {TypeParam::lfOutputQuery, "0"}});
    EXPECT_TRUE(rf.OutputEnabled());
    EXPECT_FALSE(lf.OutputEnabled());
    this->ExpectNoUnscriptedQuery();

    Lines rfLines = TypeParam::RfLines();
    rfLines.push_back(TypeParam::rfOutputQuery);
    Lines lfLines = TypeParam::LfLines();
    lfLines.push_back(TypeParam::lfOutputQuery);
    EXPECT_EQ(rfLines, WrittenThrough(rf.Session()));
    EXPECT_EQ(lfLines, WrittenThrough(lf.Session()));
    // The instrument heard both, in the order they were sent.
    EXPECT_EQ((Lines{rfLines[0], lfLines[0], rfLines[1], lfLines[1], rfLines[2], lfLines[2]}), this->Sent());

    // Closing one leaves the other at work.
    lf.Close();
    EXPECT_FALSE(lf.IsOpen());
    this->ClearSent();
    rf.SetOutputEnabled(true);
    lf.SetOutputEnabled(true);
    EXPECT_EQ(Lines{rfLines[1]}, this->Sent());
}

} // namespace
