// Pins the test program to the simulated backend, whatever the user's own
// VISA configuration says, and stops the run before the first test when
// another backend serves anyway.
#include "platform/visa/VisaLayer.h"
#include "tests/support/SimBenchFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int g_configured = ::setenv("TOLVEX_VISA_CONFIG", VISA_TEST_CONFIG, 1);

class SimulatedEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (Visa::ActiveBackendKind() != Visa::BackendKind::Simulated) {
            std::fprintf(stderr, "a VISA library is forwarded to; the tests need the simulated bench\n");
            std::abort();
        }
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new SimulatedEnvironment);

} // namespace

bool TestSupport::ForwardingRun()
{
    return false;
}
