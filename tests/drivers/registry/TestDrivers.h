// Small drivers of every category for the registry's tests. Each does nothing
// but one operation of its category interface, which sends a line naming the
// driver ("ARB1 FREQ"), so that a test sees which class was created and on
// which instrument it opened. The variant number makes distinct classes of
// one category (an RF generator's RF and LF drivers, the three delay lines).
#pragma once

#include "drivers/measurement/attenuator/VisaAttenuatorBase.h"
#include "drivers/measurement/counter/VisaCounterBase.h"
#include "drivers/measurement/daq/VisaDaqBase.h"
#include "drivers/measurement/delayline/VisaDelayLineBase.h"
#include "drivers/measurement/dmm/VisaDvmBase.h"
#include "drivers/measurement/mux/VisaMuxBase.h"
#include "drivers/measurement/powermeter/VisaPowerMeterBase.h"
#include "drivers/measurement/spectrum/VisaSpectrumBase.h"
#include "drivers/sources/rf/VisaRfArbBase.h"
#include "drivers/sources/waveform/VisaArbBase.h"
#include "foundation/text/StringList.h"

#include <cstdint>
#include <string>

namespace RegistryTest {

using namespace Tolvex;

// A template argument makes a type of its own: TestArb<0> and TestArb<1> have different typeid
// names, so a test can tell which row of a table made the driver although both are handled as
// VisaArbBase. The same number goes into the text sent, which ties the class to the instrument
// that received it. Setters other than the sending one drop their argument and getters give fixed
// values, so nothing set can be read back; this holds for the templates below too, apart from the
// value SetDelay hands back.
template <int Variant>
class TestArb : public VisaArbBase {
public:
    std::int32_t ChannelCount() override { return 1; }
    void SetChannel(std::int32_t) override {}
    std::int32_t Channel() override { return 0; }
    // The tests call Open() first and then look for this text in what the instrument received. The
    // frequency is left out, so 1000 and 1 both give "ARB1 FREQ" for variant 1. Write is found
    // without this-> because VisaArbBase does not depend on Variant.
    void SetFrequency(double) override { Write("ARB" + std::to_string(Variant) + " FREQ"); }
    double Frequency() override { return 0; }
    void SetAmplitude(double) override {}
    double Amplitude() override { return 0; }
    void SetAmplitudeUnit(std::int32_t) override {}
    std::int32_t AmplitudeUnit() override { return 0; }
    void SetOutputEnabled(bool) override {}
    bool OutputEnabled() override { return false; }
    void SetWaveform(std::uint32_t) override {}
    std::uint32_t Waveform() override { return 0; }
    void SetOffset(double) override {}
    double Offset() override { return 0; }
    void SetPulseWidth(double) override {}
    double PulseWidth() override { return 0; }
    void SetOutputLoad(bool) override {}
    bool OutputLoad() override { return false; }
    void SetExternalReference(bool) override {}
    bool ExternalReference() override { return false; }
};

// The RF prefix keeps this class apart from a TestArb with the same number. The ESG-4000A has a
// row in both categories' tables, and variant 1 sends "RF1 FREQ" from here but "ARB1 FREQ" from
// TestArb, so a driver of the wrong category would show in the received text.
template <int Variant>
class TestRfArb : public VisaRfArbBase {
public:
    std::int32_t ChannelCount() override { return 1; }
    void SetChannel(std::int32_t) override {}
    std::int32_t Channel() override { return 0; }
    void SetFrequency(double) override { Write("RF" + std::to_string(Variant) + " FREQ"); }
    double Frequency() override { return 0; }
    void SetLevel(double) override {}
    double Level() override { return 0; }
    void SetPhase(double) override {}
    double Phase() override { return 0; }
    void SetLevelUnit(std::int32_t) override {}
    std::int32_t LevelUnit() override { return 0; }
    void SetOutputEnabled(bool) override {}
    bool OutputEnabled() override { return false; }
    void SetModulationEnabled(bool) override {}
    bool ModulationEnabled() override { return false; }
    void SetExternalReference(bool) override {}
    bool ExternalReference() override { return false; }
};

template <int Variant>
class TestDvm : public VisaDvmBase {
public:
    void SetTriggerSource(std::int32_t) override {}
    std::int32_t TriggerSource() override { return 0; }
    void ConfigureMeasurement(const DvmConfiguration&) override { Write("DVM" + std::to_string(Variant) + " CONF"); }
    // A value-initialised configuration at each call, unrelated to the one last passed to
    // ConfigureMeasurement.
    DvmConfiguration MeasurementConfiguration() override { return {}; }
};

template <int Variant>
class TestCounter : public VisaCounterBase {
public:
    std::int32_t ChannelCount() override { return 1; }
    // Unlike SetChannel in the other drivers here, this one returns a value, and it is 0 whatever
    // was asked for, in step with Channel().
    std::uint32_t SetChannel(std::uint32_t) override { return 0; }
    std::uint32_t Channel() override { return 0; }
    void SetSecondChannel(std::int32_t) override {}
    std::int32_t SecondChannel() override { return 0; }
    void SetResolution(double) override {}
    double Resolution() override { return 0; }
    void SetExpectedValue(double) override {}
    double ExpectedValue() override { return 0; }
    void SetTriggerLevel(double) override {}
    double TriggerLevel() override { return 0; }
    void SetExternalReference(bool) override {}
    bool ExternalReference() override { return false; }
    void SetDisplayEnabled(bool) override {}
    bool DisplayEnabled() override { return false; }
    void SetFunction(std::int32_t) override {}
    std::int32_t Function() override { return 0; }
    const StringList& FunctionNames() override { return names_; }
    void SetArmStartSource(std::int32_t) override {}
    std::int32_t ArmStartSource() override { return 0; }
    void SetArmStopSource(std::int32_t, double) override {}
    std::int32_t ArmStopSource() override { return 0; }
    const StringList& ArmSourceNames() override { return names_; }
    void SetFiftyOhmInput(bool) override {}
    bool FiftyOhmInput() override { return false; }
    void Measure() override { Write("COUNTER" + std::to_string(Variant) + " MEAS"); }

private:
    // Never filled after construction, and shared by FunctionNames() and ArmSourceNames(). It has
    // to be a member because both return a reference: a local list would be gone before the caller
    // could read it. The reference is good for as long as the driver lives.
    StringList names_;
};

template <int Variant>
class TestAttenuator : public VisaAttenuatorBase {
public:
    std::int32_t ChannelCount() override { return 1; }
    void SetChannel(std::int32_t) override {}
    std::int32_t Channel() override { return 0; }
    float MaximumAttenuation() override { return 0; }
    float MinimumAttenuation() override { return 0; }
    // Both limits above are 0, yet a value such as 3.0 still sends the line: nothing here compares
    // it with the range.
    void SetAttenuation(float) override { Write("ATT" + std::to_string(Variant) + " SET"); }
    float Attenuation() override { return 0; }
};

template <int Variant>
class TestPowerMeter : public VisaPowerMeterBase {
public:
    void SetFrequency(double) override {}
    double Frequency() override { return 0; }
    void SetAveragingCount(std::int32_t) override {}
    std::int32_t AveragingCount() override { return 0; }
    void SetRange(bool) override {}
    bool Range() override { return false; }
    void SetUnit(std::int32_t) override {}
    std::int32_t Unit() override { return 0; }
    // The flag does not reach the text, so Zero(true) and Zero(false) look alike to a test.
    void Zero(bool) override { Write("PM" + std::to_string(Variant) + " ZERO"); }
};

template <int Variant>
class TestDaq : public VisaDaqBase {
public:
    void StartScan(bool) override { Write("DAQ" + std::to_string(Variant) + " SCAN"); }
    float EstimatedScanTime() override { return 0; }
};

template <int Variant>
class TestSpectrum : public VisaSpectrumBase {
public:
    void SetTriggerSource(std::int32_t) override {}
    std::int32_t TriggerSource() override { return 0; }
    void SetStartFrequency(double) override {}
    double StartFrequency() override { return 0; }
    void SetStopFrequency(double) override {}
    double StopFrequency() override { return 0; }
    // The one setter of this class that sends a line. Setting the start, the stop or the span
    // leaves the received text as it was, so a test that wants to see this driver at work has to
    // go through the centre frequency.
    void SetCenterFrequency(double) override { Write("SA" + std::to_string(Variant) + " CENT"); }
    double CenterFrequency() override { return 0; }
    void SetFullSpan() override {}
    void SetSpan(double) override {}
    double Span() override { return 0; }
    void SetAutoAttenuation() override {}
    void SetAttenuation(double) override {}
    double Attenuation() override { return 0; }
    void SetReferenceLevel(double) override {}
    double ReferenceLevel() override { return 0; }
    void SetPreampEnabled(bool) override {}
    bool PreampEnabled() override { return false; }
    void SetAutoResolutionBandwidth() override {}
    void SetResolutionBandwidth(double) override {}
    double ResolutionBandwidth() override { return 0; }
    void SetAutoVideoBandwidth() override {}
    void SetVideoBandwidth(double) override {}
    double VideoBandwidth() override { return 0; }
    void SetAveraging(std::int32_t) override {}
    std::int32_t Averaging() override { return 0; }
    void SetAutoSweepTime() override {}
    void SetSweepTime(double) override {}
    double SweepTime() override { return 0; }
    void SetAmplitudeUnit(std::int32_t) override {}
    std::int32_t AmplitudeUnit() override { return 0; }
    void SetContinuousSweep(bool) override {}
    bool ContinuousSweep() override { return false; }
    std::int32_t TracePoints() override { return 0; }
    // Returns at once without sending a line or delivering data, so nothing done here would end a
    // wait for a trace.
    void AcquireTrace(std::int32_t, std::uint64_t) override {}
};

template <int Variant>
class TestMux : public VisaMuxBase {
public:
    // Neither number is part of the text, so (0, 1) and (3, 4) give the same line.
    void SelectPosition(std::int32_t, std::int32_t) override { Write("MUX" + std::to_string(Variant) + " SEL"); }
    std::int32_t Position(std::int32_t) override { return 0; }
    void ResetPath(std::int32_t) override {}
    void OpenAllPaths() override {}
};

template <int Variant>
class TestDelayLine : public VisaDelayLineBase {
public:
    std::string SystemError() override { return std::string(); }
    void StartCalibration() override {}
    // The tests' table gives the three delay lines variants 0, 1 and 2, so "DL2 TEST" received at
    // an address shows that the class meant for the PDL-100A was opened there.
    void StartSelfTest() override { Write("DL" + std::to_string(Variant) + " TEST"); }
    void SetStepMode(bool) override {}
    bool StepMode() override { return false; }
    // Hands back the requested delay but does not keep it: after SetDelay(5, true) Delay() still
    // gives 0.
    double SetDelay(double delay, bool) override { return delay; }
    double Delay() override { return 0; }
    void SetOffset(double) override {}
    double Offset() override { return 0; }
    double Resolution() override { return 0; }
    double MinimumDelay() override { return 0; }
    double MaximumDelay() override { return 0; }
};

} // namespace RegistryTest
