// A simulated bench of one instrument that knows no command, for the tests
// of what the category interfaces do by themselves: a session opened on it
// shows every line an operation sends.
#pragma once

#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DriverInterfaceTest {

class InterfaceBench : public TestSupport::SimBenchFixture {
protected:
    static constexpr const char* kDescriptor = "GPIB0::7::INSTR";

    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(std::string(R"({"resources": [{"descriptor": ")") + kDescriptor +
              R"(", "instrument": {"identity": "ACME,STUB,1,1.0"}}]})");
    }

    // Opens the session on the bench's instrument.
    static void Open(Tolvex::VisaScpi& session)
    {
        ResourceRecord record;
        record.resourceName = kDescriptor;
        record.interfaceType = VI_INTF_GPIB;
        record.model = "STUB";
        session.SetResources({record});
        session.Open();
        ASSERT_TRUE(session.IsOpen());
    }

    // Every line the instrument has received.
    static std::vector<std::string> Received() { return Visa::SimBench::ReceivedLines(kDescriptor); }
};

} // namespace DriverInterfaceTest
