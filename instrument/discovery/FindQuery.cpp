/*
 * Turns an interface mask and an optional host into a VISA find expression. The constructor stores
 * both unchecked, so Expression checks them on each call: the host before any text is built, the
 * mask's high bits after the loop has used up the known ones. A refused host is quoted in the
 * exception with its control characters escaped.
 */
#include "instrument/discovery/FindQuery.h"

#include "foundation/text/NumberConvert.h"

#include <stdexcept>

FindQuery::FindQuery(std::uint32_t mask, const std::string& host) : mask(mask), host(host)
{
    // The order must follow the bit numbers, because Expression takes a name by its bit.
    for (const char* name : {"USB", "TCPIP", "GPIB", "ASRL", "PXI", "VXI"})
        interfaceNames.Add(name);
}

bool FindQuery::IsHostText(const std::string& text)
{
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return false;
    }
    return true;
}

std::string FindQuery::HostTextRule()
{
    return "use only letters, digits, \".\", \"-\", \":\" and \"[]\"";
}

namespace {

// The host as the user can read it in a message: control characters
// (a NUL would end the message) written as \xHH.
std::string Printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative, pass for a control
        // character and index before the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            const char* const digits = "0123456789abcdef";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string FindQuery::Expression() const
{
    if (!IsHostText(host))
        throw std::invalid_argument("Host \"" + Printable(host) + "\" is not a host name or address: " +
                                    HostTextRule());
    std::string expression;
    if (!host.empty())
        expression = "visa://" + host + "/";
    expression += "(";
    std::uint32_t remaining = mask;
    // Mask 5 adds USB, leaves 4 and so adds the bar, skips bit 1, then adds GPIB and leaves 0: no
    // bar trails.
    for (std::uint32_t bit = 0; bit < 6 && remaining != 0; ++bit) {
        const std::uint32_t flag = 1u << bit;
        if ((remaining & flag) == 0)
            continue;
        expression += interfaceNames.Line(bit);
        remaining &= ~flag;
        if (remaining != 0)
            expression += "|";
    }
    if (remaining != 0)
        throw std::out_of_range("FindQuery: interface mask " + Tolvex::UIntToString(mask, 16, true)
                                + " has bits above bit 5, which name no interface");
    expression += ")?*INSTR";
    return expression;
}
