// Runs the test binary against the simulated backend built as a shared VISA
// library: the layer forwards every call to it, and SimBench drives the bench
// inside that library.
#include "platform/visa/VisaLayer.h"
#include "platform/visa/sim/SimBench.h"
#include "tests/support/SimBenchFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

const int g_configured = ::setenv("TOLVEX_VISA_CONFIG", VISA_TEST_CONFIG, 1);

class ForwardingEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (Visa::ActiveBackendKind() != Visa::BackendKind::Forwarding) {
            std::fprintf(stderr, "forwarding tests: the layer did not load %s\n", VISA_SIM_LIBRARY);
            std::abort();
        }
        // Already loaded by the layer; this only finds it.
        void* handle = ::dlopen(VISA_SIM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        auto control = handle ? reinterpret_cast<Visa::SimControl* (*)()>(::dlsym(handle, "tolvexSimControl")) : nullptr;
        if (control == nullptr) {
            std::fprintf(stderr, "forwarding tests: %s has no bench control\n", VISA_SIM_LIBRARY);
            std::abort();
        }
        Visa::SimBench::RouteTo(control());
    }
    void TearDown() override { Visa::SimBench::RouteTo(nullptr); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ForwardingEnvironment);

} // namespace

bool TestSupport::ForwardingRun()
{
    return true;
}
