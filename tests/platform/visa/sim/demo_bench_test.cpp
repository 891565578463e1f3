// The demo bench shipped with the project loads and its instruments answer
// the identity and screen-capture commands the application sends.
#include "tests/support/SimBenchFixture.h"

#include "platform/visa/VisaConfig.h"

#include <Poco/FileStream.h>
#include <Poco/StreamCopier.h>

namespace {

using Visa::SimBench;

// Takes the route a configuration takes: visa.json is parsed, the bench path it names is loaded,
// and a resource manager session is opened for the test to use. The tests then open instruments by
// name, send them commands and compare the replies with literal text or with image files read from
// the same demo directory. Loading has to succeed before the session is opened, so each loading
// step is a fatal assertion.
std::string FileBytes(const std::string& name)
{
    Poco::FileInputStream in(std::string(VISA_DEMO_DIR) + "/" + name);
    std::string data;
    Poco::StreamCopier::copyToString(in, data);
    return data;
}

class DemoBench : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Visa::VisaConfig config;
        std::string error;
        // A failed assertion returns from SetUp at once. GoogleTest then skips the test body but
        // still runs TearDown, which finds rm_ still 0.
        ASSERT_TRUE(Visa::VisaConfig::Load(std::string(VISA_DEMO_DIR) + "/visa.json", config, error)) << error;
        ASSERT_EQ(Visa::VisaConfig::Backend::Simulated, config.backend);
        ASSERT_TRUE(SimBench::LoadFile(config.benchPath, &error)) << error;
        rm_ = OpenRM();
    }
    void TearDown() override
    {
        // The tests close none of the sessions they open. In VISA, closing the resource manager
        // session also closes those opened through it.
        viClose(rm_);
        SimBenchFixture::TearDown();
    }
    ViSession rm_ = 0;
};

TEST_F(DemoBench, FindsInstrumentsOnEveryInterface)
{
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    // The count is exact, so adding a matching INSTR resource to the demo bench means changing it
    // here.
    ASSERT_EQ(VI_SUCCESS, viFindRsrc(rm_, "(USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR", &list, &count, desc));
    EXPECT_EQ(6u, count);
    ASSERT_EQ(VI_SUCCESS, viFindRsrc(rm_, "visa://labpc/(TCPIP)?*INSTR", &list, &count, desc));
    EXPECT_EQ(1u, count);
    EXPECT_STREQ("visa://labpc/TCPIP0::scope-lab1::inst0::INSTR", desc);
}

TEST_F(DemoBench, IdentitiesAndCapturesAnswer)
{
    struct Row {
        const char* resource;
        std::vector<const char*> setup; // written first
        const char* query;
        const char* image;              // answered as a definite block of this file
    } rows[] = {
        {"USB0::0x0957::0x1A07::MY53001234::INSTR", {":HCOP:SDUM:DATA:FORM BMP"}, ":HCOPy:SDUMp:DATA?",
         "images/dmm-34461a.bmp"},
        {"USB0::0x0957::0x2707::MY52301234::INSTR", {":HCOP:SDUM:DATA:FORM PNG; *WAI"}, "HCOP:SDUM:DATA?",
         "images/wavegen-33511b.png"},
        {"visa://labpc/TCPIP0::scope-lab1::inst0::INSTR", {":STOP; *WAI"}, ":DISP:DATA? PNG",
         "images/scope-dsox2002a.png"},
    };
    for (const auto& row : rows) {
        const ViSession vi = OpenSession(rm_, row.resource);
        EXPECT_NE(std::string::npos, Query(vi, "*IDN?").find(','));
        for (const char* s : row.setup)
            ASSERT_EQ(VI_SUCCESS, WriteText(vi, std::string(s) + "\n"));
        const std::string image = FileBytes(row.image);
        // Without this check an empty image file could match an empty block and pass.
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(Visa::MakeDefiniteBlock(image) + "\n", Query(vi, row.query)) << row.resource;
        EXPECT_EQ("0,\"No error\"\n", Query(vi, "SYST:ERR?")) << row.resource; // every command was known
    }
}

TEST_F(DemoBench, OldSilentSerialAndModularResourcesBehaveAsDescribed)
{
    const ViSession old = OpenSession(rm_, "GPIB0::18::INSTR");
    ASSERT_EQ(VI_SUCCESS, viSetAttribute(old, VI_ATTR_TMO_VALUE, 1000));
    ASSERT_EQ(VI_SUCCESS, WriteText(old, "*IDN?\n"));
    std::string got;
    // This instrument answers ID? but not *IDN?, so the read runs into the timeout. The session
    // must stay usable for the queries that follow.
    EXPECT_EQ(VI_ERROR_TMO, ReadAll(old, got));
    EXPECT_EQ("HP8563E\n", Query(old, "ID?"));
    EXPECT_EQ("3551A01234\n", Query(old, "SER?"));

    const ViSession silent = OpenSession(rm_, "GPIB0::9::INSTR");
    EXPECT_EQ(VI_ERROR_TMO, ReadOnce(silent, got));

    const ViSession serial = OpenSession(rm_, "ASRL1::INSTR");
    ASSERT_EQ(VI_SUCCESS, WriteText(serial, "*IDN?\n"));
    // The status is a timeout although the text arrived: its newline does not end the read, so the
    // caller gets both the error and the collected bytes.
    EXPECT_EQ(VI_ERROR_TMO, ReadAll(serial, got));
    EXPECT_EQ("RIGOL TECHNOLOGIES,DP832,DP8C180201234,00.01.14\n", got);

    const ViSession pxi = OpenSession(rm_, "PXI0::CHASSIS1::SLOT3::INSTR");
    ViUInt32 slot = 0;
    char model[VI_FIND_BUFLEN];
    ASSERT_EQ(VI_SUCCESS, viGetAttribute(pxi, VI_ATTR_SLOT, &slot));
    EXPECT_EQ(3u, slot);
    ASSERT_EQ(VI_SUCCESS, viGetAttribute(pxi, VI_ATTR_MODEL_NAME, model));
    EXPECT_STREQ("M9185A", model);
}

} // namespace
