/*
 * Translates VISA codes to text and status text back to codes. One table serves both directions
 * for statuses, so a name that StatusName returns is read back by StatusFromText to the same
 * value, and so is its hexadecimal fallback. Event types go through a switch and have no way back.
 */
#include "platform/visa/sim/VisaNames.h"

#include "platform/visa/visa.h"

#include <cstdio>
#include <cstdlib>

namespace Visa {

namespace {

struct Named {
    int32_t status;
    const char* name;
};

// Searched from the top in both directions. A status missing here is shown as hexadecimal and its
// name is not accepted as input.
const Named kStatuses[] = {
    {VI_SUCCESS, "VI_SUCCESS"},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN"},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS"},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR"},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT"},
    {VI_SUCCESS_DEV_NPRESENT, "VI_SUCCESS_DEV_NPRESENT"},
    {VI_WARN_CONFIG_NLOADED, "VI_WARN_CONFIG_NLOADED"},
    {VI_SUCCESS_NCHAIN, "VI_SUCCESS_NCHAIN"},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR"},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT"},
    {VI_ERROR_RSRC_LOCKED, "VI_ERROR_RSRC_LOCKED"},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR"},
    {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND"},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME"},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE"},
    {VI_ERROR_TMO, "VI_ERROR_TMO"},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR"},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE"},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY"},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT"},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH"},
    {VI_ERROR_HNDLR_NINSTALLED, "VI_ERROR_HNDLR_NINSTALLED"},
    {VI_ERROR_INV_HNDLR_REF, "VI_ERROR_INV_HNDLR_REF"},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC"},
    {VI_ERROR_INV_MASK, "VI_ERROR_INV_MASK"},
    {VI_ERROR_IO, "VI_ERROR_IO"},
    {VI_ERROR_NLISTENERS, "VI_ERROR_NLISTENERS"},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER"},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF"},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY"},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER"},
    {VI_ERROR_INV_PROT, "VI_ERROR_INV_PROT"},
    {VI_ERROR_INV_MODE, "VI_ERROR_INV_MODE"},
    {VI_ERROR_LIBRARY_NFOUND, "VI_ERROR_LIBRARY_NFOUND"},
    {VI_ERROR_NSUP_MECH, "VI_ERROR_NSUP_MECH"},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST"},
    {VI_ERROR_NPERMISSION, "VI_ERROR_NPERMISSION"},
};

} // namespace

std::string StatusName(int32_t status)
{
    for (const auto& s : kStatuses)
        if (s.status == status)
            return s.name;
    // "0x" plus eight digits and the terminator take 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(status));
    return text;
}

bool StatusFromText(const std::string& text, int32_t& status)
{
    for (const auto& s : kStatuses) {
        if (text == s.name) {
            status = s.status;
            return true;
        }
    }
    // strtoll would stop at once at the terminator of an empty text and yield 0, which would pass
    // for VI_SUCCESS.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // Trailing characters are rejected. The range spans signed and unsigned 32-bit notation, so
    // -1073807339 and 0xBFFF0015 both give VI_ERROR_TMO. On failure the caller's status stays
    // unchanged.
    if (end == nullptr || *end != '\0' || v < INT32_MIN || v > 0xFFFFFFFFLL)
        return false;
    // Going through uint32_t keeps the low 32 bits, which turns 0xBFFF0015 into the negative
    // status.
    status = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

std::string EventTypeName(uint32_t type)
{
    switch (type) {
    case VI_EVENT_SERVICE_REQ: return "VI_EVENT_SERVICE_REQ";
    case VI_EVENT_TRIG: return "VI_EVENT_TRIG";
    case VI_EVENT_EXCEPTION: return "VI_EVENT_EXCEPTION";
    case VI_EVENT_IO_COMPLETION: return "VI_EVENT_IO_COMPLETION";
    case VI_ALL_ENABLED_EVENTS: return "VI_ALL_ENABLED_EVENTS";
    default: break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", type);
    return text;
}

} // namespace Visa
