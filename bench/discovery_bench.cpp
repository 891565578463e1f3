// discovery_bench: what a discovery pass and a cached rescan cost, measured
// against the simulated backend. Run by hand; prints figures.
//
//   discovery_bench
//
// The bench holds 200 USB instruments that answer "*IDN?" at once, so the
// time of a pass is the framework's and the VISA layer's work alone. A bare
// loop of the same VISA calls (open, the attribute reads, one identity
// query, close) gives the floor the pass is compared with.
#include "bench/BenchSupport.h"
#include "instrument/ResourceCache.h"
#include "instrument/VisaScpi.h"
#include "platform/visa/SimBench.h"
#include "platform/visa/VisaLayer.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInstruments = 200;
constexpr int kPasses = 7;
constexpr int kCachedRescans = 2000;
const char* const kExpression = "(USB)?*INSTR";

using BenchSupport::UseSimulatedBackend;

std::string Descriptor(int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "USB0::0x1AB1::0x%04X::SN%05d::INSTR", 0x1000 + i, i);
    return text;
}

bool LoadBench()
{
    std::string json = R"({ "resources": [)";
    for (int i = 0; i < kInstruments; ++i) {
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

// The floor: the VISA calls of a pass made directly, without the session.
double BarePassSeconds()
{
    const ViAttr numbers[] = {VI_ATTR_INTF_TYPE, VI_ATTR_INTF_NUM, VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE};
    const ViAttr texts[] = {VI_ATTR_MANF_NAME, VI_ATTR_MODEL_NAME, VI_ATTR_USB_SERIAL_NUM, VI_ATTR_INTF_INST_NAME};
    std::vector<char> buffer(Tolvex::VisaScpi::kReadBufferSize);
    ViSession manager = VI_NULL;
    viOpenDefaultRM(&manager);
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
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    viClose(manager);
    Visa::SimBench::ClearJournal();
    return seconds;
}

bool ScanSection()
{
    std::vector<double> bare;
    for (int i = 0; i < kPasses; ++i)
        bare.push_back(BarePassSeconds());

    std::vector<double> passes;
    for (int i = 0; i < kPasses; ++i) {
        Tolvex::VisaScpi::ClearCache();
        Tolvex::VisaScpi session;
        CompletionCounter done;
        session.ScanCompletionEvent.Connect(&done, &CompletionCounter::OnDone);
        const auto start = Clock::now();
        session.Rescan(kExpression);
        while (done.count == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        passes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (done.last != kInstruments) {
            std::fprintf(stderr, "discovery_bench: the pass listed %d of %d instruments\n", done.last, kInstruments);
            return false;
        }
        Visa::SimBench::ClearJournal();
    }

    const double passMs = Median(passes) * 1e3;
    const double bareMs = Median(bare) * 1e3;
    std::printf("[scan] discovery pass over %d USB instruments that answer \"*IDN?\" at once, median of %d\n",
                kInstruments, kPasses);
    std::printf("  %-28s %12s %16s\n", "", "pass ms", "per instrument us");
    std::printf("  %-28s %12.1f %16.1f\n", "bare VISA calls", bareMs, bareMs * 1e3 / kInstruments);
    std::printf("  %-28s %12.1f %16.1f\n", "VisaScpi::Rescan (scan thread)", passMs, passMs * 1e3 / kInstruments);
    std::printf("  added per instrument: %.1f us\n\n", (passMs - bareMs) * 1e3 / kInstruments);
    return true;
}

bool CachedRescanSection()
{
    // Fill the cache with one pass, then rescan from it on fresh sessions as
    // the application does on every discovery.
    Tolvex::VisaScpi::ClearCache();
    {
        Tolvex::VisaScpi filler;
        CompletionCounter done;
        filler.ScanCompletionEvent.Connect(&done, &CompletionCounter::OnDone);
        filler.Rescan(kExpression);
        while (done.count == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (Tolvex::ResourceCache::Records().size() != static_cast<std::size_t>(kInstruments)) {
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
    if (done.count != kCachedRescans || done.last != kInstruments) {
        std::fprintf(stderr, "discovery_bench: a cached rescan did not complete inside the call\n");
        return false;
    }
    std::sort(us.begin(), us.end());
    std::printf("[cached] rescan from a cache of %d records, completion delivered inside the call, %d rescans\n",
                kInstruments, kCachedRescans);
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
    Visa::SimBench::Reset();
    if (!LoadBench())
        return 1;
    const bool ok = ScanSection() && CachedRescanSection();
    Tolvex::VisaScpi::ClearCache();
    Visa::SimBench::Reset();
    return ok ? 0 : 1;
}
