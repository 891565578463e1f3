// daq_bench: what parsing a data-acquisition read-out costs. Run by hand;
// prints figures.
//
//   daq_bench [scans]        (default 2500 scans of 20 channels)
//
// The read-out is what the mainframe answers to "FETCh?" with every tag on:
// per reading its value with the unit, six fields of absolute time and the
// channel number. Four figures, in readings per second:
//   floor      splits the text at the commas and converts each number with
//              std::from_chars, nothing more: no parser of these rules can
//              be faster;
//   driver     Hp34970::ParseReadings, the readings stored in the channels;
//   streams    the same rules done the plain way (a string list, stream
//              extraction for every number, mktime for every time stamp), to
//              show what the driver's parser saves;
//   read-out   the answer fetched from a simulated instrument and parsed.
// It also checks that the driver and the floor read the same values and
// channel numbers.
#include "bench/BenchSupport.h"
#include "drivers/measurement/daq/DaqText.h"
#include "drivers/measurement/daq/Hp34970.h"
#include "foundation/text/NumberConvert.h"
#include "foundation/text/StringList.h"
#include "foundation/text/StringUtils.h"
#include "instrument/discovery/ResourceRecord.h"
#include "platform/visa/sim/SimBench.h"
#include "platform/visa/visa.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 20;
constexpr int kFirstChannel = 101;
constexpr int kRounds = 15;
const char* const kInstrument = "GPIB0::9::INSTR";

// 2019-08-15 12:05:00 local, one scan every 10 s, 4 ms between channels.
std::string ReadOut(int scans)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(scans) * kChannels * 52);
    char field[96];
    for (int scan = 0; scan < scans; ++scan) {
        const int start = 5 * 60 + scan * 10; // seconds after 12:00
        for (int c = 0; c < kChannels; ++c) {
            const int hour = 12 + start / 3600;
            const int minute = start / 60 % 60;
            const int millis = (start % 60) * 1000 + c * 4;
            const double value = (c % 2 == 0 ? 1.0 : -1.0) * (20.0 + 0.001 * scan + 0.37 * c);
            const int n = std::snprintf(field, sizeof field, "%s%+.8E %s,2019,08,15,%02d,%02d,%02d.%03d,%d",
                                        text.empty() ? "" : ",", value, c % 3 == 0 ? "C" : "VDC", hour % 24,
                                        minute, millis / 1000, millis % 1000, kFirstChannel + c);
            text.append(field, static_cast<std::size_t>(n));
        }
    }
    return text;
}

struct Floor {
    std::vector<double> values;
    std::vector<int> channels;
};

// Every field once through from_chars; the value is the first of each eight
// fields and the channel the last.
Floor ParseFloor(const std::string& text)
{
    Floor floor;
    floor.values.reserve(text.size() / 48);
    floor.channels.reserve(text.size() / 48);
    const char* p = text.data();
    const char* end = p + text.size();
    int index = 0;
    while (p < end) {
        const char* comma = std::find(p, end, ',');
        const char* begin = *p == '+' ? p + 1 : p;
        if (index == 0) {
            double value = 0;
            std::from_chars(begin, comma, value);
            floor.values.push_back(value);
        } else if (index == 7) {
            int channel = 0;
            std::from_chars(begin, comma, channel);
            floor.channels.push_back(channel);
        } else {
            double number = 0;
            std::from_chars(begin, comma, number);
            if (number < 0)
                std::abort(); // keeps the conversion; never true here
        }
        index = (index + 1) % 8;
        p = comma + 1;
    }
    return floor;
}

// The rules done the plain way: a list of strings, a stream extraction per
// number and one mktime per time stamp. Returns the number of readings.
std::size_t ParseWithStreams(const std::string& text, std::vector<Tolvex::DaqReading>& out)
{
    Tolvex::StringList fields;
    fields.Tokenize(text, ",");
    while (fields.Count() >= 8) {
        Tolvex::DaqReading r;
        const std::string value = Tolvex::StripLeadingZeros(fields.PopFront());
        const std::size_t blank = value.find(' ');
        if (blank == std::string::npos) {
            r.value = Tolvex::StringToDouble(value, 0);
        } else {
            r.unit = Tolvex::Trim(value.substr(value.rfind(' ') + 1));
            r.value = Tolvex::StringToDouble(value.substr(0, blank), 0);
        }
        Tolvex::CalendarTime t;
        t.year = Tolvex::StringToInt(fields.PopFront(), 0);
        t.month = Tolvex::StringToInt(Tolvex::StripLeadingZeros(fields.PopFront()), 0);
        t.day = Tolvex::StringToInt(Tolvex::StripLeadingZeros(fields.PopFront()), 0);
        t.hour = Tolvex::StringToInt(Tolvex::StripLeadingZeros(fields.PopFront()), 0);
        t.minute = Tolvex::StringToInt(Tolvex::StripLeadingZeros(fields.PopFront()), 0);
        t.second = static_cast<int>(Tolvex::StringToDouble(Tolvex::StripLeadingZeros(fields.PopFront()), 0));
        r.timeStamp = Tolvex::LocalCalendarToTime(t);
        r.channel = Tolvex::StringToInt(fields.PopFront(), 0);
        out.push_back(std::move(r));
    }
    return out.size();
}

void Tag(Tolvex::Hp34970& driver)
{
    for (int c = 0; c < kChannels; ++c)
        driver.AddChannel(kFirstChannel + c, c % 3 == 0 ? Tolvex::DaqTemperature : Tolvex::DaqVoltage);
    driver.Mainframe().timeStampOn = true;
    driver.Mainframe().absoluteTime = true;
    driver.Mainframe().channelTagOn = true;
    driver.Mainframe().unitTagOn = true;
}

template <class Run>
double BestSeconds(int rounds, Run run)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::size_t StoredReadings(Tolvex::Hp34970& driver)
{
    std::size_t count = 0;
    for (const auto& [number, channel] : driver.Channels())
        count += channel.readings.size();
    return count;
}

// The driver's readings in read-out order agree with the floor's numbers.
bool SameAsFloor(Tolvex::Hp34970& driver, const Floor& floor, int scans)
{
    if (StoredReadings(driver) != floor.values.size() || floor.values.size() != floor.channels.size())
        return false;
    for (int scan = 0; scan < scans; ++scan) {
        for (int c = 0; c < kChannels; ++c) {
            const Tolvex::DaqReading& r = driver.FindChannel(kFirstChannel + c)->readings[static_cast<std::size_t>(scan)];
            const std::size_t k = static_cast<std::size_t>(scan) * kChannels + static_cast<std::size_t>(c);
            if (r.value != floor.values[k] || r.channel != floor.channels[k])
                return false;
        }
    }
    return true;
}

void PrintRate(const char* name, std::size_t readings, double seconds, double floorRate)
{
    const double rate = static_cast<double>(readings) / seconds;
    std::printf("  %-9s %10.3f ms  %12.0f readings/s  %6.1f %% of the floor\n", name, seconds * 1e3, rate,
                100.0 * rate / floorRate);
}

} // namespace

int main(int argc, char** argv)
{
    // The driver's events deliver through the Qt event loop's thread.
    QCoreApplication app(argc, argv);
    if (!BenchSupport::UseSimulatedBackend()) {
        std::fprintf(stderr, "daq_bench: a VISA library is forwarded to; the benchmark needs the simulated bench\n");
        return 2;
    }
    const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2500;
    // A fixed zone with summer time, so that runs compare.
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();

    const std::string text = ReadOut(scans);
    const std::size_t readings = static_cast<std::size_t>(scans) * kChannels;
    std::printf("daq_bench: %d channels x %d scans = %zu readings, %zu bytes, best of %d rounds\n", kChannels, scans, readings,
                text.size(), kRounds);

    // Floor and driver alternate round by round, so that a busy machine
    // slows both alike.
    Floor floor;
    Tolvex::Hp34970 driver;
    Tag(driver);
    double floorSeconds = 1e30;
    double driverSeconds = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        floorSeconds = std::min(floorSeconds, BestSeconds(1, [&] { floor = ParseFloor(text); }));
        driverSeconds = std::min(driverSeconds, BestSeconds(1, [&] {
                                     driver.ClearReadings();
                                     driver.ParseReadings(text);
                                 }));
    }
    const double floorRate = static_cast<double>(readings) / floorSeconds;
    const bool same = SameAsFloor(driver, floor, scans);

    std::vector<Tolvex::DaqReading> plain;
    const double streamSeconds = BestSeconds(3, [&] {
        plain.clear();
        ParseWithStreams(text, plain);
    });
    bool sameAsStreams = plain.size() == readings;
    for (std::size_t k = 0; sameAsStreams && k < readings; ++k) {
        const Tolvex::DaqReading& r =
            driver.FindChannel(kFirstChannel + static_cast<int>(k % kChannels))->readings[k / kChannels];
        sameAsStreams = r.value == plain[k].value && r.unit == plain[k].unit && r.channel == plain[k].channel &&
                        r.timeStamp == plain[k].timeStamp;
    }

    // The whole read-out: "FETCh?" to a simulated instrument, then the parse.
    Visa::SimBench::Reset();
    Visa::BenchDefinition bench;
    Visa::ResourceDefinition resource;
    resource.descriptor = kInstrument;
    resource.instrument = Visa::InstrumentDefinition();
    resource.instrument->identity = "HEWLETT-PACKARD,34970A,0,13-2-2";
    bench.local.push_back(resource);
    Visa::SimBench::Load(bench);
    Visa::SimBench::SetTimeScale(1e-6); // the open's unanswered card queries end at once
    Visa::SimBench::SetAnswer(kInstrument, "FETCh?", Visa::Answer::Text(text));
    Tolvex::Hp34970 session;
    ResourceRecord record;
    record.resourceName = kInstrument;
    record.interfaceType = VI_INTF_GPIB;
    record.model = "34970A";
    session.SetResources({record});
    session.Open();
    Visa::SimBench::SetTimeScale(1.0);
    double readOutSeconds = 0;
    std::size_t fetched = 0;
    if (session.IsOpen()) {
        Tag(session);
        readOutSeconds = BestSeconds(kRounds, [&] {
            session.ClearReadings();
            session.ParseReadings(session.Query("FETCh?"));
        });
        fetched = StoredReadings(session);
    }

    PrintRate("floor", readings, floorSeconds, floorRate);
    PrintRate("driver", readings, driverSeconds, floorRate);
    PrintRate("streams", readings, streamSeconds, floorRate);
    if (fetched == readings)
        PrintRate("read-out", readings, readOutSeconds, floorRate);
    else
        std::printf("  read-out  failed: %zu readings of %zu\n", fetched, readings);
    std::printf("  driver and floor agree on every value and channel: %s\n", same ? "yes" : "NO");
    std::printf("  driver and streams agree on every field of every reading: %s\n", sameAsStreams ? "yes" : "NO");
    session.Close();
    Visa::SimBench::Reset();
    return same && sameAsStreams && fetched == readings ? 0 : 1;
}
