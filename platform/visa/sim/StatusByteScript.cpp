/*
 * Hands out queued status bytes one per call, and can hold on the last.
 */
#include "platform/visa/sim/StatusByteScript.h"

namespace Visa {

void StatusByteScript::Set(const std::vector<uint8_t>& bytes, bool repeatLast)
{
    bytes_.assign(bytes.begin(), bytes.end());
    repeatLast_ = repeatLast;
}

std::optional<uint8_t> StatusByteScript::Next()
{
    if (bytes_.empty())
        return std::nullopt;
    const uint8_t next = bytes_.front();
    // Given 1, 2 with repeatLast, calls return 1, 2, 2 and so on.
    if (bytes_.size() > 1 || !repeatLast_)
        bytes_.pop_front();
    return next;
}

} // namespace Visa
