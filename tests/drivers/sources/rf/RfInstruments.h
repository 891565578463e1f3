// The simulated instruments the RF generator drivers and the drivers of
// their LF generators open on: the two drivers of one instrument open on the
// same one.
#pragma once

#include "drivers/sources/rf/HpESG1000A.h"
#include "drivers/sources/rf/HpESG1000A_LF.h"
#include "drivers/sources/rf/RsSma100B.h"
#include "drivers/sources/rf/RsSma100B_LF.h"
#include "drivers/sources/rf/RsSml.h"
#include "drivers/sources/rf/RsSml_LF.h"
#include "tests/support/DriverFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RfTest {

// A generator's level set in the given unit, and read back in it: the
// actions of setter and getter rows, for any RF driver.
inline auto LevelIn(std::int32_t unit, double value)
{
    return [unit, value](auto& driver) {
        driver.SetLevelUnit(unit);
        driver.SetLevel(value);
    };
}

inline auto LevelReadIn(std::int32_t unit)
{
    return [unit](auto& driver) {
        driver.SetLevelUnit(unit);
        return driver.Level();
    };
}

// Answers to an on/off query and the state each reads as: "1", "+1" or "ON"
// in any case, trimmed, and nothing else. A '1' inside a number out of range,
// the SCPI not-a-number code or an answer cut off by the time-out is no state.
struct SwitchAnswer {
    std::string name;
    Visa::Answer answer;
    bool on;
};

inline std::vector<SwitchAnswer> SwitchAnswers()
{
    using Visa::Answer;
    return {
        {"1", Answer::Text("1"), true},
        {"ON", Answer::Text("ON"), true},
        {"On", Answer::Text("On"), true},
        {"on with blanks around it", Answer::Text(" on\r"), true},
        {"0", Answer::Text("0"), false},
        {"OFF", Answer::Text("OFF"), false},
        {"off", Answer::Text("off"), false},
        {"a signed 1", Answer::Text("+1"), true},
        {"a signed 0", Answer::Text("+0"), false},
        {"a number beyond a double", Answer::Text("1e999"), false},
        {"the smallest int", Answer::Text("-2147483648"), false},
        {"the not-a-number code", Answer::Text("9.91E37"), false},
        {"10", Answer::Text("10"), false},
        {"a word that holds ON", Answer::Text("NONE"), false},
        {"a block cut off by the time-out", Answer::Text("#15A1B2C").CutAfter(4), false},
        {"\"1\" then a time-out", Answer::Text("1").CutAfter(1), false},
        {"an I/O error", Answer::IoError(), false},
    };
}

// One getter row per answer above: the query answered with it, the state
// expected of the operation.
template <class Driver, class Operation>
std::vector<TestSupport::GetterRow<Driver>> SwitchRows(const std::string& name, const std::string& query,
                                                       Operation operation)
{
    std::vector<TestSupport::GetterRow<Driver>> rows;
    for (const SwitchAnswer& a : SwitchAnswers())
        rows.push_back({name + ", " + a.name, {{query, a.answer}}, operation, {query}, a.on});
    return rows;
}

inline TestSupport::SimulatedInstrument Esg()
{
    return {TestSupport::Bus::Gpib, "ACME,ESG-4000A,US40000001,B.03.86"};
}

inline TestSupport::SimulatedInstrument Sml()
{
    return {TestSupport::Bus::Gpib, "ACME,SML03,100001,2.10"};
}

inline TestSupport::SimulatedInstrument Sma()
{
    return {TestSupport::Bus::Tcpip, "ACME,SMA100B,101234,4.70.026"};
}

} // namespace RfTest

template <>
struct TestSupport::InstrumentOf<Tolvex::HpESG1000A> {
    static SimulatedInstrument Get() { return RfTest::Esg(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::HpESG1000A_LF> {
    static SimulatedInstrument Get() { return RfTest::Esg(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSml> {
    static SimulatedInstrument Get() { return RfTest::Sml(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSml_LF> {
    static SimulatedInstrument Get() { return RfTest::Sml(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSma100B> {
    static SimulatedInstrument Get() { return RfTest::Sma(); }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::RsSma100B_LF> {
    static SimulatedInstrument Get() { return RfTest::Sma(); }
};
