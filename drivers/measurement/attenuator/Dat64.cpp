#include "drivers/measurement/attenuator/Dat64.h"

#include "foundation/text/NumberConvert.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

constexpr float kStep = 0.5f;

// The default stream notation: at most six significant digits, no trailing zeros.
std::string Decibels(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << static_cast<double>(value);
    return text.str();
}

} // namespace

Dat64::~Dat64() = default;

std::int32_t Dat64::ChannelCount()
{
    return 1;
}

void Dat64::SetChannel(std::int32_t)
{
}

std::int32_t Dat64::Channel()
{
    return 0;
}

float Dat64::MaximumAttenuation()
{
    return 63.0f;
}

float Dat64::MinimumAttenuation()
{
    return 0.0f;
}

void Dat64::SetAttenuation(float decibels)
{
    if (!IsOpen())
        return;
    // Any clamp would turn NaN into one of the limits, and 0 dB is the
    // dangerous one for whatever follows the attenuator.
    if (std::isnan(decibels)) {
        GetTrace().Write("Dat64: attenuation NaN refused, nothing sent");
        return;
    }
    float v = decibels + kStep / 2;
    // fmod of an infinity is NaN: an infinite request goes to its limit.
    if (std::isfinite(v))
        v -= std::fmod(v, kStep);
    v = std::max(MinimumAttenuation(), v);
    v = std::min(MaximumAttenuation(), v);
    Write("POW:ATT " + Decibels(v));
}

float Dat64::Attenuation()
{
    bool ok = false;
    const double decibels = ReadAttenuation(ok);
    return ok ? static_cast<float>(decibels) : 0.0f;
}

void Dat64::Reset()
{
    // The read-back and the setting go together: no other thread's command
    // between them.
    MutexLock lock(InstrumentMutex());
    Configure();
    bool ok = false;
    const double decibels = ReadAttenuation(ok);
    // Anything but the unit's own setting sent back may lower the
    // attenuation, the dangerous direction for whatever follows the
    // attenuator: "1" of a read of "12.5" cut off by the time-out, 0 dB
    // guessed for no answer, "-2147483648" clamped to 0 dB.
    if (!LastAnswerWhole()) {
        GetTrace().Write("Dat64: reset read back no whole answer, nothing set");
        return;
    }
    if (!ok) {
        GetTrace().Write("Dat64: reset read back no attenuation, nothing set");
        return;
    }
    if (!(decibels >= MinimumAttenuation() && decibels <= MaximumAttenuation())) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "Dat64: reset read back " << decibels << " dB, outside the unit's limits, nothing set";
        GetTrace().Write(text.str());
        return;
    }
    SetAttenuation(static_cast<float>(decibels));
}

double Dat64::ReadAttenuation(bool& ok)
{
    const std::string answer = QueryValue("POW:ATT?");
    ok = !answer.empty();
    const double value = ParseDouble(answer, ok);
    return ok ? value : 0.0;
}

} // namespace Tolvex
