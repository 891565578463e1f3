// service_request_flood_bench: how long the GUI thread stays inside one
// delivery turn while an instrument asks for service faster than its
// requests are answered, and how long another instrument's request waits
// behind that flood. Run by hand; prints figures.
//
//   service_request_flood_bench [seconds [period-ms [fetch-ms [close]]]]
//
// A simulated 34401A asks every period (default 20 ms; 0 asks without pause)
// for `seconds` (default 5), and each answer's "FETCh?" takes fetch-ms
// (default 30 ms), so the requests pile up. A second 34401A, on a resource
// of its own and with the same fetch time, asks once, 2 s into the flood (at
// half the flood when the flood lasts 2 s or less); the time from its
// request to its reading (MeasurementEvent) is printed. The GUI thread's
// event loop runs meanwhile and until every request kept is answered; each
// delivery turn (one queued call of a dispatcher) is timed from its start to
// its end. The longest turn is the longest time the window could not paint
// or take input.
// With "close", the first driver is destroyed halfway through the flood
// instead, and the time its destruction takes is printed.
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
const char* const kOtherInstrument = "USB0::0x0957::0x0607::FLOOD2::INSTR";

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

// Counts the readings and notes when each came (on the GUI thread).
struct Receiver {
    void OnMeasure(Tolvex::MeasureEvent&)
    {
        ++received;
        arrivals.push_back(Clock::now());
    }
    int received = 0;
    std::vector<Clock::time_point> arrivals;
};

std::string MeterResource(const char* descriptor, int fetchMs)
{
    return R"({ "descriptor": ")" + std::string(descriptor) +
           R"(", "instrument": { "identity": "HEWLETT-PACKARD,34401A,0,11-5-2",
                 "commands": { "FETCh?": { "text": "+1.23456700E+00", "delayMs": )" +
           std::to_string(fetchMs) + R"( }, "INIT": null } } })";
}

bool LoadBench(int fetchMs)
{
    const std::string json = R"({ "resources": [ )" + MeterResource(kInstrument, fetchMs) + ", " +
                             MeterResource(kOtherInstrument, fetchMs) + " ] }";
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

    const auto openMeter = [](const char* descriptor) {
        auto meter = std::make_unique<Tolvex::Hp34401>();
        ResourceRecord record;
        record.resourceName = descriptor;
        record.interfaceType = VI_INTF_USB;
        record.model = "34401A";
        meter->SetResources({record});
        meter->Open();
        return meter;
    };
    Receiver receiver;
    Receiver otherReceiver;
    auto dmm = openMeter(kInstrument);
    auto other = openMeter(kOtherInstrument);
    if (!dmm->IsOpen() || !other->IsOpen()) {
        std::fprintf(stderr, "service_request_flood_bench: the instruments can't be opened\n");
        return 1;
    }
    dmm->MeasurementEvent.Connect(&receiver, &Receiver::OnMeasure);
    other->MeasurementEvent.Connect(&otherReceiver, &Receiver::OnMeasure);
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

    const auto otherAt = std::chrono::duration<double>(seconds > 2.0 ? 2.0 : seconds / 2);
    std::atomic<bool> flooding{true};
    std::atomic<int> asked{0};
    Clock::time_point otherAsked; // written by the source, read after it is joined
    std::thread source([&] {
        const auto begin = Clock::now();
        const auto end = begin + std::chrono::duration<double>(seconds);
        auto next = begin;
        bool otherDone = false;
        while (Clock::now() < end) {
            if (!otherDone && Clock::now() - begin >= otherAt) {
                otherAsked = Clock::now();
                Visa::SimBench::RaiseServiceRequest(kOtherInstrument);
                otherDone = true;
            }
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
        if (flooding || pending() > 0 || (seconds > 0 && otherReceiver.arrivals.empty()))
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
    if (otherReceiver.arrivals.empty() || otherAsked == Clock::time_point()) {
        std::printf("  second 34401A: its reading never came\n");
    } else {
        const Clock::time_point came = otherReceiver.arrivals.front();
        const auto between = std::count_if(receiver.arrivals.begin(), receiver.arrivals.end(),
                                           [&](Clock::time_point at) { return at > otherAsked && at < came; });
        std::printf("  second 34401A, asked %.1f s in: reading after %.1f ms (%td readings of the first came "
                    "between)\n",
                    otherAt.count(), std::chrono::duration<double, std::milli>(came - otherAsked).count(), between);
    }
    if (closeMidway)
        std::printf("  destroying the first driver during the flood: %.1f ms\n", closeMs);
    else
        std::printf("  destroying the first driver after it: %.1f ms\n", closeDriver());
    other.reset();
    Visa::SimBench::Reset();
    return 0;
}
