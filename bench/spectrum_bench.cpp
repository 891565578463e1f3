// spectrum_bench: what a segmented trace acquisition costs on top of the
// queries it is made of, and what the trace parser costs on top of the bare
// number conversion. Run by hand against the simulated backend; prints
// figures.
//
// Acquisition: an N9010A driver acquires a trace of 3 segments of 2,048
// points each, the analyser answering each trace query with ASCII text and
// asking for service at the end of each sweep. The floor sends the same
// commands and queries, in the same order, on bare VISA (viWrite and viRead
// on the calling thread), with no service request waited for and no answer
// parsed: the time no acquisition can beat. Goal: the acquisition within
// 1.2x of it. Beside it, for what they tell: the floor that also converts
// the traces' numbers (std::from_chars), and the same lines sent through a
// VisaScpi session, which holds the session's cost.
//
// Parser: values per second of the drivers' trace parser over one segment's
// answer, beside a loop that splits the same text at its commas and converts
// each piece with std::from_chars.
#include "bench/BenchSupport.h"
#include "drivers/measurement/spectrum/AnalyserText.h"
#include "drivers/measurement/spectrum/HP9010.h"
#include "drivers/measurement/spectrum/TraceCompletionEvent.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Analysers alike: the floors' service requests must not reach the driver.
const char* const kAnalyser = "TCPIP0::192.0.2.40::inst0::INSTR";
const char* const kFloorAnalyser = "TCPIP0::192.0.2.41::inst0::INSTR";
const char* const kBareAnalyser = "TCPIP0::192.0.2.42::inst0::INSTR";
constexpr int kPoints = 2048;
constexpr int kSegments = 3;
constexpr int kTraces = 300;
constexpr int kWarmUp = 20;
constexpr int kParses = 2000;

std::string TraceAnswer()
{
    std::ostringstream text;
    text.precision(10);
    for (int i = 0; i < kPoints; ++i)
        text << (i ? "," : "") << -87.5 + 0.0123456789 * i;
    return text.str();
}

bool LoadBench(const std::string& trace)
{
    Visa::BenchDefinition bench;
    Visa::ResourceDefinition resource;
    resource.descriptor = kAnalyser;
    resource.instrument = Visa::InstrumentDefinition();
    resource.instrument->identity = "Keysight Technologies,N9010A,MY51170001,A.14.16";
    auto& commands = resource.instrument->commands;
    commands[":SENSe:FREQuency:STARt?"] = Visa::Answer::Text("1.000000000E+09");
    commands[":SENSe:FREQuency:STOP?"] = Visa::Answer::Text("4.000000000E+09");
    commands[":TRACe? TRACE1"] = Visa::Answer::Text(trace);
    for (const char* accepted : {":INIT:IMM", ":INITiate:CONTinuous OFF", ":INITiate:CONTinuous ON",
                                 ":SENSe:FREQuency:STARt 1e+09", ":SENSe:FREQuency:STARt 4e+09",
                                 ":SENSe:FREQuency:STOP 2e+09", ":SENSe:FREQuency:STOP 4e+09",
                                 ":SENSe:FREQuency:STOP 5e+09"})
        commands[accepted] = std::nullopt;
    bench.local.push_back(resource);
    resource.descriptor = kFloorAnalyser;
    bench.local.push_back(resource);
    resource.descriptor = kBareAnalyser;
    bench.local.push_back(resource);
    Visa::SimBench::Load(bench);
    return true;
}

ResourceRecord Record(const char* descriptor)
{
    ResourceRecord record;
    record.resourceName = descriptor;
    record.interfaceType = VI_INTF_TCPIP;
    record.model = "N9010A";
    return record;
}

template <class Session>
bool OpenOn(Session& session, const char* descriptor)
{
    session.SetResources({Record(descriptor)});
    session.Open();
    return session.IsOpen();
}

// The acquisition's own traffic for 3 segments, as the driver sends it
// (stop frequencies as this bench's analyser reads them back), on a session
// with Write and Query; each trace answer goes to onTrace.
template <class Session, class OnTrace>
void SameTraffic(Session& s, const OnTrace& onTrace)
{
    auto arm = [&] {
        s.Query("*OPC?");
        s.Query("*ESR?");
        s.Write("*ESE 1");
        s.Query("*SRE?");
        s.Write("*SRE 32");
        s.Write(":INIT:IMM");
        s.Write("*OPC");
    };
    auto disarmAndRead = [&] {
        s.Query("*SRE?");
        s.Write("*SRE 0");
        s.Query("*ESR?");
        onTrace(s.Query(":TRACe? TRACE1"));
    };
    s.Write(":INITiate:CONTinuous OFF");
    s.Query(":SENSe:FREQuency:STARt?");
    s.Query(":SENSe:FREQuency:STOP?");
    s.Write(":SENSe:FREQuency:STOP 2e+09");
    arm();
    for (int segment = 1; segment < kSegments; ++segment) {
        disarmAndRead();
        s.Query(":SENSe:FREQuency:STOP?");
        s.Write(":SENSe:FREQuency:STARt 4e+09");
        s.Write(":SENSe:FREQuency:STOP 5e+09");
        arm();
    }
    disarmAndRead();
    s.Write(":SENSe:FREQuency:STARt 1e+09");
    s.Write(":SENSe:FREQuency:STOP 4e+09");
    s.Write(":INITiate:CONTinuous ON");
}

std::vector<double> FromCharsFloor(const std::string& text);

struct Receiver {
    void OnTrace(Tolvex::TraceCompletionEvent& event)
    {
        ++traces;
        values = event.values.size();
    }
    int traces = 0;
    std::size_t values = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool AcquisitionSection()
{
    Tolvex::HP9010 analyser;
    Tolvex::VisaScpi session;
    BenchSupport::BareSession bare(kBareAnalyser, Tolvex::VisaScpi::kReadBufferSize);
    if (!OpenOn(analyser, kAnalyser) || !OpenOn(session, kFloorAnalyser) || !bare.IsOpen()) {
        std::fprintf(stderr, "spectrum_bench: the analyser can't be opened\n");
        return false;
    }
    Receiver receiver;
    analyser.TraceCompletionHandler.Connect(&receiver, &Receiver::OnTrace);
    // What the floors' trace answers held: whole traces, or their values.
    std::size_t got = 0;
    const auto countTrace = [&](const std::string& trace) { got += trace.size() > kPoints ? 1 : 0; };
    const auto convert = [&](const std::string& trace) { got += FromCharsFloor(trace).size(); };
    const auto floor = [&](auto& on, const auto& onTrace, std::size_t expected) {
        got = 0;
        SameTraffic(on, onTrace);
        return got == expected;
    };
    enum Path { Bare, BareConverting, ThroughSession, Acquisition, PathCount };
    const std::function<bool()> paths[PathCount] = {
        [&] { return floor(bare, countTrace, kSegments); },
        [&] { return floor(bare, convert, kSegments * kPoints); },
        [&] { return floor(session, countTrace, kSegments); },
        [&] {
            const int before = receiver.traces;
            analyser.AcquireTrace(0, kSegments);
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (receiver.traces == before) {
                if (Clock::now() > deadline)
                    return false;
                QCoreApplication::processEvents();
            }
            return receiver.values == static_cast<std::size_t>(kSegments * kPoints);
        },
    };
    const char* const failed[PathCount] = {"a bare trace was cut", "a bare trace did not convert whole",
                                           "a trace through the session was cut", "an acquisition did not complete"};
    for (int i = 0; i < kWarmUp; ++i) {
        for (int p = 0; p < PathCount; ++p) {
            if (!paths[p]()) {
                std::fprintf(stderr, "spectrum_bench: %s\n", failed[p]);
                return false;
            }
        }
    }
    std::vector<double> us[PathCount];
    for (int i = 0; i < kTraces; ++i) {
        // In turn, so that a change of load falls on every path alike.
        for (int p = 0; p < PathCount; ++p) {
            const auto t0 = Clock::now();
            if (!paths[p]()) {
                std::fprintf(stderr, "spectrum_bench: %s\n", failed[p]);
                return false;
            }
            us[p].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        Visa::SimBench::ClearJournal();
    }
    double median[PathCount];
    for (int p = 0; p < PathCount; ++p)
        median[p] = Median(us[p]);
    std::printf("[acquisition] %d segments x %d points, ASCII traces, %d traces each (median per trace)\n",
                kSegments, kPoints, kTraces);
    std::printf("  %-48s %12.1f us\n", "bare VISA, the same lines (floor)", median[Bare]);
    std::printf("  %-48s %12.1f us\n", "bare VISA, the same lines, traces converted", median[BareConverting]);
    std::printf("  %-48s %12.1f us\n", "the same lines through a VisaScpi session", median[ThroughSession]);
    std::printf("  %-48s %12.1f us\n", "HP9010::AcquireTrace to the event", median[Acquisition]);
    std::printf("  acquisition / floor: %.2f (goal: at most 1.2)\n", median[Acquisition] / median[Bare]);
    std::printf("  acquisition / floor with the traces converted: %.2f\n",
                median[Acquisition] / median[BareConverting]);
    std::printf("  session / floor: %.2f\n\n", median[ThroughSession] / median[Bare]);
    return true;
}

struct RequestCounter {
    void OnRequest(Tolvex::ProcessCompletionEvent&) { ++requests; }
    int requests = 0;
};

// What each segment's end costs the acquisition beyond its queries: the
// analyser's service request travels from the VISA library's thread to the
// GUI thread, which picks it up from its event loop.
bool ServiceRequestSection()
{
    Tolvex::VisaScpi session;
    if (!OpenOn(session, kFloorAnalyser)) {
        std::fprintf(stderr, "spectrum_bench: the analyser can't be opened\n");
        return false;
    }
    RequestCounter counter;
    session.ServiceRequestEvent.Connect(&counter, &RequestCounter::OnRequest);
    session.Write("*ESE 1");
    std::vector<double> us;
    for (int i = 0; i < kTraces; ++i) {
        session.Query("*ESR?");
        session.Write("*SRE 32");
        const int before = counter.requests;
        const auto t0 = Clock::now();
        session.Write("*OPC");
        const auto deadline = t0 + std::chrono::seconds(10);
        while (counter.requests == before) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "spectrum_bench: a service request did not arrive\n");
                return false;
            }
            QCoreApplication::processEvents();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        session.Write("*SRE 0");
        Visa::SimBench::ClearJournal();
    }
    std::printf("[service request] \"*OPC\" written to the request delivered on the GUI thread, %d times\n",
                kTraces);
    std::printf("  %-40s %12.1f us (an acquisition of %d segments waits for %d)\n\n", "median", Median(us),
                kSegments, kSegments);
    return true;
}

std::vector<double> FromCharsFloor(const std::string& text)
{
    std::vector<double> values;
    values.reserve(kPoints);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* comma = std::find(p, end, ',');
        double value = 0;
        std::from_chars(p, comma, value);
        values.push_back(value);
        p = comma + 1;
    }
    return values;
}

bool ParserSection(const std::string& trace)
{
    const std::function<std::vector<double>(const std::string&)> paths[2] = {&FromCharsFloor,
                                                                             &Tolvex::AnalyserText::ParseTrace};
    if (paths[0](trace) != paths[1](trace)) {
        std::fprintf(stderr, "spectrum_bench: the parser and the floor disagree\n");
        return false;
    }
    std::vector<double> seconds[2];
    std::size_t sink = 0;
    for (int round = 0; round < 9; ++round) {
        for (int p = 0; p < 2; ++p) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kParses / 9; ++i)
                sink += paths[p](trace).size();
            seconds[p].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    const double values = static_cast<double>(kPoints) * (kParses / 9);
    const double floorRate = values / Median(seconds[0]);
    const double parserRate = values / Median(seconds[1]);
    std::printf("[parser] one segment's answer, %d values, %zu bytes\n", kPoints, trace.size());
    std::printf("  %-40s %12.2f Mvalues/s\n", "split at commas + std::from_chars (floor)", floorRate / 1e6);
    std::printf("  %-40s %12.2f Mvalues/s\n", "AnalyserText::ParseTrace", parserRate / 1e6);
    std::printf("  parser time / floor time: %.2f\n", floorRate / parserRate);
    return sink > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchSupport::UseSimulatedBackend()) {
        std::fprintf(stderr, "spectrum_bench: the simulated VISA backend is not available\n");
        return 1;
    }
    const std::string trace = TraceAnswer();
    if (!LoadBench(trace))
        return 1;
    bool ok = AcquisitionSection();
    ok = ServiceRequestSection() && ok;
    ok = ParserSection(trace) && ok;
    Visa::SimBench::Reset();
    return ok ? 0 : 1;
}
