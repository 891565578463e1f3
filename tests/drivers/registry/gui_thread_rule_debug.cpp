// The registry's GUI-thread rule as a debug build has it: off the GUI thread
// the program ends, naming the breach. Built into a program of its own,
// compiled without NDEBUG, because every other build defines it and takes
// the release branch (traced, and the call goes on), which test_drivers
// tests.
#include "drivers/registry/GuiThreadCheck.h"

#include "tests/support/TraceLines.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef NDEBUG
#error "this test is of the debug branch: compile it without NDEBUG"
#endif

namespace {

TEST(GuiThreadRuleDebug, OnTheGuiThreadTheProgramGoesOnWithoutATrace)
{
    TestSupport::TraceLines trace;
    Tolvex::ExpectGuiThread("CounterInstrument", "GetByIndex");
    EXPECT_EQ(0, trace.Count("called off the GUI thread"));
}

TEST(GuiThreadRuleDebugDeathTest, OffTheGuiThreadTheProgramEndsNamingTheBreach)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { Tolvex::ExpectGuiThread("CounterInstrument", "GetByIndex"); }).join(),
                 "CounterInstrument::GetByIndex called off the GUI thread");
}

} // namespace
