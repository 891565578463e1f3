/*
 * Routes each channel-dependent call by the stored channel: for channel 0 it goes to the RsSml
 * implementation, otherwise a ":CSYNthesis" command or query is used. SetChannel therefore has to
 * come before the calls meant for that output. The level unit is held by RsSml and shared by both
 * outputs, so changing it for one changes how the other's level is interpreted. Clock levels
 * always travel in dBm and are converted here when the unit is a voltage.
 */
#include "drivers/sources/rf/RsSma100B.h"

#include "drivers/sources/rf/RfCommandText.h"
#include "foundation/text/NumberConvert.h"
#include "foundation/threads/Mutex.h"
#include "instrument/capture/CaptureAnswer.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <cmath>

namespace Tolvex {

namespace Text = RfCommandText;

namespace {

constexpr double kMinClockDbm = -24;
constexpr double kMaxClockDbm = 10;
// A sine of 0 dBm into 50 ohm.
constexpr double kVppAtZeroDbm = 0.6324555320336759;
constexpr double kVrmsAtZeroDbm = 0.22360679774997896;
// Peak to peak over RMS of a sine.
constexpr double kSinePeakFactor = 2.8284271247461903;

// Indexed directly by ClockOutputType, so the order must follow the enum's values.
const char* const kClockOutputNames[] = {"SESine", "DSINe", "DSQuare", "CMOS"};

struct AnswerWord {
    const char* word;
    std::uint32_t type;
};

// In the order the answer is searched; "SESine" and anything else read 0.
const AnswerWord kClockOutputAnswers[] = {
    {"DSIN", RsSma100B::DifferentialSine},
    {"DSQ", RsSma100B::DifferentialSquare},
    {"CMOS", RsSma100B::Cmos},
};

// Both the dBm and the voltage path of SetLevel end here, so the power limits hold for converted
// voltages too. Nine digits are kept because a converted power is rarely round: 1 Vpp is about
// 3.9794 dBm.
void WriteClockPower(ScpiBase& session, double dbm)
{
    session.Write(":CSYNthesis:POWer " + Text::Number(Text::Clamp(dbm, kMinClockDbm, kMaxClockDbm), 9) + " dBm");
}

} // namespace

RsSma100B::RsSma100B() = default;

RsSma100B::~RsSma100B() = default;

std::int32_t RsSma100B::ChannelCount()
{
    return 2;
}

std::string RsSma100B::CaptureScreen()
{
    // The three steps belong together: another thread's hard-copy settings
    // must not come between them.
    MutexLock lock(InstrumentMutex());
    Write(":HCOPy:DEVice:LANGuage BMP");
    Write(":HCOPy:REGion ALL");
    return CaptureAnswer::Query(*this, ":HCOPy:DATA?");
}

void RsSma100B::SetChannel(std::int32_t index)
{
    channel_ = index;
}

std::int32_t RsSma100B::Channel()
{
    return channel_;
}

void RsSma100B::SetFrequency(double hertz)
{
    if (!ClockSelected())
        return RsSml::SetFrequency(hertz);
    // Plain hertz without a suffix: 1 GHz goes out as "1000000000" here, but as "1.00000000 GHz"
    // through RsSml.
    Write(":CSYNthesis:FREQuency " + Text::Frequency(hertz));
}

double RsSma100B::Frequency()
{
    if (!ClockSelected())
        return RsSml::Frequency();
    return StringToDouble(QueryValue(":CSYNthesis:FREQuency?"), 0);
}

void RsSma100B::SetLevel(double value)
{
    if (!ClockSelected())
        return RsSml::SetLevel(value);
    // Read through the getter because the field is private to RsSml.
    switch (LevelUnit()) {
    case LevelDbm:
        WriteClockPower(*this, value);
        break;
    case LevelVpp:
    case LevelVrms:
        // Also false for NaN: no power to send.
        if (value > 0)
            WriteClockPower(*this, 20 * std::log10(value / (LevelUnit() == LevelVpp ? kVppAtZeroDbm : kVrmsAtZeroDbm)));
        break;
    default:
        break;
    }
}

double RsSma100B::Level()
{
    if (!ClockSelected())
        return RsSml::Level();
    const std::int32_t unit = LevelUnit();
    // Tested before the query, so an unknown unit causes no traffic.
    if (unit != LevelVpp && unit != LevelVrms && unit != LevelDbm)
        return 0.0;
    const std::string answer = QueryValue(":CSYNthesis:POWer?");
    if (unit == LevelDbm)
        return StringToDouble(answer, 0);
    // An empty answer is no power of 0 dBm: it reads as a closed session does.
    bool ok = !answer.empty();
    const double dbm = ParseDouble(answer, ok);
    // A power of 0 dBm converts to about 0.632 Vpp, so a failed parse must not reach the
    // conversion and pass for a real level.
    if (!ok)
        return 0.0;
    // Voltage grows with the square root of power, hence the divisor 20: 6 dBm gives a factor of
    // about 1.995, so about 1.262 Vpp or 0.446 Vrms.
    const double vpp = std::pow(10.0, dbm / 20) * kVppAtZeroDbm;
    return unit == LevelVpp ? vpp : vpp / kSinePeakFactor;
}

void RsSma100B::SetPhase(double degrees)
{
    // The channel is 0 on this path, so RsSml, which adds 1 to Channel(), addresses
    // ":SOUR:PHASe1".
    if (!ClockSelected())
        return RsSml::SetPhase(degrees);
    Write(":CSYNthesis:PHASe " + Text::Number(degrees));
}

double RsSma100B::Phase()
{
    if (!ClockSelected())
        return RsSml::Phase();
    return StringToDouble(QueryValue(":CSYNthesis:PHASe?"), 0);
}

void RsSma100B::SetOutputEnabled(bool on)
{
    if (!ClockSelected())
        return RsSml::SetOutputEnabled(on);
    Write(":CSYNthesis:STATe " + Text::OnOff(on));
}

bool RsSma100B::OutputEnabled()
{
    if (!ClockSelected())
        return RsSml::OutputEnabled();
    return IsOnAnswer(QueryValue(":CSYNthesis:STATe?"));
}

void RsSma100B::SetOutputType(std::uint32_t type)
{
    // The bound follows the name table and keeps the index below inside it.
    if (!ClockSelected() || type >= sizeof kClockOutputNames / sizeof kClockOutputNames[0])
        return;
    Write(std::string(":CSYNthesis:OTYPe ") + kClockOutputNames[type]);
}

std::uint32_t RsSma100B::OutputType()
{
    if (!ClockSelected())
        return SingleEndedSine;
    const std::string answer = QueryValue(":CSYNthesis:OTYPe?");
    for (const AnswerWord& candidate : kClockOutputAnswers) {
        // The words are upper-case beginnings, so "DSIN" and "DSINE" both match, while "SESINE"
        // contains none of them.
        if (answer.find(candidate.word) != std::string::npos)
            return candidate.type;
    }
    return SingleEndedSine;
}

void RsSma100B::SetModulationEnabled(bool on)
{
    if (!ClockSelected())
        RsSml::SetModulationEnabled(on);
}

bool RsSma100B::ModulationEnabled()
{
    if (!ClockSelected())
        return RsSml::ModulationEnabled();
    return false;
}

} // namespace Tolvex
