// Where a run's temperatures leave the ranges its correlations were fitted over.
#pragma once

#include <string>
#include <vector>

#include "thermo/systems.hpp"

namespace velmora {

// One sentence per correlation of a run's five properties whose stated range does not hold
// the run's temperatures low_C..high_C (degC): property, compound, how far outside, the range.
// The heat capacities are also integrated from 25 degC, the enthalpies' reference.
std::vector<std::string> range_warnings(const BinarySystem& sys, double low_C, double high_C);

}  // namespace velmora
