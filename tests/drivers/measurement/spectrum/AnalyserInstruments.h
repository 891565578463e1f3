// The simulated analysers the spectrum drivers' tests open them on.
#pragma once

#include "drivers/measurement/spectrum/E444x.h"
#include "drivers/measurement/spectrum/HP8560.h"
#include "drivers/measurement/spectrum/HP9010.h"
#include "drivers/measurement/spectrum/HP9320.h"
#include "tests/support/DriverFixture.h"

// Each specialisation maps a driver type to the instrument its tests run against: the bus, and an
// identity text of maker, model, serial number and firmware separated by commas. An explicit
// specialisation must be visible before the first use that would instantiate the template, so a
// test file includes this header ahead of its fixtures.
template <>
struct TestSupport::InstrumentOf<Tolvex::HP9010> {
    static SimulatedInstrument Get() { return {Bus::Tcpip, "Keysight Technologies,N9010A,MY51170001,A.14.16"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::HP9320> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Agilent Technologies,N9320B,CN01020304,A.02.05"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::HP8560> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "HEWLETT-PACKARD,HP8562E,3846A00001,941216"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::E444x> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "Agilent Technologies,E4440A,MY44303333,A.11.21"}; }
};

template <>
struct TestSupport::InstrumentOf<Tolvex::E440x> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "Agilent Technologies,E4407B,MY45106666,A.14.01"}; }
};
