// The values that are not ordinary numbers, as tests feed them.
#pragma once

#include <limits>

namespace TestSupport {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMinusInfinity = -kInfinity;

} // namespace TestSupport
