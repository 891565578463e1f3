// The simulated instruments the measurement drivers' tests open them on, one
// place for every test file, and a receiver of MeasureEvents.
#pragma once

#include "drivers/measurement/counter/Hp53131.h"
#include "drivers/measurement/dmm/Hp34401.h"
#include "drivers/measurement/dmm/Hp3446x.h"
#include "drivers/measurement/powermeter/AgilentU2000.h"
#include "foundation/events/MeasureEvent.h"
#include "tests/support/DriverFixture.h"

#include <thread>
#include <vector>

template <>
struct TestSupport::InstrumentOf<Tolvex::Hp34401> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "HEWLETT-PACKARD,34401A,0,11-5-2"}; }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::Hp3446x> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Keysight Technologies,34461A,MY53200001,A.02.14"}; }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::Hp53131> {
    static SimulatedInstrument Get() { return {Bus::Gpib, "HEWLETT-PACKARD,53131A,0,4613"}; }
};
template <>
struct TestSupport::InstrumentOf<Tolvex::AgilentU2000> {
    static SimulatedInstrument Get() { return {Bus::Usb, "Agilent Technologies,U2004A,MY50000001,A1.01.05"}; }
};

namespace MeasurementTest {

// Every MeasureEvent it is given, with the thread it arrived on.
class MeasureReceiver {
public:
    void OnMeasure(Tolvex::MeasureEvent& event)
    {
        values.push_back(event.value);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<double> values;
    std::vector<std::thread::id> threads;
};

} // namespace MeasurementTest
