// Discovery options: which interface types to search and on which VISA
// server host, and the VISA find expression they make.
#pragma once

#include "foundation/text/StringVector.h"

#include <cstdint>
#include <string>

class FindQuery {
public:
    enum InterfaceBit : std::uint32_t {
        UsbBit = 1u << 0,
        TcpipBit = 1u << 1,
        GpibBit = 1u << 2,
        AsrlBit = 1u << 3,
        PxiBit = 1u << 4,
        VxiBit = 1u << 5,
        AllInterfaces = 0x3F,
    };

    // Keeps all 32 bits of the mask: bits above bit 5 make Expression throw.
    explicit FindQuery(std::uint32_t mask = 0, const std::string& host = std::string());

    // Drops every bit above bit 5, so a mask from outside cannot make Expression throw.
    void SetMask(std::uint32_t newMask) { mask = newMask & AllInterfaces; }
    std::uint32_t Mask() const { return mask; }

    // "visa://" + host + "/" when there is a host, then the chosen interface
    // names joined by "|" in bit order inside parentheses, then "?*INSTR":
    // "(USB|GPIB)?*INSTR". Throws std::out_of_range for a bit above bit 5,
    // std::invalid_argument for a host that IsHostText refuses.
    std::string Expression() const;

    // True for the characters a host name or address can hold: ASCII
    // letters and digits, ".", "-", ":" and "[" "]" (IPv6); the empty text
    // (the local PC) too. Anything else would be read as pattern syntax
    // of the find expression.
    static bool IsHostText(const std::string& text);
    // Why a host text is refused, for the user.
    static std::string HostTextRule();

    std::uint32_t mask;
    std::string host; // empty for the local PC
    // "USB", "TCPIP", "GPIB", "ASRL", "PXI", "VXI", indexed by bit number.
    Tolvex::StringVector interfaceNames;
};
