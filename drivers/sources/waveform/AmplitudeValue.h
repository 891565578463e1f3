// Tolvex::AmplitudeValue: an output amplitude held as an RMS voltage and read
// or set as volts peak to peak, volts RMS or dBm into a load resistance.
// Waveform-generator drivers use it to send an amplitude in the form their
// instrument takes whatever unit the caller chose.
//
// The peak-to-peak form assumes a sine (peak to peak = 2 * sqrt(2) * RMS)
// whatever waveform is selected: generators that take volts peak to peak
// apply the same factor to their RMS and dBm displays.
#pragma once

#include <cstdint>

namespace Tolvex {

// The unit of an amplitude, as VisaArbBase::SetAmplitudeUnit and the
// AmplitudeValue constructor take it.
enum ArbAmplitudeUnit : std::int32_t {
    Vpp = 0,  // volts peak to peak
    Vrms = 1, // volts RMS
    Dbm = 2,  // power into the output load, relative to 1 mW
};

class AmplitudeValue {
public:
    // The value in the given unit (ArbAmplitudeUnit) into the load in ohms.
    // An unknown unit holds no amplitude: every form then reads NaN, so a
    // caller's mistake can't turn into a plausible level.
    AmplitudeValue(double value, std::int32_t unit, double load);

    void SetVpp(double volts);
    double Vpp() const;
    void SetVrms(double volts);
    double Vrms() const;
    void SetDbm(double dbm);
    // Minus infinity for a zero voltage.
    double Dbm() const;
    // Changes what the dBm forms mean; the voltage stays.
    void SetLoad(double ohms);
    double Load() const;

    // Conversions with this object's peak factor and load; the object keeps
    // its value.
    double VppToVrms(double volts) const;
    double VrmsToVpp(double volts) const;
    double VrmsToDbm(double volts) const;
    double DbmToVrms(double dbm) const;

private:
    double peakFactor_;
    double rms_;
    double load_;
};

} // namespace Tolvex
