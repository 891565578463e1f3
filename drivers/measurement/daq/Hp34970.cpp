#include "drivers/measurement/daq/Hp34970.h"

#include "drivers/measurement/daq/DaqReadingParser.h"
#include "drivers/measurement/daq/DaqText.h"
#include "foundation/text/StringList.h"

#include <vector>

namespace Tolvex {

namespace {

// Bit 0 of the standard event status register: operation complete.
constexpr int kOperationCompleteBit = 0;
// Bit 5 of the status byte: the event summary, which asks for service.
constexpr int kEventSummaryBit = 5;

constexpr int kConfigureTimeoutMs = 8000;

} // namespace

Hp34970::Hp34970()
{
    ServiceRequestEvent.Connect(this, &Hp34970::OnServiceRequest);
}

Hp34970::~Hp34970()
{
    BeginDestruction();
    // The session's service-request callback runs on the library's thread
    // and calls into this object: closing waits for it and ends it before
    // this object's part is gone.
    Close();
}

void Hp34970::Open()
{
    VisaScpi::Open();
    mainframe_.DiscoverCards();
}

DaqChannelConfiguration& Hp34970::AddChannel(int channel, int function)
{
    return channels_.insert_or_assign(channel, DaqChannelConfiguration(function)).first->second;
}

bool Hp34970::RemoveChannel(int channel)
{
    return channels_.erase(channel) > 0;
}

DaqChannelConfiguration* Hp34970::FindChannel(int channel)
{
    const auto it = channels_.find(channel);
    return it != channels_.end() ? &it->second : nullptr;
}

void Hp34970::ClearReadings()
{
    for (auto& [number, channel] : channels_)
        channel.readings.clear();
}

std::string Hp34970::ScanListCommand() const
{
    std::vector<int> numbers;
    numbers.reserve(channels_.size());
    for (const auto& [number, channel] : channels_)
        numbers.push_back(number);
    return Tolvex::ScanListCommand(numbers);
}

void Hp34970::Configure()
{
    // A scan still armed would otherwise end in a read-out of the old settings.
    ServiceRequestEnableRegister.SetBit(kEventSummaryBit, false);
    ReadEventStatus();
    trace_.Write("Hp34970::Configure");
    // Configuring many channels keeps the unit busy longer than the default.
    SetTimeout(kConfigureTimeoutMs);

    auto send = [this](StringList& commands) {
        while (commands.Count() > 0)
            Write(commands.PopFront());
        IsOperationComplete();
    };

    StringList commands;
    for (const auto& [number, channel] : channels_)
        channel.AppendCommands(number, commands);
    send(commands);

    Write(ScanListCommand());
    IsOperationComplete();

    trigger_.AppendCommands(commands);
    mainframe_.AppendFormatCommands(commands);
    send(commands);
}

void Hp34970::StartScan(bool clearReadings)
{
    if (clearReadings)
        ClearReadings();
    ReadEventStatus();
    // The unit asks for service when the "*OPC" written after INIT completes,
    // that is when the scan series is done.
    EventStatusEnableRegister.SetBit(kOperationCompleteBit, true);
    ServiceRequestEnableRegister.SetBit(kEventSummaryBit, true);
    IsOperationComplete();
    Initiate();
    RequestOperationComplete();
}

void Hp34970::OnServiceRequest(ProcessCompletionEvent& event)
{
    ServiceRequestEnableRegister.SetBit(kEventSummaryBit, false);
    ReadEventStatus();
    const std::string answer = Query("FETCh?");
    // A read cut off by a time-out may end in a reading cut short that still
    // looks whole ("1.234" of "1.23456E+00"): none of its readings is kept.
    if (LastAnswerWhole())
        ParseReadings(answer);
    else
        trace_.Write("Hp34970: the read-out \"FETCh?\" timed out or failed, no reading of it is kept");
    ProcessCompletionEvent completion(event.value);
    ScanCompletionHandler.Raise(completion);
}

void Hp34970::ParseReadings(const std::string& answer)
{
    if (channels_.empty())
        return;
    // Reading k belongs to the k-th channel of the scan list, modulo the
    // channel count: the read-out goes scan by scan in scan-list order.
    std::vector<std::vector<DaqReading>*> lists;
    lists.reserve(channels_.size());
    for (auto& [number, channel] : channels_)
        lists.push_back(&channel.readings);
    DaqReadingParser parser(mainframe_.ReadingFormat());
    parser.Parse(answer, [&lists](std::size_t index, DaqReading&& reading) {
        lists[index % lists.size()]->push_back(std::move(reading));
    });
}

float Hp34970::EstimatedScanTime()
{
    std::vector<float> delays;
    delays.reserve(channels_.size());
    for (const auto& [number, channel] : channels_)
        delays.push_back(channel.delay);
    return EstimateScanTime(delays, trigger_.count, trigger_.timer);
}

} // namespace Tolvex
