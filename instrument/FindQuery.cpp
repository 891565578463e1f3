/*
 * Builds a VISA resource search expression from an interface bit mask and an optional host; mask 5
 * without a host gives "(USB|GPIB)?*INSTR".
 */
#include "instrument/FindQuery.h"

#include "foundation/NumberConvert.h"

#include <stdexcept>

FindQuery::FindQuery(std::uint32_t mask, const std::string& host) : mask(mask), host(host)
{
    // Order matters: a name's position is the bit number that selects it in Expression.
    for (const char* name : {"USB", "TCPIP", "GPIB", "ASRL", "PXI", "VXI"})
        interfaceNames.Add(name);
}

std::string FindQuery::Expression() const
{
    std::string expression;
    if (!host.empty())
        expression = "visa://" + host + "/";
    expression += "(";
    std::uint32_t remaining = mask;
    for (std::uint32_t bit = 0; bit < 6 && remaining != 0; ++bit) {
        const std::uint32_t flag = 1u << bit;
        if ((remaining & flag) == 0)
            continue;
        expression += interfaceNames.Line(bit);
        // Clearing each handled bit lets the remainder decide on a separator and leaves unknown
        // high bits for the check after the loop.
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
