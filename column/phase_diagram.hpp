// The phase diagram of a binary system at the column pressure: bubble and dew curves, the
// equilibrium curve, the pure boiling points and the azeotrope, from the run's own model.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "thermo/systems.hpp"

namespace velmora {

struct Azeotrope {
  double x = 0;    // liquid = vapour composition
  double T_C = 0;  // boiling temperature, degC
};

struct PhaseDiagram {
  std::vector<double> x;                   // points over 0..1
  std::vector<double> T_bubble;            // bubble temperature of a liquid x, degC
  std::vector<double> y;                   // equilibrium vapour over a liquid x
  std::vector<double> T_dew;               // dew temperature of a vapour of composition x, degC
  std::array<double, 2> boiling_points{};  // component 1 (MVC), component 2, degC
  std::optional<Azeotrope> azeotrope;
};

// Dew temperature of a vapour y: the liquid in equilibrium with it has y*(x) = y.
double dew_temperature(const BinarySystem& sys, double y);

// The composition inside 0..1 where y*(x) = x, with its boiling temperature; none when the
// equilibrium curve stays on one side of the diagonal.
std::optional<Azeotrope> find_azeotrope(const BinarySystem& sys);

// points + 1 compositions x = 0, 1/points, ..., 1 (points >= 1).
PhaseDiagram phase_diagram(const BinarySystem& sys, int points = 100);

}  // namespace velmora
