/*
 * Holds one constant table of VISA attributes and the functions that read it. A caller looks up a
 * row by id or by name, then hands that row to IsValidAttributeValue before accepting a value or
 * to StoreAttribute when giving one back, so width and signedness come from the same row in both
 * directions. InterfaceTypeOf stands apart: it turns the start of a descriptor into the interface
 * number whose bit the rows carry in their masks. Nothing here changes after start-up.
 */
#include "platform/visa/sim/AttributeTable.h"

#include "platform/visa/visa.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace Visa {

namespace {

// Interface type numbers are bit positions, so type 3 (GPIB-VXI) gives 1 << 3 = 8. A row applies
// to a type when its mask and Bit(type) share a bit.
constexpr uint32_t Bit(int type) { return 1u << type; }
// GPIB-VXI counts both as GPIB and as VXI, so its sessions carry the addressing attributes of the
// one and the logical address attributes of the other.
constexpr uint32_t kGpib = Bit(VI_INTF_GPIB) | Bit(VI_INTF_GPIB_VXI);
constexpr uint32_t kVxi = Bit(VI_INTF_VXI) | Bit(VI_INTF_GPIB_VXI);
constexpr uint32_t kModular = kVxi | Bit(VI_INTF_PXI);
constexpr uint32_t kIdentified = kModular | Bit(VI_INTF_USB);
constexpr uint32_t kAsrl = Bit(VI_INTF_ASRL);
constexpr uint32_t kUsb = Bit(VI_INTF_USB);
constexpr uint32_t kTcpip = Bit(VI_INTF_TCPIP);

using T = AttributeType;

// Columns are id, name, type, writable and interface mask. The name must repeat the macro's
// spelling exactly, because the lookup by name compares it as text and is case-sensitive. The
// first matching row wins, so an id or name should appear once.
const AttributeSpec kSpecs[] = {
    {VI_ATTR_RSRC_CLASS, "VI_ATTR_RSRC_CLASS", T::Text, false, kAllInterfaces},
    {VI_ATTR_RSRC_NAME, "VI_ATTR_RSRC_NAME", T::Text, false, kAllInterfaces},
    {VI_ATTR_RSRC_IMPL_VERSION, "VI_ATTR_RSRC_IMPL_VERSION", T::U32, false, kAllInterfaces},
    {VI_ATTR_RSRC_LOCK_STATE, "VI_ATTR_RSRC_LOCK_STATE", T::U32, false, kAllInterfaces},
    {VI_ATTR_RSRC_SPEC_VERSION, "VI_ATTR_RSRC_SPEC_VERSION", T::U32, false, kAllInterfaces},
    {VI_ATTR_RSRC_MANF_NAME, "VI_ATTR_RSRC_MANF_NAME", T::Text, false, kAllInterfaces},
    {VI_ATTR_RSRC_MANF_ID, "VI_ATTR_RSRC_MANF_ID", T::U16, false, kAllInterfaces},
    {VI_ATTR_MAX_QUEUE_LENGTH, "VI_ATTR_MAX_QUEUE_LENGTH", T::U32, true, kAllInterfaces},
    {VI_ATTR_RM_SESSION, "VI_ATTR_RM_SESSION", T::U32, false, kAllInterfaces},
    {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE", T::U32, true, kAllInterfaces},
    {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE", T::U16, false, kAllInterfaces},
    {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM", T::U16, false, kAllInterfaces},
    {VI_ATTR_INTF_INST_NAME, "VI_ATTR_INTF_INST_NAME", T::Text, false, kAllInterfaces},
    {VI_ATTR_SEND_END_EN, "VI_ATTR_SEND_END_EN", T::Boolean, true, kAllInterfaces},
    {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR", T::U8, true, kAllInterfaces},
    {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN", T::Boolean, true, kAllInterfaces},
    {VI_ATTR_SUPPRESS_END_EN, "VI_ATTR_SUPPRESS_END_EN", T::Boolean, true, kAllInterfaces},
    {VI_ATTR_IO_PROT, "VI_ATTR_IO_PROT", T::U16, true, kAllInterfaces},
    {VI_ATTR_DMA_ALLOW_EN, "VI_ATTR_DMA_ALLOW_EN", T::Boolean, true, kAllInterfaces},
    {VI_ATTR_RD_BUF_OPER_MODE, "VI_ATTR_RD_BUF_OPER_MODE", T::U16, true, kAllInterfaces},
    {VI_ATTR_RD_BUF_SIZE, "VI_ATTR_RD_BUF_SIZE", T::U32, false, kAllInterfaces},
    {VI_ATTR_WR_BUF_OPER_MODE, "VI_ATTR_WR_BUF_OPER_MODE", T::U16, true, kAllInterfaces},
    {VI_ATTR_WR_BUF_SIZE, "VI_ATTR_WR_BUF_SIZE", T::U32, false, kAllInterfaces},
    {VI_ATTR_FILE_APPEND_EN, "VI_ATTR_FILE_APPEND_EN", T::Boolean, true, kAllInterfaces},

    {VI_ATTR_GPIB_PRIMARY_ADDR, "VI_ATTR_GPIB_PRIMARY_ADDR", T::U16, false, kGpib},
    {VI_ATTR_GPIB_SECONDARY_ADDR, "VI_ATTR_GPIB_SECONDARY_ADDR", T::U16, false, kGpib},
    {VI_ATTR_GPIB_READDR_EN, "VI_ATTR_GPIB_READDR_EN", T::Boolean, true, Bit(VI_INTF_GPIB)},
    {VI_ATTR_GPIB_UNADDR_EN, "VI_ATTR_GPIB_UNADDR_EN", T::Boolean, true, Bit(VI_INTF_GPIB)},
    {VI_ATTR_GPIB_REN_STATE, "VI_ATTR_GPIB_REN_STATE", T::I16, false, Bit(VI_INTF_GPIB)},

    {VI_ATTR_MANF_ID, "VI_ATTR_MANF_ID", T::U16, false, kIdentified},
    {VI_ATTR_MODEL_CODE, "VI_ATTR_MODEL_CODE", T::U16, false, kIdentified},
    {VI_ATTR_MANF_NAME, "VI_ATTR_MANF_NAME", T::Text, false, kIdentified},
    {VI_ATTR_MODEL_NAME, "VI_ATTR_MODEL_NAME", T::Text, false, kIdentified},
    {VI_ATTR_SLOT, "VI_ATTR_SLOT", T::I16, false, kModular},
    {VI_ATTR_TRIG_ID, "VI_ATTR_TRIG_ID", T::I16, true, kModular},
    {VI_ATTR_VXI_LA, "VI_ATTR_VXI_LA", T::I16, false, kVxi},
    {VI_ATTR_MAINFRAME_LA, "VI_ATTR_MAINFRAME_LA", T::I16, false, kVxi},

    {VI_ATTR_USB_SERIAL_NUM, "VI_ATTR_USB_SERIAL_NUM", T::Text, false, kUsb},
    {VI_ATTR_USB_INTFC_NUM, "VI_ATTR_USB_INTFC_NUM", T::I16, false, kUsb},
    {VI_ATTR_USB_PROTOCOL, "VI_ATTR_USB_PROTOCOL", T::I16, false, kUsb},
    {VI_ATTR_USB_MAX_INTR_SIZE, "VI_ATTR_USB_MAX_INTR_SIZE", T::U16, true, kUsb},
    {VI_ATTR_4882_COMPLIANT, "VI_ATTR_4882_COMPLIANT", T::Boolean, false, kUsb | kTcpip},

    {VI_ATTR_TCPIP_ADDR, "VI_ATTR_TCPIP_ADDR", T::Text, false, kTcpip},
    {VI_ATTR_TCPIP_HOSTNAME, "VI_ATTR_TCPIP_HOSTNAME", T::Text, false, kTcpip},
    {VI_ATTR_TCPIP_DEVICE_NAME, "VI_ATTR_TCPIP_DEVICE_NAME", T::Text, false, kTcpip},

    {VI_ATTR_ASRL_BAUD, "VI_ATTR_ASRL_BAUD", T::U32, true, kAsrl},
    {VI_ATTR_ASRL_DATA_BITS, "VI_ATTR_ASRL_DATA_BITS", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_PARITY, "VI_ATTR_ASRL_PARITY", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_STOP_BITS, "VI_ATTR_ASRL_STOP_BITS", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_FLOW_CNTRL, "VI_ATTR_ASRL_FLOW_CNTRL", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_END_IN, "VI_ATTR_ASRL_END_IN", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_END_OUT, "VI_ATTR_ASRL_END_OUT", T::U16, true, kAsrl},
    {VI_ATTR_ASRL_AVAIL_NUM, "VI_ATTR_ASRL_AVAIL_NUM", T::U32, false, kAsrl},
    {VI_ATTR_ASRL_REPLACE_CHAR, "VI_ATTR_ASRL_REPLACE_CHAR", T::U8, true, kAsrl},
    {VI_ATTR_ASRL_XON_CHAR, "VI_ATTR_ASRL_XON_CHAR", T::U8, true, kAsrl},
    {VI_ATTR_ASRL_XOFF_CHAR, "VI_ATTR_ASRL_XOFF_CHAR", T::U8, true, kAsrl},
    {VI_ATTR_ASRL_CTS_STATE, "VI_ATTR_ASRL_CTS_STATE", T::I16, false, kAsrl},
    {VI_ATTR_ASRL_DCD_STATE, "VI_ATTR_ASRL_DCD_STATE", T::I16, false, kAsrl},
    {VI_ATTR_ASRL_DSR_STATE, "VI_ATTR_ASRL_DSR_STATE", T::I16, false, kAsrl},
    {VI_ATTR_ASRL_RI_STATE, "VI_ATTR_ASRL_RI_STATE", T::I16, false, kAsrl},
    {VI_ATTR_ASRL_DTR_STATE, "VI_ATTR_ASRL_DTR_STATE", T::I16, true, kAsrl},
    {VI_ATTR_ASRL_RTS_STATE, "VI_ATTR_ASRL_RTS_STATE", T::I16, true, kAsrl},

    // Event contexts only.
    {VI_ATTR_EVENT_TYPE, "VI_ATTR_EVENT_TYPE", T::U32, false, 0},
    {VI_ATTR_RECV_TRIG_ID, "VI_ATTR_RECV_TRIG_ID", T::I16, false, 0},
    {VI_ATTR_STATUS, "VI_ATTR_STATUS", T::I32, false, 0},
    {VI_ATTR_OPER_NAME, "VI_ATTR_OPER_NAME", T::Text, false, 0},
};

bool InRange(uint64_t v, uint64_t low, uint64_t high) { return v >= low && v <= high; }

} // namespace

// A linear search is enough for a table this small. The result points into the constant table, so
// it stays valid for the whole run and must not be freed; null means the attribute is unknown.
const AttributeSpec* FindAttribute(uint32_t id)
{
    for (const auto& s : kSpecs)
        if (s.id == id)
            return &s;
    return nullptr;
}

const AttributeSpec* FindAttribute(const std::string& name)
{
    for (const auto& s : kSpecs)
        if (name == s.name)
            return &s;
    return nullptr;
}

// Checks the attributes with a narrower range first, by id; those cases return at once. The others
// fall out of the first switch and are checked against the width of their type only. Whether the
// attribute is writable is not looked at here, so a caller must test spec.writable itself.
bool IsValidAttributeValue(const AttributeSpec& spec, uint64_t value)
{
    switch (spec.id) {
    // Zero is refused, and so is a value above 32 bits, which the later narrowing to U32 would
    // otherwise cut to something else.
    case VI_ATTR_ASRL_BAUD: return InRange(value, 1, 0xFFFFFFFFu);
    case VI_ATTR_ASRL_DATA_BITS: return InRange(value, 5, 8);
    case VI_ATTR_ASRL_PARITY: return InRange(value, VI_ASRL_PAR_NONE, VI_ASRL_PAR_SPACE);
    case VI_ATTR_ASRL_STOP_BITS:
        return value == VI_ASRL_STOP_ONE || value == VI_ASRL_STOP_ONE5 || value == VI_ASRL_STOP_TWO;
    case VI_ATTR_ASRL_FLOW_CNTRL:
        // The flow control flags are single bits 1, 2 and 4, so their union 7 is the upper limit
        // and every combination from 0 to 7 passes.
        return InRange(value, 0, VI_ASRL_FLOW_XON_XOFF | VI_ASRL_FLOW_RTS_CTS | VI_ASRL_FLOW_DTR_DSR);
    // Input may end on none, the last bit or the termination character; a break is a way to end
    // output only, hence the higher limit in the next case.
    case VI_ATTR_ASRL_END_IN: return InRange(value, VI_ASRL_END_NONE, VI_ASRL_END_TERMCHAR);
    case VI_ATTR_ASRL_END_OUT: return InRange(value, VI_ASRL_END_NONE, VI_ASRL_END_BREAK);
    case VI_ATTR_ASRL_DTR_STATE:
    case VI_ATTR_ASRL_RTS_STATE: return InRange(value, VI_STATE_UNASSERTED, VI_STATE_ASSERTED);
    case VI_ATTR_IO_PROT: return InRange(value, VI_PROT_NORMAL, VI_PROT_USBTMC_VENDOR);
    case VI_ATTR_RD_BUF_OPER_MODE:
    case VI_ATTR_WR_BUF_OPER_MODE: return InRange(value, VI_FLUSH_ON_ACCESS, VI_FLUSH_DISABLE);
    case VI_ATTR_MAX_QUEUE_LENGTH: return InRange(value, 1, 0xFFFFFFFFu);
    case VI_ATTR_TRIG_ID: {
        // Trigger lines are signed 16-bit; accept -1 given as 0xFFFF or sign-extended.
        const int64_t v = static_cast<int16_t>(value & 0xFFFF);
        // The cast above looks at the low 16 bits alone, so this test has to refuse values with
        // other high bits. 0xFFFF gives v = -1 and passes as VI_TRIG_SW; 0x10005 gives v = 5 but
        // doesn't fit and is refused.
        const bool fits = value <= 0xFFFF || value >= 0xFFFFFFFFFFFF8000ull;
        return fits && v >= VI_TRIG_SW && v <= VI_TRIG_PANEL_OUT;
    }
    default: break;
    }
    switch (spec.type) {
    case AttributeType::U8: return value <= 0xFF;
    case AttributeType::Boolean: return value <= 1;
    case AttributeType::U16: return value <= 0xFFFF;
    // The value arrives unsigned, so a negative number shows up either as its 16-bit pattern or
    // sign-extended to 64 bits. -32768 sign-extended is 0xFFFFFFFFFFFF8000, the lowest such value
    // accepted; -32769 lies just below it and fails.
    case AttributeType::I16: return value <= 0xFFFF || value >= 0xFFFFFFFFFFFF8000ull;
    case AttributeType::U32: return value <= 0xFFFFFFFFull;
    // The same rule as for I16 at 32 bits: a plain 32-bit pattern or a sign-extended negative from
    // -2147483648 up.
    case AttributeType::I32: return value <= 0xFFFFFFFFull || value >= 0xFFFFFFFF80000000ull;
    // A text can't be given as a number, so text attributes are never valid here.
    case AttributeType::Text: return false;
    }
    return false;
}

// The target is the caller's variable of the attribute's own width. Writing more bytes than that
// would overwrite what lies next to it, and memcpy makes no demand on the alignment of the
// pointer.
void StoreAttribute(const AttributeSpec& spec, int64_t value, void* target)
{
    switch (spec.type) {
    case AttributeType::U8: {
        const uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(target, &v, sizeof v);
        break;
    }
    // Signed and unsigned types share a case because narrowing keeps the low bits: -1 is stored as
    // 0xFFFF, which an int16_t reads back as -1. Boolean is 16 bits wide, as VISA defines it, not
    // one byte.
    case AttributeType::U16:
    case AttributeType::I16:
    case AttributeType::Boolean: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(target, &v, sizeof v);
        break;
    }
    case AttributeType::U32:
    case AttributeType::I32: {
        const uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(target, &v, sizeof v);
        break;
    }
    // Nothing is written for a text; the caller has to copy it by other means.
    case AttributeType::Text: break;
    }
}

uint16_t InterfaceTypeOf(const std::string& descriptor)
{
    // The letters must be upper case, since only the descriptor's side is converted before the
    // comparison.
    static const std::pair<const char*, uint16_t> prefixes[] = {
        {"GPIB-VXI", VI_INTF_GPIB_VXI}, {"GPIB", VI_INTF_GPIB}, {"VXI", VI_INTF_VXI}, {"ASRL", VI_INTF_ASRL},
        {"PXI", VI_INTF_PXI},           {"TCPIP", VI_INTF_TCPIP}, {"USB", VI_INTF_USB},
    };
    for (const auto& p : prefixes) {
        const size_t n = std::strlen(p.first);
        // Keeps the loop below from reading past the end of a short descriptor.
        if (descriptor.size() < n)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::toupper(static_cast<unsigned char>(descriptor[i])) == p.first[i];
        if (!same)
            continue;
        // "GPIB" must not swallow "GPIB-VXI": the next character is a digit or "::".
        if (descriptor.size() > n && descriptor[n] != ':' && !std::isdigit(static_cast<unsigned char>(descriptor[n])))
            continue;
        // For "gpib-vxi0::9" the first prefix matches whatever the case, and the '0' after it is
        // accepted. For "USBX" the prefix USB matches but 'X' follows, so the search goes on and
        // ends in 0.
        return p.second;
    }
    return 0;
}

} // namespace Visa
