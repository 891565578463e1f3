// The registration table of one instrument category: which model strings the
// category serves and which driver class each string creates, in
// registration order. A row is written
//   DriverRow<VisaArbBase>::Of<Hp33220>("33220A")
// and several rows may name the same class.
#pragma once

#include <Poco/Instantiator.h>

#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Tolvex {

template <class Interface>
struct DriverRow {
    using Instantiator = Poco::AbstractInstantiator<Interface>;

    // Exactly as the identity normalisation leaves a discovered model text.
    std::string model;
    // A new instantiator of the row's driver class, owned by the caller;
    // every registration takes a new one.
    Instantiator* (*newInstantiator)() = nullptr;
    // The driver class, for diagnostics and the tables' own checks.
    const std::type_info* driver = nullptr;

    template <class Driver>
    static DriverRow Of(std::string model)
    {
        static_assert(std::is_base_of<Interface, Driver>::value, "a row's driver serves the category's interface");
        return DriverRow{std::move(model), []() -> Instantiator* { return new Poco::Instantiator<Driver, Interface>; },
                         &typeid(Driver)};
    }
};

template <class Interface>
using DriverTable = std::vector<DriverRow<Interface>>;

} // namespace Tolvex
