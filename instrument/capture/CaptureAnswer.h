// What a screen capture hands back from its instrument's answer: the rule
// every capture follows, the drivers' and VisaRender's alike. Half an image
// is no image, so an answer that did not come whole gives nothing (empty):
//   - a read that ended in a time-out or an error (on a serial port, see
//     ReadEnded);
//   - a block whose header announces a length (decimal "#n<digits>", "#A",
//     "#T") but is itself incomplete, a lone "#" included, or whose data are
//     fewer than announced.
// A whole answer gives what captures always gave: a block's data with
// whatever followed it (the length is reported, not applied: the closing
// line feed stays), an indefinite block's ("#0", "#I") data, and an answer
// that does not begin with "#" exactly as it came (one that does, with
// length digits that are not all digits, loses what the block parser takes
// for its header, as it always did).
#pragma once

#include <string>

namespace Tolvex {

class VisaScpi;

namespace CaptureAnswer {

// The capture's bytes from an answer and whether its read ended as an
// answer ends.
std::string Bytes(const std::string& answer, bool endedWhole);

// Whether the read the calling thread just made on the session for a
// capture ended as an answer ends: the thread's own LastAnswerWhole, so
// another thread's read in between changes nothing. A serial port has no
// END: there an answer (with bytes) ends only with the time-out, so one
// read to the time-out counts as ended; Bytes still checks a counted
// block's length, the caller's decoding the rest. That exception asks the
// session's last read status, which is the session's, not the thread's.
bool ReadEnded(VisaScpi& session, const std::string& answer);

// Queries the command raw and takes the capture's bytes from the answer.
// Writes nothing else and takes no lock beyond the query's own.
std::string Query(VisaScpi& session, const std::string& command);

} // namespace CaptureAnswer
} // namespace Tolvex
