/*
 * Splits the block header off a binary answer. Both constructors copy the answer into data and run
 * Parse once, which cuts the header off in place and records its kind and announced length.
 * ReadExtent is independent of any object: it looks at the caller's bytes without copying them and
 * tells how much of the header has arrived.
 */
#include "instrument/scpi/ScpiBlock.h"

#include "foundation/text/NumberConvert.h"

#include <algorithm>

using Tolvex::StringToInt64;

ScpiBlock::ScpiBlock(const std::string& answer) : data(answer)
{
    Parse();
}

ScpiBlock::ScpiBlock(const void* bytes, std::size_t count)
    : data(bytes != nullptr ? std::string(static_cast<const char*>(bytes), count) : std::string())
{
    Parse();
}

void ScpiBlock::Parse()
{
    if (data.empty() || data[0] != '#') {
        valid = false;
        return;
    }
    // A lone "#" stays valid, with kind NoHeader and data untouched, just as an unknown "#" form
    // does.
    if (data.size() < 2)
        return;

    const char c = data[1];
    if (c >= '0' && c <= '9') {
        const std::size_t n = static_cast<std::size_t>(c - '0');
        std::string digits = data.substr(2, n); // substr stops at the end of a short answer
        // With only zeros the search gives npos, which erases the whole text.
        digits.erase(0, digits.find_first_not_of('0'));
        // Without leading zeros the conversion cannot mistake the digits for octal or hex.
        length = std::max<std::int64_t>(0, StringToInt64(digits, 0));
        // "#15hello" has n = 1, so three bytes go and "hello" stays.
        data.erase(0, std::min(data.size(), n + 2));
        kind = DecimalLength;
    } else if (c == 'A' || c == 'T') {
        if (data.size() >= 4) {
            const auto low = static_cast<unsigned char>(data[2]);
            const auto high = static_cast<unsigned char>(data[3]);
            // Bytes 0x34 0x12 give 0x1234, that is 4660.
            length = static_cast<std::int64_t>(low | (high << 8));
        }
        data.erase(0, std::min<std::size_t>(data.size(), 4));
        kind = BinaryLength;
    } else if (c == 'I') {
        data.erase(0, 2);
        kind = ImageData;
    }
}

ScpiBlock::Extent ScpiBlock::ReadExtent(const void* bytes, std::size_t count)
{
    Extent extent;
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (b == nullptr || count < 2 || b[0] != '#')
        return extent;
    const unsigned char c = b[1];
    if (c >= '0' && c <= '9') {
        const std::size_t digits = static_cast<std::size_t>(c - '0');
        const std::size_t present = std::min(count - 2, digits);
        std::uint64_t length = 0;
        for (std::size_t i = 2; i < 2 + present; ++i) {
            if (b[i] < '0' || b[i] > '9')
                return extent;
            // At most nine digits are added up, so this cannot overflow.
            length = length * 10 + (b[i] - '0');
        }
        extent.known = true;
        extent.headerComplete = present == digits;
        extent.counted = digits > 0;
        // Of "#41000" cut after "#410" the digits read so far make 10, not 1000, so a partial
        // length is reported as 0.
        extent.length = extent.headerComplete ? length : 0;
        extent.headerSize = 2 + digits;
    } else if (c == 'A' || c == 'T') {
        extent.known = true;
        extent.headerComplete = count >= 4;
        extent.counted = true;
        extent.length = extent.headerComplete ? static_cast<std::uint64_t>(b[2] | (b[3] << 8)) : 0;
        extent.headerSize = 4;
    } else if (c == 'I') {
        extent.known = true;
        extent.headerComplete = true;
        extent.headerSize = 2;
    }
    return extent;
}
