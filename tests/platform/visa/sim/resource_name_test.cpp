// viOpen by every spelling VISA gives a resource's name, one table per
// interface type, and the names that are not well formed.
#include "tests/support/SimBenchFixture.h"

#include <vector>

namespace {

using Visa::SimBench;

// Opens the resources of one simulated bench under many spellings and checks which listed
// descriptor each spelling reaches. A table row passes through Check, which calls viOpen, compares
// the status and, on success, reads the resource name back from the session. A name is either
// found, well formed but absent, or malformed. The descriptors below are what the rows expect to
// read back, so changing one means changing the rows that open it. The fixture loads the bench
// before it opens the resource manager, and the last test swaps the bench while a session is open.
const char* const kBench = R"({
  "resources": [
    { "descriptor": "GPIB0::18::INSTR", "instrument": { "identity": "ACME,DMM,1,1" } },
    { "descriptor": "GPIB1::5::3::INSTR" },
    { "descriptor": "GPIB-VXI0::128::INSTR" },
    { "descriptor": "VXI0::24::INSTR" },
    { "descriptor": "ASRL1::INSTR" },
    { "descriptor": "TCPIP0::scope-lab1::inst0::INSTR" },
    { "descriptor": "TCPIP0::10.0.0.5::hislip0::INSTR" },
    { "descriptor": "TCPIP0::10.0.0.5::5025::SOCKET" },
    { "descriptor": "TCPIP0::[fe80::1]::inst0::INSTR" },
    { "descriptor": "USB0::0x2A8D::0x1301::MY53001234::INSTR" },
    { "descriptor": "USB0::0x1AB1::0x0588::DS1ZA1::3::INSTR" },
    { "descriptor": "USB0::0x1AB1::0x0588::DS1ZA1::1::INSTR" },
    { "descriptor": "USB0::0x0699::0x0368::C010::RAW" },
    { "descriptor": "PXI0::CHASSIS1::SLOT3::INSTR" },
    { "descriptor": "PXI0::4::INSTR" },
    { "descriptor": "PXI1::2-7.1::INSTR" }
  ],
  "hosts": [ { "host": "labpc", "resources": [ { "descriptor": "TCPIP0::scope1.lab::inst0::INSTR" } ] } ]
})";

// The opened name is compared only after a successful open, so rows that expect an error leave it
// empty.
struct Row {
    const char* name; // as given to viOpen
    ViStatus status;
    const char* opened; // the listed resource it opens (VI_ATTR_RSRC_NAME)
};

class ResourceNames : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(kBench);
        rm_ = OpenRM();
    }
    void TearDown() override
    {
        viClose(rm_);
        SimBenchFixture::TearDown();
    }

    // The checks are non-fatal and each opened session is closed again, so one failing row neither
    // hides the rows after it nor leaves a session open for them.
    void Check(const std::vector<Row>& rows)
    {
        for (const auto& row : rows) {
            // Starts at a value that is not VI_NULL, so the check after a failed open proves that
            // viOpen itself cleared the handle.
            ViSession vi = 0xFFFF;
            const ViStatus st = viOpen(rm_, row.name, VI_NULL, 500, &vi);
            EXPECT_EQ(row.status, st) << row.name;
            if (st != VI_SUCCESS) {
                EXPECT_EQ(VI_NULL, vi) << row.name;
                continue;
            }
            // Zeroed so that a failed attribute read compares an empty string and not
            // uninitialised memory.
            char name[VI_FIND_BUFLEN] = {};
            EXPECT_EQ(VI_SUCCESS, viGetAttribute(vi, VI_ATTR_RSRC_NAME, name)) << row.name;
            EXPECT_STREQ(row.opened, name) << row.name;
            EXPECT_EQ(VI_SUCCESS, viClose(vi));
        }
    }

    ViSession rm_ = 0;
};

constexpr ViStatus kFound = VI_SUCCESS;
constexpr ViStatus kNotFound = VI_ERROR_RSRC_NFOUND;
// The two errors differ in whether the name could exist at all. GPIB1::18::INSTR is a proper
// address with no device behind it, so it is not found, while GPIB0::31::INSTR is out of range on
// any bench.
constexpr ViStatus kMalformed = VI_ERROR_INV_RSRC_NAME;

TEST_F(ResourceNames, Gpib)
{
    // Missing parts take defaults, board 0 and class INSTR, numbers are compared by value and case
    // is ignored. So GPIB00::018::instr becomes board 0, address 18, class INSTR, the same
    // resource as gpib::18.
    Check({
        {"GPIB0::18::INSTR", kFound, "GPIB0::18::INSTR"},
        {"GPIB::18::INSTR", kFound, "GPIB0::18::INSTR"},
        {"GPIB0::18", kFound, "GPIB0::18::INSTR"},
        {"gpib::18", kFound, "GPIB0::18::INSTR"},
        {"GPIB00::018::instr", kFound, "GPIB0::18::INSTR"},
        {"GPIB1::5::3", kFound, "GPIB1::5::3::INSTR"},
        {"GPIB1::5::INSTR", kNotFound, ""},      // no secondary address is another device
        {"GPIB1::5::4::INSTR", kNotFound, ""},
        {"GPIB1::18::INSTR", kNotFound, ""},     // another board
        {"GPIB0::INTFC", kNotFound, ""},         // well formed, not on the bench
        {"GPIB0::31::INSTR", kMalformed, ""},    // primary addresses end at 30
        {"GPIB0::5::31::INSTR", kMalformed, ""},
        {"GPIB0::x::INSTR", kMalformed, ""},
        {"GPIB0::1::2::3::INSTR", kMalformed, ""},
        {"GPIB0::INSTR", kMalformed, ""},
        {"GPIB0::18::SOCKET", kMalformed, ""},
    });
    // The bench's own control finds a resource by any of its names too.
    const ViSession vi = OpenSession(rm_, "GPIB::18");
    // The write goes through a session opened as GPIB::18 and is looked up as gpib0::18, so both
    // spellings must lead to the same instrument.
    ASSERT_EQ(VI_SUCCESS, WriteText(vi, "*IDN?\n"));
    EXPECT_EQ("*IDN?\n", SimBench::Received("gpib0::18"));
}

TEST_F(ResourceNames, VxiAndGpibVxi)
{
    // The number 128 shows that the interface type decides the range: it is found under GPIB-VXI0,
    // absent but valid under VXI0, and malformed under GPIB0. MEMACC and BACKPLANE need no
    // address, while VXI0 alone names neither an address nor a class.
    Check({
        {"GPIB-VXI::128", kFound, "GPIB-VXI0::128::INSTR"},
        {"gpib-vxi0::128::instr", kFound, "GPIB-VXI0::128::INSTR"},
        {"GPIB0::128::INSTR", kMalformed, ""}, // a GPIB address, out of range
        {"VXI::24", kFound, "VXI0::24::INSTR"},
        {"VXI0::024::INSTR", kFound, "VXI0::24::INSTR"},
        {"VXI0::128::INSTR", kNotFound, ""},   // the GPIB-VXI device is on another interface
        {"VXI0::MEMACC", kNotFound, ""},
        {"VXI0::BACKPLANE", kNotFound, ""},
        {"VXI0::512::INSTR", kMalformed, ""},
        {"VXI0", kMalformed, ""},
    });
}

TEST_F(ResourceNames, Serial)
{
    // The board number is the whole address of a serial port, so ASRL1 is complete by itself and a
    // further field such as 5 is malformed.
    Check({
        {"ASRL1", kFound, "ASRL1::INSTR"},
        {"asrl01::instr", kFound, "ASRL1::INSTR"},
        {"ASRL::INSTR", kNotFound, ""}, // board 0
        {"ASRL2::INSTR", kNotFound, ""},
        {"ASRL1::5::INSTR", kMalformed, ""},
        {"ASRLx::INSTR", kMalformed, ""},
    });
}

TEST_F(ResourceNames, Tcpip)
{
    Check({
        {"TCPIP0::scope-lab1::INSTR", kFound, "TCPIP0::scope-lab1::inst0::INSTR"},
        {"TCPIP::SCOPE-LAB1", kFound, "TCPIP0::scope-lab1::inst0::INSTR"},
        {"TCPIP0::scope-lab1::INST0::INSTR", kFound, "TCPIP0::scope-lab1::inst0::INSTR"},
        {"TCPIP0::scope-lab1::inst1::INSTR", kNotFound, ""},
        {"TCPIP0::10.0.0.5::hislip0", kFound, "TCPIP0::10.0.0.5::hislip0::INSTR"},
        {"TCPIP0::10.0.0.5::INSTR", kNotFound, ""}, // inst0, not hislip0
        {"TCPIP::10.0.0.5::5025::SOCKET", kFound, "TCPIP0::10.0.0.5::5025::SOCKET"},
        {"TCPIP0::10.0.0.5::05025::socket", kFound, "TCPIP0::10.0.0.5::5025::SOCKET"},
        {"TCPIP0::10.0.0.5::5025", kNotFound, ""},  // a LAN device named "5025"
        {"TCPIP0::[FE80::1]", kFound, "TCPIP0::[fe80::1]::inst0::INSTR"},
        {"TCPIP0::10.0.0.5::SOCKET", kMalformed, ""},
        {"TCPIP0::10.0.0.5::70000::SOCKET", kMalformed, ""},
        {"TCPIP0::INSTR", kMalformed, ""},
        {"TCPIP0::h::inst0::x::INSTR", kMalformed, ""},
    });
}

TEST_F(ResourceNames, Usb)
{
    const char* const dmm = "USB0::0x2A8D::0x1301::MY53001234::INSTR";
    // Ids are compared by value: 10893 is 0x2A8D, 4865 is 0x1301, and the extra zero in 0x02A8D
    // changes nothing. A descriptor listed without an interface number answers to 0 but not to 1.
    // DS1ZA1 is listed with 3 before 1, so opening 1 by default shows that the number decides and
    // not the order in the bench.
    Check({
        {"USB0::0x2A8D::0x1301::MY53001234::INSTR", kFound, dmm},
        {"USB0::0x2A8D::0x1301::MY53001234::0::INSTR", kFound, dmm}, // as client libraries send it
        {"USB::10893::4865::MY53001234", kFound, dmm},                // decimal ids
        {"usb0::0x2a8d::0X1301::my53001234::instr", kFound, dmm},
        {"USB0::0x02A8D::0x1301::MY53001234::0", kFound, dmm},
        {"USB0::0x2A8D::0x1301::MY53001234::1::INSTR", kNotFound, ""},
        {"USB0::0x2A8D::0x1302::MY53001234::INSTR", kNotFound, ""},
        {"USB0::0x2A8D::0x1301::MY53001234::RAW", kNotFound, ""},
        // A device listed with interface numbers: without one, the lowest.
        {"USB0::0x1AB1::0x0588::DS1ZA1::INSTR", kFound, "USB0::0x1AB1::0x0588::DS1ZA1::1::INSTR"},
        {"USB0::0x1AB1::0x0588::DS1ZA1::3::INSTR", kFound, "USB0::0x1AB1::0x0588::DS1ZA1::3::INSTR"},
        {"USB0::0x1AB1::0x0588::DS1ZA1::0::INSTR", kNotFound, ""},
        {"USB0::1689::872::C010::0::RAW", kFound, "USB0::0x0699::0x0368::C010::RAW"},
        {"USB0::0x0699::0x0368::C010::INSTR", kNotFound, ""},
        {"USB0::0x12345::0x1301::S::INSTR", kMalformed, ""}, // ids are 16 bits
        {"USB0::0xZZ::0x1301::S::INSTR", kMalformed, ""},
        {"USB0::0x2A8D::0x1301::INSTR", kMalformed, ""}, // no serial number
        {"USB0::0x2A8D::0x1301::S::256::INSTR", kMalformed, ""},
        {"USB0::0x2A8D::0x1301::S::0::1::INSTR", kMalformed, ""},
    });
}

TEST_F(ResourceNames, Pxi)
{
    // A missing function means 0, so PXI::4, PXI0::4::0 and PXI0::0-4.0 all name bus 0, device 4,
    // function 0. In the dashed form the number after PXI is the interface and not the bus, so
    // 2-7.1 is found on PXI1 but not on PXI0.
    Check({
        {"PXI0::CHASSIS1::SLOT3::INSTR", kFound, "PXI0::CHASSIS1::SLOT3::INSTR"},
        {"pxi::chassis1::slot3", kFound, "PXI0::CHASSIS1::SLOT3::INSTR"},
        {"PXI0::CHASSIS1::SLOT3::FUNC0::INSTR", kFound, "PXI0::CHASSIS1::SLOT3::INSTR"},
        {"PXI0::CHASSIS1::SLOT3::FUNC1::INSTR", kNotFound, ""},
        {"PXI0::CHASSIS2::SLOT3::INSTR", kNotFound, ""},
        // PXI[bus]::device[::function] and PXI[interface]::bus-device[.function]
        {"PXI::4", kFound, "PXI0::4::INSTR"},
        {"PXI0::0-4::INSTR", kFound, "PXI0::4::INSTR"},
        {"PXI0::0-4.0::INSTR", kFound, "PXI0::4::INSTR"},
        {"PXI0::4::0::INSTR", kFound, "PXI0::4::INSTR"},
        {"PXI0::4::1::INSTR", kNotFound, ""},
        {"PXI1::2-7.1", kFound, "PXI1::2-7.1::INSTR"},
        {"PXI0::2-7.1::INSTR", kNotFound, ""},
        {"PXI0::MEMACC", kNotFound, ""},
        {"PXI0::32::INSTR", kMalformed, ""}, // devices end at 31
        {"PXI0::4::8::INSTR", kMalformed, ""}, // functions at 7
        {"PXI0::CHASSIS1::INSTR", kMalformed, ""},
        {"PXI0::1-2-3::INSTR", kMalformed, ""},
    });
}

TEST_F(ResourceNames, RemoteHostsAndMalformedNames)
{
    // The host is matched without regard to case, but the name read back keeps the prefix as it
    // was typed and normalises only the part after it. Local and remote resources are separate:
    // scope1.lab opens only through labpc.
    Check({
        {"visa://labpc/TCPIP::scope1.lab::INSTR", kFound, "visa://labpc/TCPIP0::scope1.lab::inst0::INSTR"},
        {"VISA://LABPC/tcpip0::scope1.lab", kFound, "VISA://LABPC/TCPIP0::scope1.lab::inst0::INSTR"},
        {"visa://otherpc/TCPIP0::scope1.lab::inst0::INSTR", kNotFound, ""},
        {"TCPIP0::scope1.lab::inst0::INSTR", kNotFound, ""}, // not on the local bench
        {"visa://labpc/FOO::BAR", kMalformed, ""},
        {"visa:///GPIB0::18::INSTR", kMalformed, ""},
    });
    // An empty field is malformed wherever it stands: at the front in ::INSTR, in the middle of
    // GPIB0::::INSTR and at the end of GPIB0::18::. A board number must be made of digits and stay
    // within range.
    for (const char* bad : {"FOO::BAR", "FOO0::INSTR", "", "::INSTR", "GPIB0::", "GPIB0::::INSTR", "GPIB0::18::",
                            "not a resource", "GPIBX::1::INSTR", "GPIB-0::1::INSTR", "GPIB99999999::1::INSTR"}) {
        ViSession vi = 0xFFFF;
        EXPECT_EQ(kMalformed, viOpen(rm_, bad, VI_NULL, 500, &vi)) << bad;
        EXPECT_EQ(VI_NULL, vi) << bad;
    }
}

TEST_F(ResourceNames, ABenchLoadedLaterAnswersByItsOwnNames)
{
    // Has to be opened before the next line replaces the bench, since the same name is expected to
    // fail afterwards.
    const ViSession before = OpenSession(rm_, "GPIB::18");
    Bench(R"({"resources": [{"descriptor": "GPIB0::7::INSTR"}, {"descriptor": "USB0::1::2::SN::INSTR"}]})");
    OpenSession(rm_, "GPIB::18", kNotFound);
    OpenSession(rm_, "GPIB0::7");
    // The new bench lists this device with the short decimal ids 1 and 2, so listed descriptors
    // must be normalised in the same way as the names given to viOpen.
    OpenSession(rm_, "USB::0x0001::0x0002::sn::0");
    // A session opened on the old bench keeps its resource.
    char name[VI_FIND_BUFLEN] = {};
    EXPECT_EQ(VI_SUCCESS, viGetAttribute(before, VI_ATTR_RSRC_NAME, name));
    EXPECT_STREQ("GPIB0::18::INSTR", name);
}

} // namespace
