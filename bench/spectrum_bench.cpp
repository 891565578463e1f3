// spectrum_bench: what a segmented trace acquisition costs on top of the
// queries it is made of, and what the trace parser costs on top of the bare
// number conversion. Run by hand against the simulated backend; prints
// figures.
//
// Acquisition: an N9010A driver acquires a trace of 3 segments of 2,048
// points each over 1 to 4 GHz, the analyser answering each trace query with
// ASCII text, each start or stop query with the frequency it was last set
// to, and asking for service at the end of each sweep. The floor sends the
// same commands and queries, in the same order, on bare VISA (viWrite and
// viRead on the calling thread), with no service request waited for and no
// answer parsed: the time no acquisition can beat. Goal: the acquisition
// within 1.2x of it. Beside it, for what they tell: the floor that also
// converts the traces' numbers (std::from_chars), and the same lines sent
// through a VisaScpi session, which holds the session's cost.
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
#include <iomanip>
#include <locale>
#include <memory>
#include <mutex>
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
constexpr double kStart = 1e9;
constexpr double kStop = 4e9;
const char* const kStartQuery = ":SENSe:FREQuency:STARt?";
const char* const kStopQuery = ":SENSe:FREQuency:STOP?";
const char* const kSetStart = ":SENSe:FREQuency:STARt ";
const char* const kSetStop = ":SENSe:FREQuency:STOP ";

// Boundary k of the span's segments: 0 is its start, kSegments its stop.
double Boundary(int k)
{
    return kStart + (kStop - kStart) / kSegments * k;
}

// The setting lines of each boundary, as the driver writes them, made once
// so that the floors pay nothing for them.
struct SpanLines {
    std::vector<std::string> setStart;
    std::vector<std::string> setStop;
};

const SpanLines& Settings()
{
    static const SpanLines lines = [] {
        SpanLines made;
        for (int k = 0; k <= kSegments; ++k) {
            made.setStart.push_back(kSetStart + Tolvex::AnalyserText::Number(Boundary(k)));
            made.setStop.push_back(kSetStop + Tolvex::AnalyserText::Number(Boundary(k)));
        }
        return made;
    }();
    return lines;
}

// The span of one simulated analyser, kept as a real one keeps it: the
// start and stop queries answer what the settings last wrote. Each setting
// the acquisition writes, and each query, is a callback of the simulator.
class AnalyserSpan {
public:
    static void Arrange(const std::string& descriptor)
    {
        const auto span = std::make_shared<AnalyserSpan>();
        const auto answer = [span](const std::string& line) { return span->Answer(line); };
        for (const char* query : {kStartQuery, kStopQuery})
            Visa::SimBench::SetAnswerCallback(descriptor, query, answer);
        for (const std::vector<std::string>* settings : {&Settings().setStart, &Settings().setStop})
            for (const std::string& line : *settings)
                Visa::SimBench::SetAnswerCallback(descriptor, line, answer);
    }

private:
    Visa::Answer Answer(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (line == kStartQuery || line == kStopQuery) {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << std::uppercase << std::scientific << std::setprecision(9)
                 << (line == kStartQuery ? start_ : stop_);
            return Visa::Answer::Text(text.str());
        }
        // Only the lines of Settings() come here, each a header and a number.
        const std::size_t number = line.find(' ') + 1;
        std::from_chars(line.data() + number, line.data() + line.size(),
                        line.rfind(kSetStart, 0) == 0 ? start_ : stop_);
        return Visa::Answer::Silence();
    }

    std::mutex mutex_;
    double start_ = kStart;
    double stop_ = kStop;
};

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
    commands[":TRACe? TRACE1"] = Visa::Answer::Text(trace);
    for (const char* accepted : {":INIT:IMM", ":INITiate:CONTinuous OFF", ":INITiate:CONTinuous ON"})
        commands[accepted] = std::nullopt;
    for (const char* descriptor : {kAnalyser, kFloorAnalyser, kBareAnalyser}) {
        resource.descriptor = descriptor;
        bench.local.push_back(resource);
    }
    Visa::SimBench::Load(bench);
    for (const char* descriptor : {kAnalyser, kFloorAnalyser, kBareAnalyser})
        AnalyserSpan::Arrange(descriptor);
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
// (each segment starting at the stop the analyser reads back, its boundary),
// on a session with Write and Query; each trace answer goes to onTrace.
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
    const SpanLines& lines = Settings();
    s.Write(":INITiate:CONTinuous OFF");
    s.Query(kStartQuery);
    s.Query(kStopQuery);
    s.Write(lines.setStop[1]);
    arm();
    for (int segment = 1; segment < kSegments; ++segment) {
        disarmAndRead();
        s.Query(kStopQuery);
        s.Write(lines.setStart[segment]);
        s.Write(lines.setStop[segment + 1]);
        arm();
    }
    disarmAndRead();
    s.Write(lines.setStart[0]);
    s.Write(lines.setStop[kSegments]);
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
