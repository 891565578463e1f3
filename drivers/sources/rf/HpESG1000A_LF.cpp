/*
 * Drives the LF generator through ":LFO" commands, limiting numbers before they are sent and
 * parsing the answers of the matching queries. Waveforms pass through one table in both
 * directions: index to command word when setting, word found in the answer to index when reading.
 * No setting is kept in the driver, so the getters either ask the instrument or return a constant.
 */
#include "drivers/sources/rf/HpESG1000A_LF.h"

#include "drivers/sources/rf/RfCommandText.h"
#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiBoolean.h"

namespace Tolvex {

namespace Text = RfCommandText;

namespace {

// Pairs a waveform index with its short command word. The word also has to occur in the
// instrument's answer for Waveform to recognise the shape.
struct ShapeWord {
    std::uint32_t index;
    const char* word;
};

// In the order the answer is searched: the first word found decides, so
// "SINE" reads as a sine and "SQUARE" as a square.
const ShapeWord kShapes[] = {
    {Sine, "SIN"}, {Square, "SQU"}, {Triangle, "TRI"}, {Ramp, "RAMP"}, {Noise, "NOIS"}, {Dc, "DC"},
};

constexpr double kMinHertz = 0.1;
constexpr double kMaxHertz = 50000;
constexpr double kMaxAmplitude = 5;

} // namespace

HpESG1000A_LF::HpESG1000A_LF() = default;

HpESG1000A_LF::~HpESG1000A_LF() = default;

std::int32_t HpESG1000A_LF::ChannelCount()
{
    return 1;
}

void HpESG1000A_LF::SetChannel(std::int32_t)
{
}

std::int32_t HpESG1000A_LF::Channel()
{
    return 0;
}

void HpESG1000A_LF::SetFrequency(double hertz)
{
    // Out-of-range requests are moved to the nearest limit and still sent: 0 goes out as 0.1 Hz
    // and 60000 as 50000 Hz.
    Write(":LFO:FUNC:FREQ " + Text::Frequency(Text::Clamp(hertz, kMinHertz, kMaxHertz)) + " Hz");
}

double HpESG1000A_LF::Frequency()
{
    return StringToDouble(QueryValue(":LFO:FUNC:FREQ?"), 0);
}

void HpESG1000A_LF::SetAmplitude(double value)
{
    // A negative value becomes 0 and 7 becomes 5; no unit suffix follows the number.
    Write(":LFO:AMPL " + Text::Number(Text::Clamp(value, 0, kMaxAmplitude)));
}

double HpESG1000A_LF::Amplitude()
{
    return StringToDouble(QueryValue(":LFO:AMPL?"), 0);
}

void HpESG1000A_LF::SetAmplitudeUnit(std::int32_t)
{
}

std::int32_t HpESG1000A_LF::AmplitudeUnit()
{
    return Dbm;
}

void HpESG1000A_LF::SetOutputEnabled(bool on)
{
    Write(":LFO:STAT " + Text::OnOff(on));
}

bool HpESG1000A_LF::OutputEnabled()
{
    return IsOnAnswer(QueryValue(":LFO:STAT?"));
}

void HpESG1000A_LF::SetWaveform(std::uint32_t index)
{
    // Preset so that an index without a table entry still gives a complete command. Such an index
    // therefore reads back as a sine, not as what was asked for.
    const char* word = "SIN";
    for (const ShapeWord& shape : kShapes) {
        if (shape.index == index)
            word = shape.word;
    }
    Write(std::string(":LFO:FUNC:SHAP ") + word);
}

std::uint32_t HpESG1000A_LF::Waveform()
{
    const std::string answer = QueryValue(":LFO:FUNC:SHAP?");
    for (const ShapeWord& shape : kShapes) {
        // A case-sensitive match anywhere in the answer, so long forms are accepted as well as
        // short ones.
        if (answer.find(shape.word) != std::string::npos)
            return shape.index;
    }
    // Reached for an empty answer too, so this value does not prove that an arbitrary waveform is
    // running.
    return Arbitrary;
}

void HpESG1000A_LF::SetOffset(double)
{
}

double HpESG1000A_LF::Offset()
{
    return 0.0;
}

void HpESG1000A_LF::SetPulseWidth(double)
{
}

double HpESG1000A_LF::PulseWidth()
{
    return 0.0;
}

void HpESG1000A_LF::SetOutputLoad(bool)
{
}

bool HpESG1000A_LF::OutputLoad()
{
    return false;
}

void HpESG1000A_LF::SetSpareOption(bool)
{
}

bool HpESG1000A_LF::SpareOption()
{
    return false;
}

void HpESG1000A_LF::SetExternalReference(bool)
{
}

bool HpESG1000A_LF::ExternalReference()
{
    return false;
}

void HpESG1000A_LF::SetBurstEnabled(bool on)
{
    Write(":BURS:STAT " + Text::OnOff(on));
}

bool HpESG1000A_LF::BurstEnabled()
{
    return IsOnAnswer(QueryValue(":BURS:STAT?"));
}

} // namespace Tolvex
