// VISA resource names, parsed per interface type into the parts that name a
// resource. Every spelling VISA gives the same resource has the same Key():
// "GPIB::18", "gpib0::18::INSTR" and "GPIB0::018::INSTR" are one device, as
// are "USB0::10893::4865::SN::INSTR" and "USB0::0x2A8D::0x1301::SN::INSTR",
// or "TCPIP0::host::INSTR" and "TCPIP0::host::inst0::INSTR".
//
// Forms understood ([x] may be left out; the board number defaults to 0):
//   GPIB[board]::primary[::secondary][::INSTR]      GPIB[board]::INTFC | ::SERVANT
//   VXI[board]::logical address[::INSTR]            VXI[board]::MEMACC | ::SERVANT
//   GPIB-VXI[board]::logical address[::INSTR]       (GPIB-)VXI[board]::MEMACC
//   (GPIB-)VXI[board][::mainframe logical address]::BACKPLANE
//   ASRL[board][::INSTR]
//   TCPIP[board]::host[::LAN device name][::INSTR]  (device name "inst0" when left out)
//   TCPIP[board]::host::port::SOCKET
//   USB[board]::manufacturer id::model code::serial number[::interface number][::INSTR]
//   USB[board]::manufacturer id::model code::serial number[::interface number]::RAW
//   PXI[bus]::device[::function][::INSTR]           PXI[interface]::bus-device[.function][::INSTR]
//   PXI[interface]::CHASSISn::SLOTn[::FUNCn][::INSTR]
//   PXI[interface]::MEMACC                          PXI[interface]::chassis::BACKPLANE
// Letter case never matters. USB ids are decimal or 0x hexadecimal; a TCPIP
// host may be an IPv6 address in brackets ("[fe80::1]").
#pragma once

#include "platform/visa/sim/BenchDefinition.h"

#include <cstdint>
#include <string>

namespace Visa {

struct ResourceName {
    uint16_t interfaceType = 0; // VI_INTF_*
    uint16_t board = 0;         // interface number
    std::string resourceClass;  // "INSTR", "SOCKET", "RAW", "INTFC", "SERVANT", "MEMACC", "BACKPLANE"

    // The address on the interface; -1 (or empty) where the form has none.
    int primaryAddress = -1;   // GPIB
    int secondaryAddress = -1; // GPIB, -1 when none
    int logicalAddress = -1;   // VXI, GPIB-VXI (the mainframe's for BACKPLANE)
    std::string host;          // TCPIP, as written
    std::string deviceName;    // TCPIP INSTR, as written ("inst0" when left out)
    int port = -1;             // TCPIP SOCKET
    int manufacturerId = -1;   // USB
    int modelCode = -1;        // USB
    std::string serialNumber;  // USB, as written
    int usbInterface = -1;     // USB; -1 when the name leaves it out
    int pxiBus = -1;           // PXI, bus-device form
    int pxiDevice = -1;
    int pxiFunction = -1;      // PXI, both forms (0 when left out)
    int chassis = -1;          // PXI, CHASSIS/SLOT form and BACKPLANE
    int slot = -1;

    // One text per resource, in upper case.
    std::string Key() const;
};

// False with the reason in error when the text is not a well-formed VISA
// resource name (no "visa://host/" prefix here: split it off first).
bool ParseResourceName(const std::string& text, ResourceName& name, std::string& error);

// The name a bench resource is listed under. A USB interface number the
// descriptor leaves out is the resource's VI_ATTR_USB_INTFC_NUM (0 when the
// bench gives none): a listed resource is always one interface.
bool ParseListedName(const ResourceDefinition& resource, ResourceName& name, std::string& error);

} // namespace Visa
