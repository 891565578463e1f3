// Discovery options, their find expression and the two discovery events.
#include "instrument/discovery/BusMaskChangeEvent.h"
#include "instrument/discovery/FindQuery.h"
#include "instrument/discovery/InstrumentDiscoveryEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct ExpressionCase {
    std::string name;
    std::uint32_t mask;
    std::string host;
    std::string expression;
};

class FindQueryExpressionTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(FindQueryExpressionTest, BuildsTheFindExpression)
{
    const ExpressionCase& c = GetParam();
    EXPECT_EQ(FindQuery(c.mask, c.host).Expression(), c.expression);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FindQueryExpressionTest,
    ::testing::Values(ExpressionCase{"None", 0, "", "()?*INSTR"},
                      ExpressionCase{"Usb", 1, "", "(USB)?*INSTR"},
                      ExpressionCase{"UsbGpib", 5, "", "(USB|GPIB)?*INSTR"},
                      ExpressionCase{"TcpipOnHost", 2, "labpc", "visa://labpc/(TCPIP)?*INSTR"},
                      ExpressionCase{"VxiOnHost", 32, "x", "visa://x/(VXI)?*INSTR"},
                      ExpressionCase{"AsrlPxi", 24, "", "(ASRL|PXI)?*INSTR"},
                      ExpressionCase{"All", 63, "", "(USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR"},
                      ExpressionCase{"AllOnAddress", 63, "192.168.1.20",
                                     "visa://192.168.1.20/(USB|TCPIP|GPIB|ASRL|PXI|VXI)?*INSTR"},
                      ExpressionCase{"OnDomainName", 2, "Lab-PC.example.org",
                                     "visa://Lab-PC.example.org/(TCPIP)?*INSTR"},
                      ExpressionCase{"OnIpv6Address", 2, "[fe80::1]", "visa://[fe80::1]/(TCPIP)?*INSTR"},
                      ExpressionCase{"OnHostWithPort", 2, "labpc:3537", "visa://labpc:3537/(TCPIP)?*INSTR"}),
    [](const ::testing::TestParamInfo<ExpressionCase>& info) { return info.param.name; });

TEST(FindQuery, BitsAboveBit5)
{
    for (std::uint32_t mask : {64u, 65u, 0x80000000u, 0xFFFFFFFFu}) {
        FindQuery query(mask, "");
        EXPECT_EQ(query.Mask(), mask);
        EXPECT_THROW(query.Expression(), std::out_of_range) << mask;
    }
    struct Case {
        std::uint32_t given, stored;
    };
    for (const Case& c : {Case{64, 0}, Case{255, 63}, Case{0xFFFFFFC5u, 5}, Case{17, 17}}) {
        FindQuery query(0, "");
        query.SetMask(c.given);
        EXPECT_EQ(query.Mask(), c.stored) << c.given;
        EXPECT_NO_THROW(query.Expression());
    }
}

// Anything beyond what a host name or address holds would become pattern
// syntax of the find expression ("?*", "+", "|", "/" ...) or break its form.
TEST(FindQuery, RefusesAHostThatIsNoHostNameOrAddress)
{
    struct Case {
        std::string host;
        std::string shown; // in the message
    };
    const Case refused[] = {
        {"labpc/?*++++++++++++++++++++++++", "labpc/?*++++++++++++++++++++++++"},
        {"lab pc", "lab pc"}, {" labpc", " labpc"}, {"labpc ", "labpc "}, {"lab|pc", "lab|pc"},
        {"lab(pc)", "lab(pc)"}, {"lab*", "lab*"}, {"lab?", "lab?"}, {"lab+", "lab+"}, {"lab/pc", "lab/pc"},
        {"lab\\pc", "lab\\pc"}, {"lab_pc", "lab_pc"}, {"lab\tpc", "lab\\x09pc"},
        {std::string("lab\0pc", 6), "lab\\x00pc"}, {"l\xc3\xa4" "bpc", "l\xc3\xa4" "bpc"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.shown);
        EXPECT_FALSE(FindQuery::IsHostText(c.host));
        try {
            FindQuery(2, c.host).Expression();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Host \"" + c.shown + "\" is not a host name or address: use only letters, digits, \".\", "
                      "\"-\", \":\" and \"[]\"");
        }
    }
    for (const char* host : {"", "labpc", "10.0.0.7", "[::1]", "a-b.c:1", "ABCxyz019"})
        EXPECT_TRUE(FindQuery::IsHostText(host)) << host;
}

TEST(FindQuery, NamesTheInterfacesByBit)
{
    const FindQuery query(5, "");
    ASSERT_EQ(query.interfaceNames.Count(), 6u);
    const char* names[] = {"USB", "TCPIP", "GPIB", "ASRL", "PXI", "VXI"};
    for (std::size_t bit = 0; bit < 6; ++bit)
        EXPECT_EQ(query.interfaceNames.Line(bit), names[bit]);
}

TEST(DiscoveryEvents, CopiesCarryTheWholePayload)
{
    auto original = std::make_unique<Tolvex::BusMaskChangeEvent>(FindQuery(0x12, "labpc"));
    const Tolvex::BusMaskChangeEvent copy(*original);
    original.reset(); // the copy must not depend on the source
    EXPECT_EQ(copy.query.Mask(), 0x12u);
    EXPECT_EQ(copy.query.host, "labpc");
    EXPECT_EQ(copy.query.interfaceNames.Count(), 6u);
    EXPECT_EQ(copy.query.Expression(), "visa://labpc/(TCPIP|PXI)?*INSTR");

    ResourceRecord record;
    record.model = "DG1022";
    record.serialNumber = "DG1234";
    record.interfaceName = "USB";
    record.resourceName = "USB0::1::2::DG1234::INSTR";
    const Tolvex::InstrumentDiscoveryEvent found(record);
    const Tolvex::InstrumentDiscoveryEvent foundCopy(found);
    EXPECT_EQ(foundCopy.record, record);
    EXPECT_EQ(foundCopy.record.resourceName, record.resourceName);
}

} // namespace
