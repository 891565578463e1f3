/*
 * Splits an instrument's answer into block kind, announced length and payload. Both constructors
 * copy the answer into data, and Parse strips the header there in place. The length is only
 * recorded: data keeps whatever followed the header, be it more or less than announced.
 */
#include "instrument/ScpiBlock.h"

#include "foundation/NumberConvert.h"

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
    if (data.size() < 2)
        return;

    const char c = data[1];
    if (c >= '0' && c <= '9') {
        const std::size_t n = static_cast<std::size_t>(c - '0');
        std::string digits = data.substr(2, n); // substr stops at the end of a short answer
        digits.erase(0, digits.find_first_not_of('0'));
        // Without leading zeros the conversion cannot mistake the digits for octal or hex.
        length = std::max<std::int64_t>(0, StringToInt64(digits, 0));
        // For "#3128" n is 3, so length is 128 and five characters go; "#0" loses just two.
        data.erase(0, std::min(data.size(), n + 2));
        kind = DecimalLength;
    } else if (c == 'A' || c == 'T') {
        if (data.size() >= 4) {
            // Unsigned, since a sign-extended byte above 0x7F would spoil the length. The low byte
            // comes first: 0x00, 0x02 gives 512.
            const auto low = static_cast<unsigned char>(data[2]);
            const auto high = static_cast<unsigned char>(data[3]);
            length = static_cast<std::int64_t>(low | (high << 8));
        }
        data.erase(0, std::min<std::size_t>(data.size(), 4));
        kind = BinaryLength;
    } else if (c == 'I') {
        data.erase(0, 2);
        kind = ImageData;
    }
}
