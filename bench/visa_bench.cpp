// visa_bench: what the VISA session costs on top of the bare VISA calls,
// measured against the simulated backend. Run by hand; prints figures.
//
//   visa_bench [section...]     sections: query block (default: all)
//
// Each section compares the framework's path with a bare loop of viWrite and
// viRead on the same simulated instrument, which is the floor no framework
// can beat. The query section measures queries back to back and queries
// that each follow 1 ms of quiet line (the I/O thread has gone to sleep), and
// prints the CPU time each path costs per query. A new section is a function
// and one line in kSections.
#include "bench/BenchSupport.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/VisaLayer.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kInstrument = "USB0::0x1AB1::0x0588::BENCH1::INSTR";
constexpr std::uint32_t kBlockBytes = 8u * 1024u * 1024u;
constexpr int kQueries = 20000;
constexpr int kIdleQueries = 2000;
constexpr int kWarmUp = 500;
constexpr int kBlockReads = 25;

using BenchSupport::BareSession;
using BenchSupport::UseSimulatedBackend;

bool LoadBench()
{
    const std::string json = std::string(R"({ "resources": [ { "descriptor": ")") + kInstrument +
                             R"(", "instrument": { "identity": "ACME,BENCH1,SN1,1.0",
                               "commands": { "BLK?": { "blockBytes": )" +
                             std::to_string(kBlockBytes) + R"( } } } } ] })";
    std::string error;
    if (!Visa::SimBench::LoadText(json, &error)) {
        std::fprintf(stderr, "visa_bench: bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The framework's path: a VisaScpi opened on the same instrument.
std::unique_ptr<Tolvex::VisaScpi> OpenFrameworkSession()
{
    auto session = std::make_unique<Tolvex::VisaScpi>();
    ResourceRecord record;
    record.resourceName = kInstrument;
    record.interfaceType = VI_INTF_USB;
    record.model = "BENCH1";
    session->SetResources({record});
    session->SetSelectedIndex(0);
    session->Open();
    if (!session->IsOpen())
        return nullptr;
    return session;
}

struct Latencies {
    double perSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
    // Process CPU time (all threads: the caller, the session's I/O thread,
    // the simulated instrument) per run, idle gaps included.
    double cpuUs = 0;
};

Latencies Summarise(std::vector<double> us, double seconds, double cpuUs)
{
    std::sort(us.begin(), us.end());
    Latencies l;
    l.perSecond = us.size() / seconds;
    l.medianUs = us[us.size() / 2];
    l.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    l.cpuUs = cpuUs / static_cast<double>(us.size());
    return l;
}

// Times `count` runs of each path, each run after `idle` of a quiet line
// (nothing sent, the caller asleep). The two paths alternate in batches, so
// that a change of the machine's load during the run falls on both alike.
// The CPU time of a batch counts its idle gaps: whatever a path keeps
// running while the line is quiet is part of its cost.
std::pair<Latencies, Latencies> MeasureBoth(int count, std::chrono::microseconds idle,
                                            const std::function<void()>& floor,
                                            const std::function<void()>& framework)
{
    const int warmUp = idle.count() > 0 ? kWarmUp / 10 : kWarmUp;
    for (int i = 0; i < warmUp; ++i) {
        floor();
        framework();
    }
    const int batch = idle.count() > 0 ? 50 : 500;
    std::vector<double> us[2];
    double seconds[2] = {0, 0};
    double cpu[2] = {0, 0};
    const std::function<void()>* paths[2] = {&floor, &framework};
    for (int done = 0; done < count; done += batch) {
        for (int p = 0; p < 2; ++p) {
            const double cpuStart = BenchSupport::ProcessCpuMicroseconds();
            double busy = 0;
            for (int i = 0; i < batch; ++i) {
                if (idle.count() > 0)
                    std::this_thread::sleep_for(idle);
                const auto t0 = Clock::now();
                (*paths[p])();
                const double took = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
                us[p].push_back(took);
                busy += took;
            }
            cpu[p] += BenchSupport::ProcessCpuMicroseconds() - cpuStart;
            seconds[p] += busy / 1e6;
            // The simulated backend keeps a journal of every call; keep it
            // short so both paths pay the same for it.
            Visa::SimBench::ClearJournal();
        }
    }
    return {Summarise(us[0], seconds[0], cpu[0]), Summarise(us[1], seconds[1], cpu[1])};
}

void PrintLatencies(const std::string& title, const Latencies& floor, const Latencies& framework, bool targets)
{
    std::printf("  %s\n", title.c_str());
    std::printf("  %-22s %12s %12s %12s %12s\n", "", "queries/s", "median us", "p99 us", "CPU us/query");
    std::printf("  %-22s %12.0f %12.1f %12.1f %12.1f\n", "viWrite + viRead", floor.perSecond, floor.medianUs,
                floor.p99Us, floor.cpuUs);
    std::printf("  %-22s %12.0f %12.1f %12.1f %12.1f\n", "VisaScpi::Query", framework.perSecond,
                framework.medianUs, framework.p99Us, framework.cpuUs);
    std::printf("  added per query (median): %.1f us%s\n", framework.medianUs - floor.medianUs,
                targets ? " (target: under 50 us)" : "");
    std::printf("  p99 framework / floor: %.2f%s\n", framework.p99Us / floor.p99Us,
                targets ? " (target: at most 3)" : "");
    std::printf("  CPU per query framework / floor: %.2f\n", framework.cpuUs / floor.cpuUs);
}

// MiB per second of the median of several block reads of each path, the
// two alternating.
std::pair<double, double> BlockThroughput(const std::function<std::size_t()>& floor,
                                          const std::function<std::size_t()>& framework)
{
    floor();
    framework();
    std::vector<double> seconds[2];
    const std::function<std::size_t()>* paths[2] = {&floor, &framework};
    for (int i = 0; i < kBlockReads; ++i) {
        for (int p = 0; p < 2; ++p) {
            const auto t0 = Clock::now();
            const std::size_t got = (*paths[p])();
            seconds[p].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            Visa::SimBench::ClearJournal();
            if (got < kBlockBytes) {
                std::fprintf(stderr, "visa_bench: a block read gave %zu bytes\n", got);
                return {0, 0};
            }
        }
    }
    double mibPerSecond[2];
    for (int p = 0; p < 2; ++p) {
        std::sort(seconds[p].begin(), seconds[p].end());
        mibPerSecond[p] = (kBlockBytes / (1024.0 * 1024.0)) / seconds[p][seconds[p].size() / 2];
    }
    return {mibPerSecond[0], mibPerSecond[1]};
}

bool QuerySection()
{
    BareSession bare(kInstrument, Tolvex::VisaScpi::kReadBufferSize);
    auto session = OpenFrameworkSession();
    if (!bare.IsOpen() || !session) {
        std::fprintf(stderr, "visa_bench: the instrument can't be opened\n");
        return false;
    }
    const std::string expected = "ACME,BENCH1,SN1,1.0";
    bool ok = true;
    const auto floorQuery = [&] { ok = bare.Query("*IDN?") == expected + "\n" && ok; };
    const auto frameworkQuery = [&] { ok = session->Query("*IDN?") == expected && ok; };
    const auto [floor, framework] = MeasureBoth(kQueries, std::chrono::microseconds(0), floorQuery, frameworkQuery);
    const auto [idleFloor, idleFramework] =
        MeasureBoth(kIdleQueries, std::chrono::microseconds(1000), floorQuery, frameworkQuery);
    if (!ok) {
        std::fprintf(stderr, "visa_bench: a query gave a wrong answer\n");
        return false;
    }
    std::printf("[query] \"*IDN?\" on an instrument that answers at once\n");
    PrintLatencies("back to back, " + std::to_string(kQueries) + " queries each", floor, framework, true);
    // The CPU time of this row includes what the caller's 1 ms sleep itself
    // costs, alike for both paths.
    PrintLatencies("after 1 ms of idle line, " + std::to_string(kIdleQueries) +
                       " queries each (CPU time includes the caller's sleep)",
                   idleFloor, idleFramework, false);
    std::printf("\n");
    return true;
}

bool BlockSection()
{
    BareSession bare(kInstrument, Tolvex::VisaScpi::kReadBufferSize);
    auto session = OpenFrameworkSession();
    if (!bare.IsOpen() || !session) {
        std::fprintf(stderr, "visa_bench: the instrument can't be opened\n");
        return false;
    }
    const auto [floor, framework] = BlockThroughput([&] { return bare.Query("BLK?").size(); },
                                                    [&] {
                                                        session->Write("BLK?");
                                                        return session->ReadRaw().size();
                                                    });
    if (floor <= 0 || framework <= 0)
        return false;
    std::printf("[block] %u-byte definite-length block, median of %d reads each\n", kBlockBytes, kBlockReads);
    std::printf("  %-22s %12s\n", "", "MiB/s");
    std::printf("  %-22s %12.0f\n", "viWrite + viRead", floor);
    std::printf("  %-22s %12.0f\n", "VisaScpi::ReadRaw", framework);
    std::printf("  framework / floor: %.0f%% (target: at least 80%%)\n\n", 100.0 * framework / floor);
    return true;
}

struct Section {
    const char* name;
    bool (*run)();
};

const Section kSections[] = {
    {"query", &QuerySection},
    {"block", &BlockSection},
};

} // namespace

int main(int argc, char** argv)
{
    // The session's events deliver through the Qt event loop's thread.
    QCoreApplication app(argc, argv);
    if (!UseSimulatedBackend()) {
        std::fprintf(stderr, "visa_bench: a VISA library is forwarded to; the benchmark needs the simulated bench\n");
        return 2;
    }
    std::vector<std::string> chosen(argv + 1, argv + argc);
    for (const auto& name : chosen) {
        if (std::none_of(std::begin(kSections), std::end(kSections), [&](const Section& s) { return name == s.name; })) {
            std::fprintf(stderr, "visa_bench: unknown section \"%s\"\n", name.c_str());
            return 2;
        }
    }
    int failures = 0;
    for (const auto& section : kSections) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), section.name) == chosen.end())
            continue;
        Visa::SimBench::Reset();
        if (!LoadBench())
            return 1;
        if (!section.run())
            ++failures;
    }
    Visa::SimBench::Reset();
    return failures == 0 ? 0 : 1;
}
