/*
 * Pins down when trace output is written, how its lines read and how trace levels drive the root
 * logger, then covers the log file, the exceptions that trace themselves and the stopwatch. Tests
 * on the TraceOutput fixture set the global threshold, act, and compare the lines that Take()
 * hands over. The threshold, the debug sink, the root logger's level and channel and the
 * zero-frequency switch are shared by the whole process, so whatever changes them has to put them
 * back for the tests that follow.
 */
#include "foundation/diagnostics/Exception.h"
#include "foundation/diagnostics/StopWatch.h"
#include "foundation/diagnostics/Trace.h"
#include "foundation/files/CommandLineArguments.h"
#include "platform/os/Os.h"

#include <Poco/FileChannel.h>
#include <Poco/Logger.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tolvex::Trace;

// Captures the debugger output and puts the threshold back to 0 afterwards.
class TraceOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tolvex::SetGlobalTraceLevel(0);
        previous_ = Platform::SetDebugSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override
    {
        // The sink's lambda holds this fixture's address, so it has to be replaced before the
        // fixture is destroyed; a later trace line would otherwise be pushed into a dead vector.
        Platform::SetDebugSink(previous_);
        Tolvex::SetGlobalTraceLevel(0);
    }

    // Leaves the buffer empty, so that each comparison sees only the lines written since the
    // previous call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines_);
        return taken;
    }

    std::vector<std::string> lines_;
    Platform::DebugSink previous_;
};

using Lines = std::vector<std::string>;

TEST_F(TraceOutput, WritesOnlyWhenSwitchedOnAndTheThresholdAdmitsTheLevel)
{
    struct Case {
        int threshold;
        bool enabled;
        uint32_t level;
        bool written;
    };
    // A line needs an enabled trace and a level no higher than the threshold, compared as unsigned
    // numbers: threshold 4 stops level 5 and threshold 5 admits it. A threshold of -1 becomes
    // 4294967295 and so admits even 4000000000, but a disabled trace stays silent under it.
    const Case cases[] = {
        {0, true, 5, false}, {5, true, 5, true},  {4, true, 5, false}, {0, true, 0, true},
        {-1, true, 10, true}, {-1, true, 4000000000u, true}, {5, false, 5, false}, {-1, false, 0, false},
    };
    for (const auto& c : cases) {
        Tolvex::SetGlobalTraceLevel(c.threshold);
        Trace trace(c.enabled, c.level);
        trace.Write("open");
        trace.Write("flag", true);
        const Lines expected = c.written ? Lines{"open", "flag true"} : Lines{};
        EXPECT_EQ(Take(), expected) << c.threshold << " " << c.enabled << " " << c.level;
    }
    Tolvex::SetGlobalTraceLevel(-1);
    EXPECT_EQ(Tolvex::GlobalTraceLevel(), 4294967295u);
}

TEST_F(TraceOutput, PrefixAndTypedWritesFormatTheLine)
{
    Tolvex::SetGlobalTraceLevel(5);
    Trace trace(true, 5);
    trace.Write("open");
    // The base decides the notation: 16 gives 0x with lower-case digits, 8 gives a leading 0 (255
    // is 0377), and 2 falls back to decimal, just as 10 does.
    trace.Write("x", static_cast<int32_t>(255), 16);
    trace.Write("x", static_cast<int32_t>(255), 8);
    trace.Write("x", static_cast<int32_t>(255), 10);
    trace.Write("x", static_cast<int32_t>(255), 2);
    trace.Write("big", static_cast<uint64_t>(0xABCDEF0123ull), 16);
    trace.Write("neg", static_cast<int64_t>(-42), 10);
    trace.Write("flag", false);
    // The double and the float keep different precision: the first is rounded to 3.1415926535898,
    // the second to 3.141593.
    trace.Write("pi", 3.14159265358979);
    trace.Write("pi", 3.14159265f);
    trace.Write("model", std::string("34401A"));
    // Overload resolution prefers bool to std::string for a literal, so without an overload for
    // const char* this line would read "state true".
    trace.Write("state", "idle");
    std::ostringstream stream;
    stream << "count=" << 3;
    trace.Write(stream);
    trace.SetPrefix("VisaScpi");
    trace.Write("open");
    EXPECT_EQ(trace.Prefix(), "VisaScpi");
    EXPECT_EQ(Take(), (Lines{"open", "x [0xff]", "x [0377]", "x [255]", "x [255]", "big [0xabcdef0123]", "neg [-42]",
                             "flag false", "pi [3.1415926535898]", "pi [3.141593]", "model 34401A", "state idle",
                             "count=3", "VisaScpi | open"}));
}

TEST(TraceLevels, PriorityTable)
{
    // Levels 1, 2, 7 and 10 have priorities of their own (Poco's critical, warning, debug and
    // trace); the other levels listed, 0 and 4000000000 among them, get 6, information.
    const std::pair<uint32_t, int> table[] = {{0, 6}, {1, 2}, {2, 4}, {3, 6}, {6, 6}, {7, 7},
                                              {8, 6}, {9, 6}, {10, 8}, {11, 6}, {4000000000u, 6}};
    for (const auto& [level, priority] : table)
        EXPECT_EQ(Trace::PriorityForLevel(level), priority) << level;
}

TEST(TraceLevels, PushAndPopFollowTheStackAndSetTheRootLoggerLevel)
{
    auto& root = Poco::Logger::root();
    const int saved = root.getLevel();
    Trace trace(true, 5);
    // The pushed levels lie over the constructor's 5, and each push or pop gives the root logger
    // the priority of the level then in force: 1 sets 2, 7 sets 7, and back at 5 it is 6.
    trace.PushLevel(7);
    trace.PushLevel(1);
    EXPECT_EQ(trace.Level(), 1u);
    EXPECT_EQ(root.getLevel(), 2);
    trace.PopLevel();
    EXPECT_EQ(trace.Level(), 7u);
    EXPECT_EQ(root.getLevel(), 7);
    trace.PopLevel();
    EXPECT_EQ(trace.Level(), 5u);
    EXPECT_EQ(root.getLevel(), 6);
    trace.PushLevel(10);
    EXPECT_EQ(root.getLevel(), 8);
    trace.PopLevel();
    trace.PopLevel(); // empty: still sets the default level's priority
    EXPECT_EQ(trace.Level(), 5u);
    EXPECT_EQ(root.getLevel(), 6);
    root.setLevel(saved);
}

TEST_F(TraceOutput, ScopeTracersWriteOnEntryAndExit)
{
    {
        // SetUp left the threshold at 0, which is too low for a ScopeTrace to write.
        Tolvex::ScopeTrace quiet("Hidden");
    }
    EXPECT_TRUE(Take().empty());

    Tolvex::SetGlobalTraceLevel(5);
    Trace shared(true, 5);
    {
        // Locals are destroyed in reverse order of declaration, so Open reports its exit before
        // Scan does.
        Tolvex::ScopeTrace scan("Scan");
        Tolvex::SharedScopeTrace open(shared, "Open");
    }
    EXPECT_EQ(Take(), (Lines{"+Scan", "+Open", "-Open", "-Scan"}));
}

TEST(TraceLogFile, PathIsJoinedWithTheDirectory)
{
    // A slash is added only where one is missing, and an empty directory gives the bare file name
    // instead of a path at the root.
    EXPECT_EQ(Tolvex::TraceLogFilePath(""), "log.txt");
    EXPECT_EQ(Tolvex::TraceLogFilePath("/opt/visa"), "/opt/visa/log.txt");
    EXPECT_EQ(Tolvex::TraceLogFilePath("/opt/visa/"), "/opt/visa/log.txt");
    EXPECT_EQ(Tolvex::TraceLogFilePath("/"), "/log.txt");
}

TEST(TraceLogFile, RootLoggerWritesBesideTheExecutable)
{
    auto& root = Poco::Logger::root();
    // Holds a counted reference, so the former channel survives its replacement and can be put
    // back at the end.
    const auto savedChannel = root.getChannel();
    Tolvex::OpenTraceLogFile();
    auto* channel = dynamic_cast<Poco::FileChannel*>(root.getChannel().get());
    ASSERT_NE(channel, nullptr);
    Tolvex::FilePath executable = Tolvex::GetExecutablePath();
    const std::string directory = Tolvex::GetParentDirectory(executable);
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(channel->getProperty(Poco::FileChannel::PROP_PATH), Tolvex::TraceLogFilePath(directory));
    root.setChannel(savedChannel);
}

TEST_F(TraceOutput, ExceptionTracesItsMessageOncePerConstruction)
{
    {
        Tolvex::Exception quiet("not traced");
        EXPECT_STREQ(quiet.what(), "not traced");
    }
    EXPECT_TRUE(Take().empty());

    Tolvex::SetGlobalTraceLevel(5);
    {
        Tolvex::Exception unknown;
        // An empty message stays empty; only the default constructor supplies "Unknown exception".
        Tolvex::Exception empty("");
        // The length of 9 puts the NUL and "tail" into the string (4 + 1 + 4), yet the traced line
        // ends at the NUL as what() does.
        Tolvex::Exception cut(std::string("head\0tail", 9));
        EXPECT_STREQ(unknown.what(), "Unknown exception");
        EXPECT_STREQ(empty.what(), "");
        EXPECT_STREQ(cut.what(), "head");
        EXPECT_EQ(Take(), (Lines{"Unknown exception", "", "head"}));

        // A copy is a construction too, so it traces the message again.
        Tolvex::Exception copy(unknown);
        EXPECT_STREQ(copy.what(), "Unknown exception");
        EXPECT_EQ(Take(), Lines{"Unknown exception"});
    }
    EXPECT_TRUE(Take().empty()); // destruction writes nothing

    try {
        // The thrown temporary initializes the exception object directly and the handler catches
        // by reference, so no copy adds a second line.
        throw Tolvex::Exception("thrown");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "thrown");
    }
    EXPECT_EQ(Take(), Lines{"thrown"});
}

TEST(StopWatchTest, IntervalsNestAndAnEmptyStackGivesZero)
{
    Tolvex::StopWatch watch;
    EXPECT_EQ(watch.Stop(), 0.0);
    EXPECT_EQ(watch.Elapsed(), 0.0);
    // Starts stack up: the first Stop() ends the second Start(), and the last one spans both
    // delays, hence the larger value. Delay counts in microseconds and Stop() in seconds, so 10
    // gives at least 10e-6.
    watch.Start();
    watch.Start();
    watch.Delay(10);
    const double inner = watch.Stop();
    watch.Delay(10);
    const double outer = watch.Stop();
    EXPECT_GE(inner, 10e-6);
    EXPECT_GT(outer, inner);
    EXPECT_EQ(watch.Stop(), 0.0);
    // Zero and negative delays only have to return.
    watch.Delay(0);
    watch.Delay(-5);
    EXPECT_EQ(watch.TicksPerMicrosecond(), 1000.0);
}

TEST(StopWatchTest, MissingCounterThrows)
{
    // Built before the counter is switched off, because construction throws from then on.
    Tolvex::StopWatch working;
    Platform::SetZeroFrequencyForTest(true);
    uint64_t frequency = 7;
    const auto message = [](auto&& action) {
        try {
            action();
        } catch (const Tolvex::Exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { Tolvex::StopWatch watch; }), "Performance timer unavailable!");
    EXPECT_EQ(message([&] { Tolvex::StopWatch::Frequency(frequency); }), "Performance timer unavailable!");
    EXPECT_EQ(message([&] { working = Tolvex::StopWatch(working); }), "Performance timer unavailable!");
    // Left on, the switch would make later stopwatches in this process throw as well.
    Platform::SetZeroFrequencyForTest(false);
    EXPECT_TRUE(Tolvex::StopWatch::Frequency(frequency));
    EXPECT_EQ(frequency, 1000000000u);
}

} // namespace
