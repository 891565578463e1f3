/*
 * Compares the whole trimmed, upper-cased word, so " on " counts but "11" does not.
 */
#include "instrument/scpi/ScpiBoolean.h"

#include "foundation/text/StringUtils.h"

namespace Tolvex {

bool IsOnAnswer(const std::string& answer)
{
    const std::string word = ToUpper(Trim(answer));
    return word == "1" || word == "+1" || word == "ON";
}

} // namespace Tolvex
