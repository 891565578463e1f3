// The discovered-resource record: display text and the equality built on it.
#include "instrument/discovery/ResourceRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The base record fills the three fields that make up the display text and several that do not, so
// a test can change either kind and see whether equality notices.
ResourceRecord Meter()
{
    ResourceRecord r;
    r.resourceName = "USB0::0x2A8D::0x1301::MY1234::INSTR";
    r.manufacturer = "Tolvex";
    r.model = "34461A";
    r.serialNumber = "MY1234";
    r.interfaceName = "USB";
    r.interfaceType = 7;
    r.firmware = "A.02.14";
    return r;
}

TEST(ResourceRecord, DisplayText)
{
    EXPECT_EQ(Meter().ToString(), "34461A #MY1234 USB");
    // With the three parts empty only the separators remain: " #" after the model and " " before
    // the interface name.
    EXPECT_EQ(ResourceRecord().ToString(), " # ");

    const ResourceRecord empty;
    // The sum is zero when each integer field starts at zero.
    EXPECT_EQ(empty.manufacturerId + empty.modelCode + empty.interfaceNumber + empty.interfaceType + empty.slot, 0u);
    EXPECT_TRUE(empty.resourceName.empty() && empty.manufacturer.empty() && empty.name.empty()
                && empty.modelSuffix.empty() && empty.interfaceDescription.empty() && empty.id.empty()
                && empty.firmware.empty());
}

TEST(ResourceRecord, EqualWhenDisplayTextsMatch)
{
    struct Case {
        std::string change;
        std::function<void(ResourceRecord&)> apply;
        bool equal;
    };
    // The last row shows why the separators matter. Its text becomes "34461A #MY1234 # USB"
    // against "34461A #MY1234 USB", because an empty serial still leaves its " #" behind.
    const std::vector<Case> cases = {
        {"resourceName", [](ResourceRecord& r) { r.resourceName = "GPIB0::22::INSTR"; }, true},
        {"manufacturer", [](ResourceRecord& r) { r.manufacturer = "Other"; }, true},
        {"firmware", [](ResourceRecord& r) { r.firmware = "B.01"; }, true},
        {"integers",
         [](ResourceRecord& r) {
             r.manufacturerId = 1;
             r.modelCode = 2;
             r.interfaceNumber = 3;
             r.interfaceType = 1;
             r.slot = 65535;
         },
         true},
        {"name and id", [](ResourceRecord& r) { r.name = "bench"; r.id = "x"; }, true},
        {"model", [](ResourceRecord& r) { r.model = "34465A"; }, false},
        {"serialNumber", [](ResourceRecord& r) { r.serialNumber = "MY1235"; }, false},
        {"interfaceName", [](ResourceRecord& r) { r.interfaceName = "TCPIP"; }, false},
        // Equality compares whole texts, so moving bytes between fields matters only to the text.
        {"serial moved into model", [](ResourceRecord& r) { r.model = "34461A #MY1234"; r.serialNumber = ""; },
         false},
    };
    const ResourceRecord base = Meter();
    for (const Case& c : cases) {
        // Each row edits a fresh copy, so changes do not pile up from row to row.
        ResourceRecord other = base;
        c.apply(other);
        EXPECT_EQ(base == other, c.equal) << c.change;
        EXPECT_EQ(base != other, !c.equal) << c.change;
        // The comparison is repeated with the operands exchanged, so that the result cannot depend
        // on which side was changed.
        EXPECT_EQ(other == base, c.equal) << c.change;
    }
}

TEST(ResourceRecord, SameModelWithoutSerialNumbersAreOneInstrument)
{
    ResourceRecord first = Meter();
    // Both records now read "34461A # USB". Without a serial number nothing in the text separates
    // two units of one model, and the different resource name does not count.
    first.serialNumber.clear();
    ResourceRecord second = first;
    second.resourceName = "USB0::0x2A8D::0x1301::OTHER::INSTR";
    EXPECT_TRUE(first == second);

    // Equality would not notice a copy that lost a field outside the display text, so such fields
    // are compared one by one.
    const ResourceRecord copy(first);
    EXPECT_EQ(copy.resourceName, first.resourceName);
    EXPECT_EQ(copy.firmware, first.firmware);
    EXPECT_EQ(copy.interfaceType, first.interfaceType);
}

} // namespace
