/*
 * Reads VISA resource names into the fields of a ResourceName and writes those fields back as a
 * key, in which different spellings of a name become the same text. ParseResourceName clears the
 * result and runs NameParser, which splits the text at "::", takes interface type and board from
 * the first field and a resource class from the last, and checks the fields between by the rules
 * of that interface type. ParseListedName does the same for a bench entry and fills in a missing
 * USB interface number. A failed parse gives a message and may leave the name partly filled.
 */
#include "platform/visa/sim/ResourceName.h"

#include "platform/visa/sim/SimText.h"
#include "platform/visa/visa.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace Visa {

namespace {

bool SameWord(const std::string& text, const char* word)
{
    return UpperCase(text) == word;
}

// Splits at "::", except inside brackets, where an IPv6 address keeps its colons.
std::vector<std::string> SplitFields(const std::string& text)
{
    // Starts with one field, so the result is never empty and Parse may call front() on it.
    // "TCPIP0::[a::b]::inst0" gives "TCPIP0", "[a::b]" and "inst0".
    std::vector<std::string> fields(1);
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        if (depth == 0 && c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
            fields.emplace_back();
            ++i;
            continue;
        }
        fields.back() += c;
    }
    return fields;
}

// Decimal digits only, no sign, at most max.
bool Decimal(const std::string& text, long max, int& value)
{
    // Nine digits stay below 2^31, so v fits even a 32-bit long. On failure value is left as it
    // was.
    if (text.empty() || text.size() > 9)
        return false;
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > max)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A USB id: decimal, or hexadecimal after "0x".
bool UsbId(const std::string& text, int& value)
{
    // "0x0957" gives 2391. A bare "0x" goes on to Decimal, which refuses the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string digits = text.substr(2);
        if (digits.size() > 8)
            return false;
        long v = 0;
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        }
        if (v > 0xFFFF)
            return false;
        value = static_cast<int>(v);
        return true;
    }
    return Decimal(text, 0xFFFF, value);
}

// "CHASSIS12" with prefix "CHASSIS" gives 12.
bool Prefixed(const std::string& text, const std::string& prefix, int& value)
{
    return text.size() > prefix.size() && UpperCase(text.substr(0, prefix.size())) == prefix &&
           Decimal(text.substr(prefix.size()), 65535, value);
}

// Parse stores the spelling from this table, so the later comparisons with == don't depend on the
// letter case of the input.
const char* const kClasses[] = {"INSTR", "SOCKET", "RAW", "INTFC", "SERVANT", "MEMACC", "BACKPLANE"};

class NameParser {
public:
    NameParser(const std::string& text, ResourceName& name) : text_(text), n_(name) {}

    bool Run(std::string& error)
    {
        if (!Parse()) {
            error = error_;
            return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& why)
    {
        error_ = why;
        return false;
    }

    bool Parse()
    {
        if (text_.empty())
            return Fail("empty name");
        std::vector<std::string> f = SplitFields(text_);
        if (!Interface(f.front()))
            return Fail("\"" + f.front() + "\" names no interface type (GPIB, VXI, GPIB-VXI, ASRL, TCPIP, USB, PXI)");
        f.erase(f.begin());
        // Runs before the class is taken off, so a name ending in "::" fails here and the methods
        // below get no empty fields.
        for (const auto& field : f)
            if (field.empty())
                return Fail("empty field");
        // Only the last field can be a class; elsewhere such a word is an ordinary field. A bare
        // "ASRL1" has no fields left at this point.
        if (!f.empty()) {
            for (const char* cls : kClasses) {
                if (SameWord(f.back(), cls)) {
                    n_.resourceClass = cls;
                    f.pop_back();
                    break;
                }
            }
        }
        // A missing class means INSTR and is stored as such, so that "GPIB0::5" and
        // "GPIB0::5::INSTR" get the same key.
        const bool instr = n_.resourceClass.empty() || n_.resourceClass == "INSTR";
        if (instr)
            n_.resourceClass = "INSTR";
        switch (n_.interfaceType) {
        case VI_INTF_GPIB: return Gpib(f, instr);
        case VI_INTF_VXI:
        case VI_INTF_GPIB_VXI: return Vxi(f, instr);
        case VI_INTF_ASRL:
            if (!instr || !f.empty())
                return Fail("a serial port is \"ASRL[board][::INSTR]\"");
            return true;
        case VI_INTF_TCPIP: return Tcpip(f, instr);
        case VI_INTF_USB: return Usb(f, instr);
        case VI_INTF_PXI: return Pxi(f, instr);
        default: return Fail("unknown interface type");
        }
    }

    bool Interface(const std::string& word)
    {
        static const std::pair<const char*, uint16_t> types[] = {
            {"GPIB-VXI", VI_INTF_GPIB_VXI}, {"GPIB", VI_INTF_GPIB}, {"VXI", VI_INTF_VXI}, {"ASRL", VI_INTF_ASRL},
            {"TCPIP", VI_INTF_TCPIP},       {"USB", VI_INTF_USB},   {"PXI", VI_INTF_PXI},
        };
        const std::string upper = UpperCase(word);
        for (const auto& t : types) {
            const std::string type = t.first;
            if (upper.compare(0, type.size(), type) != 0)
                continue;
            const std::string digits = upper.substr(type.size());
            // Without digits the board is 0, so "GPIB::5" and "GPIB0::5" name the same device.
            int board = 0;
            if (!digits.empty() && !Decimal(digits, 65535, board))
                continue; // "GPIB-VXI" is no GPIB board "-VXI"
            n_.interfaceType = t.second;
            n_.board = static_cast<uint16_t>(board);
            return true;
        }
        return false;
    }

    bool Gpib(const std::vector<std::string>& f, bool instr)
    {
        if (!instr) {
            if ((n_.resourceClass == "INTFC" || n_.resourceClass == "SERVANT") && f.empty())
                return true;
            return Fail("GPIB has no " + n_.resourceClass + " resource of this form");
        }
        if (f.empty() || f.size() > 2)
            return Fail("a GPIB device is \"GPIB[board]::primary[::secondary][::INSTR]\"");
        if (!Decimal(f[0], 30, n_.primaryAddress))
            return Fail("GPIB primary address \"" + f[0] + "\" is not 0 to 30");
        // Without a secondary address the member keeps its initial value; Key writes it only when
        // it is not negative.
        if (f.size() == 2 && !Decimal(f[1], 30, n_.secondaryAddress))
            return Fail("GPIB secondary address \"" + f[1] + "\" is not 0 to 30");
        return true;
    }

    bool Vxi(const std::vector<std::string>& f, bool instr)
    {
        const std::string& cls = n_.resourceClass;
        if (instr) {
            if (f.size() != 1)
                return Fail("a VXI device is \"VXI[board]::logical address[::INSTR]\"");
            if (!Decimal(f[0], 511, n_.logicalAddress))
                return Fail("VXI logical address \"" + f[0] + "\" is not 0 to 511");
            return true;
        }
        // SERVANT passes for VXI but not for GPIB-VXI. With extra fields, both classes end in the
        // last Fail.
        if (cls == "MEMACC" || (cls == "SERVANT" && n_.interfaceType == VI_INTF_VXI)) {
            if (f.empty())
                return true;
        } else if (cls == "BACKPLANE" && f.size() <= 1) {
            // The address may be left out: "VXI0::BACKPLANE" and "VXI0::0::BACKPLANE" have the
            // same key.
            n_.logicalAddress = 0;
            if (f.empty() || Decimal(f[0], 511, n_.logicalAddress))
                return true;
            return Fail("VXI logical address \"" + f[0] + "\" is not 0 to 511");
        }
        return Fail("VXI has no " + cls + " resource of this form");
    }

    bool Tcpip(const std::vector<std::string>& f, bool instr)
    {
        // The class decides what the second field means: "TCPIP0::h::5025::SOCKET" names a port,
        // "TCPIP0::h::5025::INSTR" a device called "5025".
        if (n_.resourceClass == "SOCKET") {
            if (f.size() != 2)
                return Fail("a socket is \"TCPIP[board]::host::port::SOCKET\"");
            n_.host = f[0];
            if (!Decimal(f[1], 65535, n_.port))
                return Fail("port \"" + f[1] + "\" is not 0 to 65535");
            return true;
        }
        if (!instr || f.empty() || f.size() > 2)
            return Fail("a LAN instrument is \"TCPIP[board]::host[::device name][::INSTR]\"");
        n_.host = f[0];
        // Filled in so that "TCPIP::h" and "TCPIP0::h::inst0::INSTR" give the same key.
        n_.deviceName = f.size() == 2 ? f[1] : "inst0";
        return true;
    }

    bool Usb(const std::vector<std::string>& f, bool instr)
    {
        if ((!instr && n_.resourceClass != "RAW") || f.size() < 3 || f.size() > 4)
            return Fail("a USB device is \"USB[board]::manufacturer id::model code::serial number"
                        "[::interface number][::INSTR|::RAW]\"");
        if (!UsbId(f[0], n_.manufacturerId))
            return Fail("USB manufacturer id \"" + f[0] + "\" is not a 16-bit number");
        if (!UsbId(f[1], n_.modelCode))
            return Fail("USB model code \"" + f[1] + "\" is not a 16-bit number");
        n_.serialNumber = f[2];
        // A missing interface number is no fault and isn't replaced here; ParseListedName supplies
        // one for bench entries.
        if (f.size() == 4 && !Decimal(f[3], 255, n_.usbInterface))
            return Fail("USB interface number \"" + f[3] + "\" is not 0 to 255");
        return true;
    }

    bool Pxi(std::vector<std::string> f, bool instr)
    {
        const std::string& cls = n_.resourceClass;
        if (cls == "MEMACC" && f.empty())
            return true;
        // A BACKPLANE whose number doesn't parse falls through to the Fail below, because instr is
        // false for it.
        if (cls == "BACKPLANE" && f.size() == 1 && Decimal(f[0], 65535, n_.chassis))
            return true;
        if (!instr || f.empty())
            return Fail("PXI has no " + cls + " resource of this form");
        // The first field tells the three device forms apart: "CHASSISn", a number pair with '-',
        // or a plain number. In each form the function is optional and 0 when left out.
        if (Prefixed(f[0], "CHASSIS", n_.chassis)) {
            n_.pxiFunction = 0;
            if (f.size() < 2 || f.size() > 3 || !Prefixed(f[1], "SLOT", n_.slot) ||
                (f.size() == 3 && !(Prefixed(f[2], "FUNC", n_.pxiFunction) && n_.pxiFunction <= 7)))
                return Fail("a PXI device is \"PXI[interface]::CHASSISn::SLOTn[::FUNCn][::INSTR]\"");
            return true;
        }
        const size_t dash = f[0].find('-');
        if (dash != std::string::npos) {
            // bus-device[.function] on the named interface
            const size_t dot = f[0].find('.', dash);
            // Takes what stands between '-' and '.', or runs to the end without a '.'. In "3-18.2"
            // dash is 1 and dot is 4, so substr(2, 2) gives "18".
            const std::string device = f[0].substr(dash + 1, dot == std::string::npos ? std::string::npos : dot - dash - 1);
            n_.pxiFunction = 0;
            if (f.size() != 1 || !Decimal(f[0].substr(0, dash), 255, n_.pxiBus) || !Decimal(device, 31, n_.pxiDevice) ||
                (dot != std::string::npos && !Decimal(f[0].substr(dot + 1), 7, n_.pxiFunction)))
                return Fail("a PXI device is \"PXI[interface]::bus-device[.function][::INSTR]\"");
            return true;
        }
        // PXI[bus]::device[::function]: the number after "PXI" is the bus, on interface 0.
        n_.pxiFunction = 0;
        // The board must fit the range of a bus, 0 to 255, because it becomes one below.
        if (f.size() > 2 || !Decimal(f[0], 31, n_.pxiDevice) || (f.size() == 2 && !Decimal(f[1], 7, n_.pxiFunction)) ||
            n_.board > 255)
            return Fail("a PXI device is \"PXI[bus]::device[::function][::INSTR]\"");
        // The bus must take the number before the board is cleared. "PXI3::18::2" becomes bus 3,
        // device 18, function 2 on board 0, with the same key as "PXI0::3-18.2".
        n_.pxiBus = n_.board;
        n_.board = 0;
        return true;
    }

    const std::string& text_;
    ResourceName& n_;
    std::string error_;
};

const char* InterfaceWord(uint16_t type)
{
    switch (type) {
    case VI_INTF_GPIB: return "GPIB";
    case VI_INTF_VXI: return "VXI";
    case VI_INTF_GPIB_VXI: return "GPIB-VXI";
    case VI_INTF_ASRL: return "ASRL";
    case VI_INTF_PXI: return "PXI";
    case VI_INTF_TCPIP: return "TCPIP";
    case VI_INTF_USB: return "USB";
    default: return "?";
    }
}

} // namespace

bool ParseResourceName(const std::string& text, ResourceName& name, std::string& error)
{
    // The parser reads an empty class as INSTR and leaves optional members untouched, so values
    // from an earlier parse would otherwise show through.
    name = ResourceName();
    return NameParser(text, name).Run(error);
}

bool ParseListedName(const ResourceDefinition& resource, ResourceName& name, std::string& error)
{
    if (!ParseResourceName(resource.descriptor, name, error))
        return false;
    // A number in the descriptor wins over the attribute, and with neither it becomes 0. The key
    // of a listed USB name therefore includes an interface number, while a name from
    // ParseResourceName alone may lack it.
    if (name.interfaceType == VI_INTF_USB && name.usbInterface < 0) {
        auto it = resource.attributes.find(VI_ATTR_USB_INTFC_NUM);
        name.usbInterface = it == resource.attributes.end() ? 0 : static_cast<int>(it->second.number);
    }
    return true;
}

// Writes the fields in one fixed form: numbers without leading zeros or, for USB ids, as four hex
// digits, and text in upper case. A negative number stands for a field that was not given and is
// left out where it is optional.
std::string ResourceName::Key() const
{
    std::string key = InterfaceWord(interfaceType) + std::to_string(board);
    auto add = [&](const std::string& field) { key += "::" + field; };
    switch (interfaceType) {
    case VI_INTF_GPIB:
        if (primaryAddress >= 0)
            add(std::to_string(primaryAddress));
        if (secondaryAddress >= 0)
            add(std::to_string(secondaryAddress));
        break;
    case VI_INTF_VXI:
    case VI_INTF_GPIB_VXI:
        if (logicalAddress >= 0)
            add(std::to_string(logicalAddress));
        break;
    case VI_INTF_TCPIP:
        add(UpperCase(host));
        add(resourceClass == "SOCKET" ? std::to_string(port) : UpperCase(deviceName));
        break;
    case VI_INTF_USB: {
        char ids[32];
        // Decimal and hexadecimal spellings meet here: 2391 and 0x0957 both come out as "0x0957".
        std::snprintf(ids, sizeof ids, "0x%04X::0x%04X", manufacturerId, modelCode);
        add(ids);
        add(UpperCase(serialNumber));
        if (usbInterface >= 0)
            add(std::to_string(usbInterface));
        break;
    }
    case VI_INTF_PXI:
        // A bus wins over a slot, and a chassis alone comes from a BACKPLANE. Bus and slot forms
        // give different texts, so one device named both ways has two keys.
        if (pxiBus >= 0)
            add(std::to_string(pxiBus) + "-" + std::to_string(pxiDevice) + "." + std::to_string(pxiFunction));
        else if (slot >= 0)
            add("CHASSIS" + std::to_string(chassis) + "::SLOT" + std::to_string(slot) + "::FUNC" +
                std::to_string(pxiFunction));
        else if (chassis >= 0)
            add(std::to_string(chassis));
        break;
    default: break;
    }
    // Keeps resources on the same board apart, as in "GPIB0::INTFC" and "GPIB0::SERVANT". A serial
    // port adds nothing else: "ASRL1::INSTR".
    add(resourceClass);
    return key;
}

} // namespace Visa
