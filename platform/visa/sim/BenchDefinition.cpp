/*
 * Builds the response bytes of simulated instruments. The factories for text and blocks add the
 * framing and a line feed and end in Raw, while Delayed and CutAfter return changed copies, so
 * calls can be chained.
 */
#include "platform/visa/sim/BenchDefinition.h"

namespace Visa {

// The digit after '#' tells how many digits the length has: 12 bytes of payload give "#212" and
// then the payload, an empty one gives "#10".
std::string MakeDefiniteBlock(const std::string& payload)
{
    const std::string length = std::to_string(payload.size());
    return "#" + std::to_string(length.size()) + length + payload;
}

std::string MakeIndefiniteBlock(const std::string& payload)
{
    return "#0" + payload;
}

Answer Answer::Text(const std::string& text)
{
    return Raw(text + "\n");
}

Answer Answer::DefiniteBlock(const std::string& payload)
{
    return Raw(MakeDefiniteBlock(payload) + "\n");
}

Answer Answer::IndefiniteBlock(const std::string& payload)
{
    return Raw(MakeIndefiniteBlock(payload) + "\n");
}

Answer Answer::Raw(const std::string& bytes)
{
    Answer a;
    a.bytes = bytes;
    return a;
}

Answer Answer::Empty()
{
    return Answer();
}

Answer Answer::Silence()
{
    Answer a;
    a.kind = Kind::Silence;
    return a;
}

Answer Answer::IoError()
{
    Answer a;
    a.kind = Kind::IoError;
    return a;
}

Answer Answer::Delayed(uint32_t ms) const
{
    Answer a = *this;
    a.delayMs = ms;
    return a;
}

Answer Answer::CutAfter(size_t count) const
{
    Answer a = *this;
    a.cutAfter = count;
    return a;
}

} // namespace Visa
