// Tolvex::Sdg5000: the two-channel SDG5000 and SDG2000X function/arbitrary
// generators (SDG5082, SDG5122, SDG5162, SDG2042X, SDG2082X, SDG2122X).
//
// The instrument takes a channel's basic-wave settings as a key/value list
// ("C1:BSWV FRQ,1000") and answers "C1:BSWV?" with the whole list
// ("C1:BSWV WVTP,SINE,FRQ,1000HZ,AMP,2V,..."): a setter writes one pair, a
// getter asks for the list and picks out the value behind its key. Every
// channel command carries the prefix of the selected channel (C1 or C2);
// numbers go out at 8 significant digits in the stream's default notation.
//
// The instrument is programmed and read in volts peak to peak; the
// amplitude unit lives only here, one per channel. A dBm amplitude is
// converted into the load the channel's output is set to (asked with
// "Cn:OUTP?"): 1 MOhm for a high-impedance output, otherwise the load it
// names (50 ohm), so -20 dBm never becomes volts meant for an open circuit.
//
// Nothing but the selected channel and the units is kept: a caller that
// shares one driver between threads orders SetChannel with what follows.
#pragma once

#include "drivers/sources/waveform/VisaArbBase.h"

#include <array>
#include <cstdint>
#include <string>

namespace Tolvex {

class Sdg5000 : public VisaArbBase {
public:
    Sdg5000() = default;
    ~Sdg5000() override;

    std::int32_t ChannelCount() override;
    // The screen as the instrument sends it ("SCDP"), without the block
    // header; empty when the answer did not come whole (CaptureAnswer).
    std::string CaptureScreen() override;
    // 0 selects the first channel, any other index the second.
    void SetChannel(std::int32_t index) override;
    std::int32_t Channel() override;
    void SetFrequency(double hertz) override;
    double Frequency() override;
    void SetDutyCycle(double percent) override;
    double DutyCycle() override;
    // In the selected channel's unit; a unit outside ArbAmplitudeUnit sends
    // nothing and reads 0. A level whose voltage into the load read back is
    // no finite number sends nothing (a trace line says so). The getter
    // converts the voltage read as it is: 0 V, or no whole answer, reads
    // minus infinity in dBm, as AmplitudeValue gives it.
    void SetAmplitude(double value) override;
    double Amplitude() override;
    // Stored for the selected channel, unchecked; nothing is sent.
    void SetAmplitudeUnit(std::int32_t unit) override;
    std::int32_t AmplitudeUnit() override;
    void SetOutputEnabled(bool on) override;
    bool OutputEnabled() override;
    // Triangle and ramp are both the instrument's RAMP (reads back as ramp);
    // an index past the arbitrary waveform sends nothing.
    void SetWaveform(std::uint32_t index) override;
    std::uint32_t Waveform() override;
    void SetOffset(double volts) override;
    double Offset() override;
    void SetPulseWidth(double seconds) override;
    double PulseWidth() override;
    void SetPhase(double degrees) override;
    double Phase() override;
    void SetOutputLoad(bool highImpedance) override;
    bool OutputLoad() override;
    void SetSpareOption(bool on) override;
    bool SpareOption() override;
    void SetExternalReference(bool external) override;
    bool ExternalReference() override;

    // Basic-wave parameters the interface lacks, in the instrument's units.
    void SetPeriod(double seconds);
    double Period();
    void SetHighLevel(double volts);
    double HighLevel();
    void SetLowLevel(double volts);
    double LowLevel();
    void SetSymmetry(double percent);
    double Symmetry();
    void SetRiseTime(double seconds);
    double RiseTime();
    void SetFallTime(double seconds);
    double FallTime();
    void SetDelay(double value);
    double Delay();
    void SetMean(double value);
    double Mean();
    void SetStandardDeviation(double value);
    double StandardDeviation();

    void SetPolarityInverted(bool inverted);
    bool PolarityInverted();
    void SetSyncOutputEnabled(bool on);
    bool SyncOutputEnabled();

    // The value behind the key in the answer to the query (keys compared
    // without regard to case over the shorter length), with the unit suffix
    // cut off; empty when the key is missing or the last field, or when the
    // answer is not whole.
    std::string QueryParameter(const std::string& query, const std::string& key, const std::string& unitSuffix);
    // The answer's comma-separated field at the index; empty past the end
    // or when the answer is not whole.
    std::string QueryField(const std::string& query, unsigned index);

    // The basic-wave parameters, indexing the driver's key table.
    enum class Parameter {
        Frequency,
        Period,
        Amplitude,
        Offset,
        HighLevel,
        LowLevel,
        DutyCycle,
        Symmetry,
        Phase,
        PulseWidth,
        RiseTime,
        FallTime,
        Delay,
        Mean,
        StandardDeviation,
    };

private:
    // "C1" or "C2".
    std::string Prefix() const;
    void SetParameter(Parameter parameter, double value);
    double ParameterValue(Parameter parameter);
    // The resistance a dBm amplitude is computed into.
    double DbmLoad();
    bool QueryState(const std::string& query);

    std::int32_t channel_ = 0;
    std::array<std::int32_t, 2> amplitudeUnits_{{ArbAmplitudeUnit::Vpp, ArbAmplitudeUnit::Vpp}};
};

} // namespace Tolvex
