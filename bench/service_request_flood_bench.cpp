// service_request_flood_bench: how long the GUI thread stays inside one
// delivery turn while an instrument asks for service faster than its
// requests are answered. Run by hand; prints figures.
//
//   service_request_flood_bench [seconds [period-ms [fetch-ms [close]]]]
//
// A simulated 34401A asks every period (default 20 ms; 0 asks without pause)
// for `seconds` (default 5), and each answer's "FETCh?" takes fetch-ms
// (default 30 ms), so the requests pile up. The GUI thread's event loop runs
// meanwhile and until every request kept is answered; each delivery turn
// (one queued call of a dispatcher) is timed from its start to its end. The
// longest turn is the longest time the window could not paint or take input.
// With "close", the driver is destroyed halfway through the flood instead,
// and the time its destruction takes is printed.
#include "bench/BenchSupport.h"
#include "drivers/measurement/dmm/Hp34401.h"
#include "foundation/events/BasicEventSynchronizer.h"
#include "foundation/events/Dispatcher.h"
#include "foundation/events/MeasureEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "platform/visa/sim/SimBench.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kInstrument = "USB0::0x0957::0x0607::FLOOD1::INSTR";

// Times every delivery turn: the outermost call of a dispatcher's slot.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || qobject_cast<Tolvex::Dispatcher*>(receiver) == nullptr)
            return QCoreApplication::notify(receiver, event);
        ++depth_;
        const auto start = Clock::now();
        const bool handled = QCoreApplication::notify(receiver, event);
        turnsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        --depth_;
        return handled;
    }

    std::vector<double> turnsMs;

private:
    int depth_ = 0;
};

struct Receiver {
    void OnMeasure(Tolvex::MeasureEvent&) { ++received; }
    int received = 0;
};

bool LoadBench(int fetchMs)
{
    const std::string json = R"({ "resources": [ { "descriptor": ")" + std::string(kInstrument) +
                             R"(", "instrument": { "identity": "HEWLETT-PACKARD,34401A,0,11-5-2",
                              "commands": { "FETCh?": { "text": "+1.23456700E+00", "delayMs": )" +
                             std::to_string(fetchMs) + R"( }, "INIT": null } } } ] })";
    std::string error;
    if (!Visa::SimBench::LoadText(json, &error)) {
        std::fprintf(stderr, "service_request_flood_bench: bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    if (!BenchSupport::UseSimulatedBackend()) {
        std::fprintf(stderr, "service_request_flood_bench: the benchmark needs the simulated bench\n");
        return 2;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int periodMs = argc > 2 ? std::atoi(argv[2]) : 20;
    const int fetchMs = argc > 3 ? std::atoi(argv[3]) : 30;
    const bool closeMidway = argc > 4 && std::string(argv[4]) == "close";
    Visa::SimBench::Reset();
    if (!LoadBench(fetchMs))
        return 1;

    Receiver receiver;
    auto dmm = std::make_unique<Tolvex::Hp34401>();
    ResourceRecord record;
    record.resourceName = kInstrument;
    record.interfaceType = VI_INTF_USB;
    record.model = "34401A";
    dmm->SetResources({record});
    dmm->Open();
    if (!dmm->IsOpen()) {
        std::fprintf(stderr, "service_request_flood_bench: the instrument can't be opened\n");
        return 1;
    }
    dmm->MeasurementEvent.Connect(&receiver, &Receiver::OnMeasure);
    const auto pending = [&dmm] {
        return dmm ? dynamic_cast<Tolvex::BasicEventSynchronizer&>(*dmm->ServiceRequestEvent.Queue()).PendingCountForTest()
                   : std::size_t(0);
    };
    const auto closeDriver = [&dmm] {
        const auto closeStart = Clock::now();
        dmm.reset();
        return std::chrono::duration<double, std::milli>(Clock::now() - closeStart).count();
    };
    double closeMs = -1;

    std::atomic<bool> flooding{true};
    std::atomic<int> asked{0};
    std::thread source([&] {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto next = Clock::now();
        while (Clock::now() < end) {
            Visa::SimBench::RaiseServiceRequest(kInstrument);
            ++asked;
            if (periodMs > 0) {
                next += std::chrono::milliseconds(periodMs);
                std::this_thread::sleep_until(next);
            }
        }
        flooding = false;
    });

    const auto start = Clock::now();
    // After the flood, until the backlog is answered (or a minute more).
    auto idleSince = Clock::now();
    while (flooding || Clock::now() - idleSince < std::chrono::milliseconds(200)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (closeMidway && dmm && Clock::now() - start > std::chrono::duration<double>(seconds / 2))
            closeMs = closeDriver();
        if (flooding || pending() > 0)
            idleSince = Clock::now();
        if (Clock::now() - start > std::chrono::duration<double>(seconds + 60))
            break;
    }
    source.join();
    const double totalS = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("[service-request flood] 34401A, %.1f s of requests every %d ms, fetch %d ms\n", seconds, periodMs,
                fetchMs);
    std::printf("  requests raised %d, answered %d, left queued %zu, run %.1f s\n", asked.load(), receiver.received,
                pending(), totalS);
    std::printf("  delivery turns %zu: median %.1f ms, p99 %.1f ms, longest %.1f ms\n", app.turnsMs.size(),
                Percentile(app.turnsMs, 0.5), Percentile(app.turnsMs, 0.99), Percentile(app.turnsMs, 1.0));
    if (closeMidway)
        std::printf("  destroying the driver during the flood: %.1f ms\n", closeMs);
    else
        std::printf("  destroying the driver after it: %.1f ms\n", closeDriver());
    Visa::SimBench::Reset();
    return 0;
}
