// Pins the process to the simulated backend, whatever the user's own VISA
// configuration says.
#include "tests/platform/visa/VisaTestSupport.h"

#include <cstdlib>

namespace {
const int g_configured = ::setenv("TOLVEX_VISA_CONFIG", VISA_TEST_CONFIG, 1);
}

bool VisaTest::ForwardingRun()
{
    return false;
}
