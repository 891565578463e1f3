// discovery_bench: what a discovery pass and a cached rescan cost, measured
// against the simulated backend. Run by hand; prints figures.
//
//   discovery_bench [instruments ...]
//
// The bench holds USB instruments that answer "*IDN?" at once, so the time of
// a pass is the framework's and the VISA layer's work alone. A bare loop of
// the same VISA calls (open, the attribute reads, one identity query, close)
// gives the floor the pass is compared with. The pass is measured on benches
// of 50, 200 and 800 instruments (or the sizes given): what the framework
// adds per instrument should not grow with the size of the bench. Wall time
// and the process's CPU time are both shown: on a loaded machine the hand-
// overs between the session's threads make the wall time noisy, while the
// CPU time still shows the work.
#include "bench/BenchSupport.h"
#include "instrument/discovery/ResourceCache.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/VisaLayer.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<int> kBenchSizes = {50, 200, 800};
constexpr int kCachedInstruments = 200;
constexpr int kPasses = 9;
constexpr int kCachedRescans = 2000;
const char* const kExpression = "(USB)?*INSTR";

using BenchSupport::UseSimulatedBackend;

std::string Descriptor(int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "USB0::0x1AB1::0x%04X::SN%05d::INSTR", 0x1000 + i, i);
    return text;
}

bool LoadBench(int instruments)
{
    Visa::SimBench::Reset();
    std::string json = R"({ "resources": [)";
    for (int i = 0; i < instruments; ++i) {
        json += std::string(i > 0 ? "," : "") + R"({ "descriptor": ")" + Descriptor(i) +
                R"(", "attributes": { "VI_ATTR_MANF_NAME": "Acme" }, "instrument": { "identity": "Acme,DMM-)" +
                std::to_string(i) + ",SN" + std::to_string(i) + R"(,1.0" } })";
    }
    json += "] }";
    std::string error;
    if (!Visa::SimBench::LoadText(json, &error)) {
        std::fprintf(stderr, "discovery_bench: bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class CompletionCounter {
public:
    void OnDone(Tolvex::ProcessCompletionEvent& event)
    {
        ++count;
        last = event.value;
    }
    int count = 0;
    int last = 0;
};

struct Sample {
    double wall = 0; // seconds
    double cpu = 0;  // seconds of the whole process
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The floor: the VISA calls of a pass made directly, without the session.
Sample BarePass()
{
    const ViAttr numbers[] = {VI_ATTR_INTF_TYPE, VI_ATTR_INTF_NUM, VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE};
    const ViAttr texts[] = {VI_ATTR_MANF_NAME, VI_ATTR_MODEL_NAME, VI_ATTR_USB_SERIAL_NUM, VI_ATTR_INTF_INST_NAME};
    std::vector<char> buffer(Tolvex::VisaScpi::kReadBufferSize);
    ViSession manager = VI_NULL;
    viOpenDefaultRM(&manager);
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    ViChar descriptor[VI_FIND_BUFLEN] = {};
    viFindRsrc(manager, kExpression, &list, &count, descriptor);
    for (ViUInt32 i = 0; i < count; ++i) {
        ViSession vi = VI_NULL;
        if (viOpen(manager, descriptor, VI_NULL, 500, &vi) == VI_SUCCESS) {
            viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000);
            for (ViAttr a : numbers) {
                ViUInt32 value = 0;
                viGetAttribute(vi, a, &value);
            }
            for (ViAttr a : texts) {
                char text[1024] = {};
                viGetAttribute(vi, a, text);
            }
            ViUInt32 written = 0;
            viWrite(vi, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &written);
            ViUInt32 read = 0;
            viRead(vi, reinterpret_cast<ViPBuf>(buffer.data()), static_cast<ViUInt32>(buffer.size()), &read);
            viClose(vi);
        }
        viFindNext(list, descriptor);
    }
    viClose(list);
    Sample sample;
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    sample.cpu = CpuSeconds() - cpuStart;
    viClose(manager);
    Visa::SimBench::ClearJournal();
    return sample;
}

// One discovery pass on the scan thread of a fresh session, up to the
// completion's delivery on this (the GUI) thread; false when it did not list
// every instrument.
bool DiscoveryPass(int instruments, Sample& sample)
{
    Tolvex::VisaScpi::ClearCache();
    Tolvex::VisaScpi session;
    CompletionCounter done;
    session.ScanCompletionEvent.Connect(&done, &CompletionCounter::OnDone);
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    session.Rescan(kExpression);
    // Sleeps in the event loop until an event comes: a polling loop here
    // would compete with the pass's own threads for the CPU.
    while (done.count == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    sample.cpu = CpuSeconds() - cpuStart;
    Visa::SimBench::ClearJournal();
    if (done.last != instruments) {
        std::fprintf(stderr, "discovery_bench: the pass listed %d of %d instruments\n", done.last, instruments);
        return false;
    }
    return true;
}

struct PassFigures {
    int instruments = 0;
    Sample bare; // medians
    Sample pass;
    double fastestBare = 0; // wall seconds
    double fastestPass = 0;
    double AddedWallUs() const { return (pass.wall - bare.wall) * 1e6 / instruments; }
    double AddedCpuUs() const { return (pass.cpu - bare.cpu) * 1e6 / instruments; }
    // The fastest runs are those the machine's other load disturbed least.
    double FastestAddedWallUs() const { return (fastestPass - fastestBare) * 1e6 / instruments; }
};

// Medians of kPasses bare loops and kPasses discovery passes, taken in turn
// so that a change in the machine's load falls on both.
bool MeasurePasses(int instruments, PassFigures& figures)
{
    if (!LoadBench(instruments))
        return false;
    // One of each untimed, so that first-use costs (threads, caches) fall on none of the sizes.
    Sample warmUp = BarePass();
    if (!DiscoveryPass(instruments, warmUp))
        return false;
    std::vector<double> bareWall, bareCpu, passWall, passCpu;
    for (int i = 0; i < kPasses; ++i) {
        const Sample bare = BarePass();
        bareWall.push_back(bare.wall);
        bareCpu.push_back(bare.cpu);
        Sample pass;
        if (!DiscoveryPass(instruments, pass))
            return false;
        passWall.push_back(pass.wall);
        passCpu.push_back(pass.cpu);
    }
    figures.instruments = instruments;
    figures.bare = {Median(bareWall), Median(bareCpu)};
    figures.pass = {Median(passWall), Median(passCpu)};
    figures.fastestBare = *std::min_element(bareWall.begin(), bareWall.end());
    figures.fastestPass = *std::min_element(passWall.begin(), passWall.end());
    return true;
}

bool ScanSection(const std::vector<int>& sizes)
{
    std::vector<PassFigures> rows;
    for (int instruments : sizes) {
        PassFigures figures;
        if (!MeasurePasses(instruments, figures))
            return false;
        rows.push_back(figures);
    }

    std::printf("[scan] discovery pass over USB instruments that answer \"*IDN?\" at once, median of %d"
                " (fastest: the fastest pass and bare loop)\n",
                kPasses);
    std::printf("  %-11s | %9s %9s %10s %10s | %9s %9s %10s\n", "", "wall", "", "added per", "fastest",
                "cpu", "", "added per");
    std::printf("  %-11s | %9s %9s %10s %10s | %9s %9s %10s\n", "instruments", "bare ms", "pass ms",
                "instr us", "added us", "bare ms", "pass ms", "instr us");
    for (const PassFigures& row : rows) {
        std::printf("  %-11d | %9.1f %9.1f %10.1f %10.1f | %9.1f %9.1f %10.1f\n", row.instruments,
                    row.bare.wall * 1e3, row.pass.wall * 1e3, row.AddedWallUs(), row.FastestAddedWallUs(),
                    row.bare.cpu * 1e3, row.pass.cpu * 1e3, row.AddedCpuUs());
    }
    const PassFigures& smallest = rows.front();
    const PassFigures& largest = rows.back();
    if (largest.instruments != smallest.instruments) {
        std::printf("  added per instrument, %d over %d instruments: wall %.2fx, fastest %.2fx, cpu %.2fx"
                    " (goal: at most 1.5x)\n",
                    largest.instruments, smallest.instruments, largest.AddedWallUs() / smallest.AddedWallUs(),
                    largest.FastestAddedWallUs() / smallest.FastestAddedWallUs(),
                    largest.AddedCpuUs() / smallest.AddedCpuUs());
        std::printf("  bare VISA per instrument, %d over %d instruments: wall %.2fx, cpu %.2fx\n",
                    largest.instruments, smallest.instruments,
                    (largest.bare.wall / largest.instruments) / (smallest.bare.wall / smallest.instruments),
                    (largest.bare.cpu / largest.instruments) / (smallest.bare.cpu / smallest.instruments));
    }
    std::printf("\n");
    return true;
}

bool CachedRescanSection()
{
    // Fill the cache with one pass, then rescan from it on fresh sessions as
    // the application does on every discovery.
    if (!LoadBench(kCachedInstruments))
        return false;
    Tolvex::VisaScpi::ClearCache();
    {
        Tolvex::VisaScpi filler;
        CompletionCounter done;
        filler.ScanCompletionEvent.Connect(&done, &CompletionCounter::OnDone);
        filler.Rescan(kExpression);
        while (done.count == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (Tolvex::ResourceCache::Records().size() != static_cast<std::size_t>(kCachedInstruments)) {
        std::fprintf(stderr, "discovery_bench: the cache holds %zu records\n", Tolvex::ResourceCache::Records().size());
        return false;
    }

    Tolvex::VisaScpi session;
    CompletionCounter done;
    session.ScanCompletionEvent.Connect(&done, &CompletionCounter::OnDone);
    std::vector<double> us;
    for (int i = 0; i < kCachedRescans; ++i) {
        const auto t0 = Clock::now();
        session.Rescan(kExpression);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    if (done.count != kCachedRescans || done.last != kCachedInstruments) {
        std::fprintf(stderr, "discovery_bench: a cached rescan did not complete inside the call\n");
        return false;
    }
    std::sort(us.begin(), us.end());
    std::printf("[cached] rescan from a cache of %d records, completion delivered inside the call, %d rescans\n",
                kCachedInstruments, kCachedRescans);
    std::printf("  median %.1f us, p99 %.1f us\n\n", us[us.size() / 2],
                us[std::min(us.size() - 1, us.size() * 99 / 100)]);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The sessions' events deliver through the Qt event loop's thread.
    QCoreApplication app(argc, argv);
    if (!UseSimulatedBackend()) {
        std::fprintf(stderr, "discovery_bench: a VISA library is forwarded to; the benchmark needs the simulated bench\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const int instruments = std::atoi(argv[i]);
        if (instruments <= 0) {
            std::fprintf(stderr, "usage: discovery_bench [instruments ...]\n");
            return 2;
        }
        sizes.push_back(instruments);
    }
    if (sizes.empty())
        sizes = kBenchSizes;
    const bool ok = ScanSection(sizes) && CachedRescanSection();
    Tolvex::VisaScpi::ClearCache();
    Visa::SimBench::Reset();
    return ok ? 0 : 1;
}
