// counter_open_bench: what opening a 53131A counter costs when its "*OPT?"
// answer is huge, against reading that answer alone. Run by hand; prints
// figures.
//
//   counter_open_bench [MiB]      size of the "*OPT?" answer (default 10)
//
// The answer is a list of three-digit option codes, one in a thousand a
// channel option. Two figures, best and median of the rounds:
//   read   the driver's Query("*OPT?") on the open session: the answer
//          crossing the simulated bus, nothing more;
//   open   the driver's Open: the session, the same answer, the options
//          counted, the reset and the set-up lines.
// "open - read" is what the driver does with the answer; a count that took
// more than one pass over the options would show here long before the read.
// It also checks that every channel option was counted.
#include "bench/BenchSupport.h"
#include "drivers/measurement/counter/Hp53131.h"
#include "instrument/discovery/ResourceRecord.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
const char* const kInstrument = "GPIB0::3::INSTR";

std::string Options(std::size_t bytes, std::int32_t& channelOptions)
{
    std::string text;
    text.reserve(bytes);
    channelOptions = 0;
    for (std::size_t i = 0; text.size() + 4 <= bytes; ++i) {
        const bool channel = i % 1000 == 999;
        channelOptions += channel ? 1 : 0;
        text += channel ? "030," : "001,";
    }
    text.pop_back();
    return text;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double best = 0;
    double median = 0;
};

Figures Summary(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchSupport::UseSimulatedBackend()) {
        std::fprintf(stderr,
                     "counter_open_bench: a VISA library is forwarded to; the benchmark needs the simulated bench\n");
        return 2;
    }
    const int mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::int32_t channelOptions = 0;
    const std::string options = Options(static_cast<std::size_t>(mebibytes) << 20, channelOptions);
    const std::size_t items = static_cast<std::size_t>(std::count(options.begin(), options.end(), ',')) + 1;

    Visa::SimBench::Reset();
    Visa::BenchDefinition bench;
    Visa::ResourceDefinition resource;
    resource.descriptor = kInstrument;
    resource.instrument = Visa::InstrumentDefinition();
    resource.instrument->identity = "HEWLETT-PACKARD,53131A,0,4613";
    bench.local.push_back(resource);
    Visa::SimBench::Load(bench);
    Visa::SimBench::SetAnswer(kInstrument, "*OPT?", Visa::Answer::Text(options));

    Tolvex::Hp53131 counter;
    ResourceRecord record;
    record.resourceName = kInstrument;
    record.interfaceType = VI_INTF_GPIB;
    record.model = "53131A";
    counter.SetResources({record});

    std::printf("counter_open_bench: \"*OPT?\" answer of %zu bytes, %zu options, %d rounds\n", options.size(), items,
                kRounds);
    std::vector<double> reads;
    std::vector<double> opens;
    bool whole = true;
    bool counted = true;
    // Read and open alternate round by round, so that a busy machine slows
    // both alike.
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        counter.Open();
        opens.push_back(Seconds(start));
        counted = counted && counter.IsOpen() && counter.ChannelCount() == 2 + channelOptions;

        start = Clock::now();
        const std::string answer = counter.Query("*OPT?");
        reads.push_back(Seconds(start));
        whole = whole && answer.size() >= options.size() && answer.compare(0, options.size(), options) == 0;
        counter.Close();
    }

    const Figures read = Summary(reads);
    const Figures open = Summary(opens);
    std::printf("  read   best %9.3f ms   median %9.3f ms\n", read.best * 1e3, read.median * 1e3);
    std::printf("  open   best %9.3f ms   median %9.3f ms   (%.2f x the read)\n", open.best * 1e3,
                open.median * 1e3, open.median / read.median);
    std::printf("  the read gives the whole answer: %s\n", whole ? "yes" : "NO");
    std::printf("  every channel option is counted (%d channels): %s\n", 2 + channelOptions, counted ? "yes" : "NO");
    Visa::SimBench::Reset();
    return whole && counted ? 0 : 1;
}
