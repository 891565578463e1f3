// Tolvex::Hp53131: the 53131A, 53132A, 53210A, 53220A and 53230A counters.
//
// The whole measurement set-up lives in the driver: setters only store, and
// Configure writes the stored set-up as one fixed sequence. So the order is:
// Open, setters, Configure, then Measure as often as wanted (Configure again
// after a change). Measure arms one measurement and returns at once; its
// value arrives as one MeasureEvent through MeasurementEvent
// (ServiceRequestMeasurement), NaN when the counter does not answer the
// fetch with a number.
//
// Functions and arm sources are indexes into FunctionNames and
// ArmSourceNames. An index outside its list is refused (the previous one is
// kept and the trace says why): it would name no function in the commands.
//
// Open counts the channels: one, one more for a model whose name holds
// "53", and one per option "*OPT?" lists that is a channel option. The
// stored settings survive closing and reopening.
//
// Construct on the GUI thread: service requests are delivered there.
#pragma once

#include "drivers/measurement/ServiceRequestMeasurement.h"
#include "drivers/measurement/counter/VisaCounterBase.h"
#include "foundation/events/Event.h"
#include "foundation/text/StringList.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class Hp53131 : public VisaCounterBase {
public:
    // Indexes of FunctionNames and ArmSourceNames.
    enum FunctionIndex : std::int32_t {
        FunctionFrequency = 0,
        FunctionPeriod = 1,
        FunctionTimeInterval = 2, // two-channel
        FunctionPhase = 3,        // two-channel
        FunctionRatio = 4,        // two-channel
        FunctionTotalize = 5,
    };
    enum ArmSourceIndex : std::int32_t {
        ArmImmediate = 0,
        ArmExternal = 1,
        ArmTimer = 2,  // stop source with a value: the gate time
        ArmDigits = 3, // stop source with a value: the digits
    };

    Hp53131();
    ~Hp53131() override;

    void Open() override;
    // Reset, device clear, both enable registers 0, status preset.
    void Initialize() override;
    void Configure() override;

    std::int32_t ChannelCount() override;
    // Bounded by the channel count itself (not count - 1).
    std::uint32_t SetChannel(std::uint32_t channel) override;
    std::uint32_t Channel() override;
    void SetSecondChannel(std::int32_t channel) override;
    std::int32_t SecondChannel() override;
    void SetResolution(double resolution) override;
    double Resolution() override;
    void SetExpectedValue(double value) override;
    double ExpectedValue() override;
    void SetTriggerLevel(double level) override;
    double TriggerLevel() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;
    void SetDisplayEnabled(bool on) override;
    bool DisplayEnabled() override;
    void SetFunction(std::int32_t index) override;
    std::int32_t Function() override;
    const StringList& FunctionNames() override;
    void SetArmStartSource(std::int32_t index) override;
    std::int32_t ArmStartSource() override;
    // An index outside the list keeps both the previous source and value.
    void SetArmStopSource(std::int32_t index, double value) override;
    std::int32_t ArmStopSource() override;
    const StringList& ArmSourceNames() override;
    void SetFiftyOhmInput(bool on) override;
    bool FiftyOhmInput() override;
    void Measure() override;

    virtual void SetAutoExpectedValue(bool on);
    virtual bool AutoExpectedValue();

    // Answers one service request of the session: fetches and raises.
    void OnServiceRequest(ProcessCompletionEvent& event);

private:
    ServiceRequestMeasurement Measurement();
    // True when the index names an entry of the list; otherwise traces why
    // the setter keeps its previous value.
    bool InList(const StringList& names, std::int32_t index, const char* setter);

    std::int32_t channelCount_ = 1;
    std::uint32_t channel_ = 0;
    std::int32_t secondChannel_ = 1;
    std::int32_t function_ = FunctionFrequency;
    bool autoExpectedValue_ = false;
    std::int32_t armStartSource_ = ArmImmediate;
    std::int32_t armStopSource_ = ArmTimer;
    double armStopValue_ = 0.1;
    bool externalReference_ = false;
    bool displayEnabled_ = true;
    bool fiftyOhmInput_ = false;
    double resolution_ = 0.1;
    double expectedValue_ = 500000000.0;
    double triggerLevel_ = 0.0;
    StringList options_;
    StringList functionNames_;
    StringList armSourceNames_;
};

} // namespace Tolvex
