// One VISA resource found by a discovery: its VISA attributes, the normalised
// identity of the instrument and the names of its interface. Held by value in
// session lists, the process-wide cache and discovery events.
#pragma once

#include <cstdint>
#include <string>

class ResourceRecord {
public:
    // Model, " #", serial number, a blank, interface name: "34461A #MY1234 USB".
    std::string ToString() const;

    // Two records are the same instrument when their display texts match:
    // the resource name may differ between scans, the display text does not.
    friend bool operator==(const ResourceRecord& a, const ResourceRecord& b)
    {
        return a.ToString() == b.ToString();
    }
    friend bool operator!=(const ResourceRecord& a, const ResourceRecord& b) { return !(a == b); }

    // VISA attributes are 16 bits wide, held zero-extended; 0 when unreadable.
    std::uint32_t manufacturerId = 0;
    std::uint32_t modelCode = 0;
    std::uint32_t interfaceNumber = 0; // GPIB primary address, else board number
    std::uint32_t interfaceType = 0;   // VISA interface type; 0 unknown
    std::uint32_t slot = 0;            // PXI and VXI only

    std::string resourceName;
    std::string manufacturer;
    std::string model;
    std::string name;
    std::string modelSuffix;
    std::string serialNumber;
    std::string interfaceDescription;
    std::string interfaceName;
    std::string id;
    std::string firmware;
};
