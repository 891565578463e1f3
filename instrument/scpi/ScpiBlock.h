// The data of a binary query answer (a screen image, a hard copy) without its
// block header. Recognised headers:
//   "#" + digit n + n length digits   IEEE 488.2 definite length ("#0": indefinite)
//   "#A" or "#T" + 2-byte length, low byte first
//   "#I"
// The announced length is reported, not applied: bytes behind the block (a
// terminating line feed, say) stay in the data. A short answer never makes the
// parser read past its end; whatever header bytes it has are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ScpiBlock {
public:
    enum Kind : std::uint8_t {
        DecimalLength = 0, // "#" + digit count + digits, and "#0"
        BinaryLength = 2,  // "#A", "#T"
        ImageData = 3,     // "#I"
        NoHeader = 0xFF,   // not a block, or a "#" form this parser does not know
    };

    explicit ScpiBlock(const std::string& answer);
    ScpiBlock(const void* bytes, std::size_t count);

    // What the header at the start of an answer says about where the answer
    // ends, from the header's bytes alone, so that a read still in progress
    // can ask after each piece without the cost of parsing the data.
    struct Extent {
        bool known = false;          // a header form this parser knows
        bool headerComplete = false; // all of the header's bytes are in
        bool counted = false;        // the header announces the data's length
        std::uint64_t length = 0;    // that length
        std::size_t headerSize = 0;  // bytes of the header, once complete
    };
    // Decimal length digits that are not all digits make no known header:
    // such an answer is not a block.
    static Extent ReadExtent(const void* bytes, std::size_t count);

    // The answer; after parsing, what follows the header.
    std::string data;
    // False when the answer does not begin with "#"; data is then the whole answer.
    bool valid = true;
    // The length the header announces; 0 when the header announces none or
    // is cut short, never negative.
    std::int64_t length = 0;
    std::uint8_t kind = NoHeader;

private:
    void Parse();
};
