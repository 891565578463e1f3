// measure_bench: what a service-request-armed measurement costs from arming
// until its MeasureEvent is received on the GUI thread, against the same
// wire traffic done directly. Run by hand; prints figures.
//
//   measure_bench [count]      measurements per path (default 5000)
//
// Three paths, each on its own simulated multimeter that finishes at once:
//   floor      bare VISA on one thread: the arming lines, one viReadSTB, the
//              acknowledging lines and "FETCh?", each query read at once;
//   direct     the 34401A driver on one thread without the event path:
//              Initiate, ReadStatusByte, then its service-request handler
//              called in place;
//   event      the 34401A driver as an application runs it: Initiate, then
//              the GUI thread's event loop until the MeasureEvent arrives
//              (the instrument's request, the library's thread reading the
//              status byte, the hop to the GUI thread, the fetch).
// "event - floor" is what the framework and its event path add per
// measurement; "event - direct" is the event path alone. The paths alternate
// in batches, so that a change of the machine's load falls on all alike.
#include "bench/BenchSupport.h"
#include "drivers/measurement/dmm/Hp34401.h"
#include "foundation/events/MeasureEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kFloorInstrument = "USB0::0x0957::0x0607::BENCH1::INSTR";
const char* const kDirectInstrument = "USB0::0x0957::0x0607::BENCH2::INSTR";
const char* const kEventInstrument = "USB0::0x0957::0x0607::BENCH3::INSTR";
const char* const kReading = "+1.23456700E+00";
constexpr int kWarmUp = 200;
constexpr int kBatch = 100;

bool LoadBench()
{
    std::string resources;
    for (const char* descriptor : {kFloorInstrument, kDirectInstrument, kEventInstrument}) {
        resources += std::string(resources.empty() ? "" : ",") + R"({ "descriptor": ")" + descriptor +
                     R"(", "instrument": { "identity": "HEWLETT-PACKARD,34401A,0,11-5-2",
                          "commands": { "FETCh?": { "text": ")" +
                     kReading + R"(" }, "INIT": null } } })";
    }
    std::string error;
    if (!Visa::SimBench::LoadText(R"({ "resources": [ )" + resources + " ] }", &error)) {
        std::fprintf(stderr, "measure_bench: bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The whole measurement on bare VISA, as the driver puts it on the wire.
double BareMeasure(BenchSupport::BareSession& bare)
{
    bare.Query("*ESR?");
    bare.Write("*ESE " + std::to_string(std::atoi(bare.Query("*ESE?").c_str()) | 1));
    bare.Write("*SRE " + std::to_string(std::atoi(bare.Query("*SRE?").c_str()) | 32));
    bare.Query("*OPC?");
    bare.Write("INIT");
    bare.Write("*OPC");
    ViUInt16 status = 0;
    viReadSTB(bare.Session(), &status);
    bare.Write("*SRE " + std::to_string(std::atoi(bare.Query("*SRE?").c_str()) & ~32));
    bare.Query("*ESR?");
    return std::strtod(bare.Query("FETCh?").c_str(), nullptr);
}

class Receiver {
public:
    void OnMeasure(Tolvex::MeasureEvent& event)
    {
        ++received;
        value = event.value;
    }
    int received = 0;
    double value = 0;
};

std::unique_ptr<Tolvex::Hp34401> OpenMultimeter(const char* descriptor, Receiver& receiver)
{
    auto dmm = std::make_unique<Tolvex::Hp34401>();
    ResourceRecord record;
    record.resourceName = descriptor;
    record.interfaceType = VI_INTF_USB;
    record.model = "34401A";
    dmm->SetResources({record});
    dmm->Open();
    if (!dmm->IsOpen())
        return nullptr;
    dmm->MeasurementEvent.Connect(&receiver, &Receiver::OnMeasure);
    return dmm;
}

struct Latencies {
    double medianUs = 0;
    double p99Us = 0;
};

Latencies Summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

} // namespace

int main(int argc, char** argv)
{
    // The driver's service requests are delivered through this thread's event loop.
    QCoreApplication app(argc, argv);
    if (!BenchSupport::UseSimulatedBackend()) {
        std::fprintf(stderr,
                     "measure_bench: a VISA library is forwarded to; the benchmark needs the simulated bench\n");
        return 2;
    }
    const int count = argc > 1 ? std::max(kBatch, std::atoi(argv[1])) : 5000;
    Visa::SimBench::Reset();
    if (!LoadBench())
        return 1;

    BenchSupport::BareSession bare(kFloorInstrument, Tolvex::VisaScpi::kReadBufferSize);
    Receiver directReceiver;
    Receiver eventReceiver;
    auto direct = OpenMultimeter(kDirectInstrument, directReceiver);
    auto event = OpenMultimeter(kEventInstrument, eventReceiver);
    if (!bare.IsOpen() || !direct || !event) {
        std::fprintf(stderr, "measure_bench: the instruments can't be opened\n");
        return 1;
    }
    // The direct path answers in place: its own requests must not reach it too.
    direct->ServiceRequestEvent.Disconnect();
    // Wakes the event loop now and then, so that a request that never comes
    // ends the run instead of hanging it.
    QTimer watchdog;
    watchdog.start(100);

    bool ok = true;
    const std::function<void()> paths[3] = {
        [&] { ok = BareMeasure(bare) == 1.234567 && ok; },
        [&] {
            const int before = directReceiver.received;
            direct->Initiate();
            direct->ReadStatusByte();
            Tolvex::ProcessCompletionEvent request(0);
            direct->OnServiceRequest(request);
            ok = directReceiver.received == before + 1 && directReceiver.value == 1.234567 && ok;
        },
        [&] {
            const int before = eventReceiver.received;
            event->Initiate();
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (eventReceiver.received == before && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            ok = eventReceiver.received == before + 1 && eventReceiver.value == 1.234567 && ok;
        },
    };

    for (int i = 0; i < kWarmUp; ++i)
        for (const auto& path : paths)
            path();
    std::vector<double> us[3];
    for (int done = 0; done < count; done += kBatch) {
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < kBatch; ++i) {
                const auto t0 = Clock::now();
                paths[p]();
                us[p].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            Visa::SimBench::ClearJournal();
        }
    }
    if (!ok) {
        std::fprintf(stderr, "measure_bench: a measurement gave a wrong value or none\n");
        return 1;
    }
    const Latencies floor = Summarise(us[0]);
    const Latencies directPath = Summarise(us[1]);
    const Latencies eventPath = Summarise(us[2]);
    std::printf("[measure] 34401A armed, the instrument finishing at once, %d measurements per path\n", count);
    std::printf("  %-44s %12s %12s\n", "", "median us", "p99 us");
    std::printf("  %-44s %12.1f %12.1f\n", "floor: the same lines, bare VISA, one thread", floor.medianUs,
                floor.p99Us);
    std::printf("  %-44s %12.1f %12.1f\n", "direct: the driver, handler called in place", directPath.medianUs,
                directPath.p99Us);
    std::printf("  %-44s %12.1f %12.1f\n", "event: until the MeasureEvent on the GUI thread", eventPath.medianUs,
                eventPath.p99Us);
    std::printf("  event - floor (median): %.1f us (goal: under 100 us)\n", eventPath.medianUs - floor.medianUs);
    std::printf("  event - direct (median): %.1f us (the request's trip to the GUI thread)\n",
                eventPath.medianUs - directPath.medianUs);
    direct.reset();
    event.reset();
    Visa::SimBench::Reset();
    return 0;
}
