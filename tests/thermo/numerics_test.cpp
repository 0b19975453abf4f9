// The quadrature against exact integrals of the heat-capacity polynomials.
#include "thermo/numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "thermo/systems.hpp"

namespace velmora {
namespace {

double exact_poly4_integral(const std::array<double, 5>& c, double a, double b) {
  double sum = 0;
  for (int k = 0; k < 5; ++k)
    sum += c[static_cast<std::size_t>(k)] * (std::pow(b, k + 1) - std::pow(a, k + 1)) / (k + 1);
  return sum;
}

TEST(Quadrature, HeatCapacityIntegralsMatchTheExactAntiderivative) {
  for (const BinarySystem* sys : all_systems()) {
    for (const ComponentData* c : {&sys->more_volatile, &sys->less_volatile}) {
      for (const auto& [a, b] : {std::pair{298.15, 351.44}, {283.15, 373.15}, {373.15, 298.15}}) {
        const double want = exact_poly4_integral(c->liquid_heat_capacity, a, b);
        EXPECT_NEAR(integrate_poly4(c->liquid_heat_capacity, a, b), want, 1e-9 * std::fabs(want))
            << c->name << " " << a << ".." << b;
      }
    }
  }
  EXPECT_EQ(integrate_poly4({1, 2, 3, 4, 5}, 300, 300), 0.0);
}

}  // namespace
}  // namespace velmora
