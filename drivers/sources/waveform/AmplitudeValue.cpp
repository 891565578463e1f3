/*
 * Converts one output level between volts peak to peak, volts RMS and dBm. Each setter reduces its
 * input to the RMS voltage in rms_ and each getter derives its form from there, so the three forms
 * can't drift apart. The load enters only the dBm conversions.
 */
#include "drivers/sources/waveform/AmplitudeValue.h"

#include <cmath>
#include <limits>

namespace Tolvex {

namespace {

// Peak to peak over RMS of a sine: 2 * sqrt(2).
constexpr double kSinePeakFactor = 2.8284271247461903;
// dBm is relative to one milliwatt.
constexpr double kMilliwatt = 0.001;

} // namespace

AmplitudeValue::AmplitudeValue(double value, std::int32_t unit, double load)
    : peakFactor_(kSinePeakFactor), rms_(std::numeric_limits<double>::quiet_NaN()), load_(load)
{
    switch (unit) {
    // The qualified names are needed: inside the class, Vpp, Vrms and Dbm alone name the member
    // functions.
    case ArbAmplitudeUnit::Vpp:
        SetVpp(value);
        break;
    case ArbAmplitudeUnit::Vrms:
        SetVrms(value);
        break;
    case ArbAmplitudeUnit::Dbm:
        SetDbm(value);
        break;
    default:
        break;
    }
}

void AmplitudeValue::SetVpp(double volts)
{
    rms_ = VppToVrms(volts);
}

double AmplitudeValue::Vpp() const
{
    return VrmsToVpp(rms_);
}

void AmplitudeValue::SetVrms(double volts)
{
    rms_ = volts;
}

double AmplitudeValue::Vrms() const
{
    return rms_;
}

void AmplitudeValue::SetDbm(double dbm)
{
    rms_ = DbmToVrms(dbm);
}

double AmplitudeValue::Dbm() const
{
    return VrmsToDbm(rms_);
}

void AmplitudeValue::SetLoad(double ohms)
{
    load_ = ohms;
}

double AmplitudeValue::Load() const
{
    return load_;
}

double AmplitudeValue::VppToVrms(double volts) const
{
    return volts / peakFactor_;
}

double AmplitudeValue::VrmsToVpp(double volts) const
{
    return volts * peakFactor_;
}

double AmplitudeValue::VrmsToDbm(double volts) const
{
    // Squaring drops the sign. 1 V RMS into 50 ohm is 0.02 W, 20 times the milliwatt, so 13.01
    // dBm.
    return 10.0 * std::log10(volts * volts / load_ / kMilliwatt);
}

double AmplitudeValue::DbmToVrms(double dbm) const
{
    // The inverse of VrmsToDbm: 0 dBm into 50 ohm gives sqrt(0.001 * 50) = 0.2236 V RMS.
    return std::sqrt(std::pow(10.0, dbm / 10.0) * kMilliwatt * load_);
}

} // namespace Tolvex
