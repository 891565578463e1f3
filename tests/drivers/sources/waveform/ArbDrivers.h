// The waveform-generator drivers as their tests see them: the instrument
// each one is opened on (InstrumentOf) and what the cross-driver tests
// expect of it (ArbTraits). Every test that opens one of these drivers
// includes this header, so that all of them agree on its instrument.
//
// A new driver gets one InstrumentOf specialisation (when its instrument
// differs from the harness's default) and one ArbTraits specialisation here,
// and one entry in the type list of arb_drivers_test.cpp.
#pragma once

#include "drivers/sources/waveform/DS360.h"
#include "drivers/sources/waveform/Hp33120.h"
#include "drivers/sources/waveform/RigolDG1022.h"
#include "drivers/sources/waveform/RigolDG9xx.h"
#include "drivers/sources/waveform/Sdg5000.h"
#include "drivers/sources/waveform/VisaArbBase.h"
#include "tests/support/DriverFixture.h"

#include <cstdint>
#include <optional>

namespace ArbTest {

// What the rules shared by every waveform-generator driver look like on one
// driver. Each field starts at the most common value; a driver's traits set
// what differs.
struct ArbExpectations {
    std::int32_t channels = 1;
    // Interface operations the driver leaves to VisaArbBase: their defaults
    // hold (duty cycle 50, phase 0, no image) and their setters send nothing.
    bool keepsDutyCycle = false;
    bool keepsPhase = false;
    bool keepsCapture = false;
    // A driver without a duty-cycle command that reads a fixed value of its
    // own instead of the interface's 50; its setter sends nothing either.
    std::optional<double> fixedDutyCycle;
    // What SpareOption reads: true is the interface default, false an
    // override. No driver sends anything for it.
    bool spareOption = true;
    // What getters read on a session that was never opened, where the
    // driver's fall-back is not 0 or false.
    bool closedOutputEnabled = false;
    std::uint32_t closedWaveform = Tolvex::Arbitrary;
    std::int32_t closedAmplitudeUnit = Tolvex::Vpp;
};

// No primary definition: a driver in the cross-driver tests must state its
// expectations.
template <class Driver>
struct ArbTraits;

template <>
struct ArbTraits<Tolvex::Hp33120> {
    static ArbExpectations Get()
    {
        ArbExpectations e;
        e.keepsPhase = true;
        e.keepsCapture = true;
        e.spareOption = false;
        e.closedOutputEnabled = true; // no output switch: always on
        e.closedAmplitudeUnit = Tolvex::Dbm;
        return e;
    }
};

template <>
struct ArbTraits<Tolvex::Hp33220> {
    static ArbExpectations Get()
    {
        ArbExpectations e = ArbTraits<Tolvex::Hp33120>::Get();
        e.closedOutputEnabled = false;
        return e;
    }
};

template <>
struct ArbTraits<Tolvex::Sdg5000> {
    static ArbExpectations Get()
    {
        ArbExpectations e;
        e.channels = 2;
        e.spareOption = false;
        return e;
    }
};

template <>
struct ArbTraits<Tolvex::RigolDG9xx> {
    static ArbExpectations Get()
    {
        ArbExpectations e;
        e.channels = 2;
        return e;
    }
};

template <>
struct ArbTraits<Tolvex::RigolDG1022> {
    static ArbExpectations Get()
    {
        ArbExpectations e;
        e.channels = 2;
        e.keepsCapture = true;
        e.spareOption = false;
        // The unit is the instrument's: an empty answer names neither VPP nor VRMS.
        e.closedAmplitudeUnit = Tolvex::Dbm;
        return e;
    }
};

template <>
struct ArbTraits<Tolvex::DS360> {
    static ArbExpectations Get()
    {
        ArbExpectations e;
        e.fixedDutyCycle = 100.0;
        e.keepsPhase = true;
        e.keepsCapture = true;
        e.spareOption = false;
        // A function code it cannot read is taken for sine.
        e.closedWaveform = Tolvex::Sine;
        return e;
    }
};

} // namespace ArbTest

template <>
struct TestSupport::InstrumentOf<Tolvex::Hp33120> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "Agilent Technologies,33120A,0,7.0-5.0-1.0"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::Hp33220> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Agilent Technologies,33220A,MY44012345,2.02-2.02-22-2"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::Sdg5000> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Bench Maker,SDG2042X,SDG2XCAD2R1234,2.01.01.35R3"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::RigolDG9xx> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Rigol Technologies,DG992,DG9A000001,00.02.01"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::RigolDG1022> {
    static SimulatedInstrument Get()
    {
        return {Bus::Usb, "RIGOL TECHNOLOGIES,DG1022,DG1D000001,00.03.00.09.00.02.08"};
    }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::DS360> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "StanfordResearchSystems,DS360,s/n12345,ver1.0"}; }
};
