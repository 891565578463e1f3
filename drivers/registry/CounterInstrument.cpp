/*
 * Maps five counter model strings to the single class Hp53131 and gives the table to the shared
 * manager base.
 */
#include "drivers/registry/CounterInstrument.h"

#include "drivers/measurement/counter/Hp53131.h"

namespace Tolvex {

const DriverTable<VisaCounterBase>& CounterCategory::Drivers()
{
    using Row = DriverRow<VisaCounterBase>;
    // Rows sharing a class still need their own strings, because the factory looks up the whole
    // model text.
    static const DriverTable<VisaCounterBase> table{
        Row::Of<Hp53131>("53131A"),
        Row::Of<Hp53131>("53132A"),
        Row::Of<Hp53131>("53210A"),
        Row::Of<Hp53131>("53220A"),
        Row::Of<Hp53131>("53230A"),
    };
    return table;
}

CounterInstrument::CounterInstrument() : CategoryManager(CounterCategory::Drivers()) {}

CounterInstrument::~CounterInstrument() = default;

} // namespace Tolvex
