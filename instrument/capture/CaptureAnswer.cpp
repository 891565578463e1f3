/*
 * Accepts a capture answer only when its read ended properly and a counted block holds all its
 * announced bytes, then strips the block header.
 */
#include "instrument/capture/CaptureAnswer.h"

#include "instrument/scpi/ScpiBlock.h"
#include "instrument/session/VisaScpi.h"

#include <utility>

namespace Tolvex {
namespace CaptureAnswer {

std::string Bytes(const std::string& answer, bool endedWhole)
{
    if (!endedWhole || answer == "#")
        return std::string();
    const ScpiBlock::Extent extent = ScpiBlock::ReadExtent(answer.data(), answer.size());
    // The header test comes first because the subtraction is meaningful only for a complete
    // header. "#3100" followed by 60 bytes is rejected, as 60 < 100.
    if (extent.known && extent.counted &&
        (!extent.headerComplete || answer.size() - extent.headerSize < extent.length))
        return std::string();
    ScpiBlock block(answer);
    return std::move(block.data);
}

bool ReadEnded(VisaScpi& session, const std::string& answer)
{
    if (session.LastAnswerWhole())
        return true;
    return !answer.empty() && session.LastReadStatus() == VI_ERROR_TMO && session.IsSerialSession();
}

std::string Query(VisaScpi& session, const std::string& command)
{
    const std::string answer = session.Query(command, true);
    // ReadEnded judges the latest read, so no other read may come between the query and this call.
    return Bytes(answer, ReadEnded(session, answer));
}

} // namespace CaptureAnswer
} // namespace Tolvex
