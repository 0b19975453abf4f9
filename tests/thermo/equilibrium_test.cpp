// Bubble and dew solves, the slope, and the mixture properties at their edges.
#include "thermo/equilibrium.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "thermo/mixture.hpp"
#include "thermo/properties.hpp"

namespace velmora {
namespace {

class EachSystem : public ::testing::TestWithParam<const BinarySystem*> {};

TEST_P(EachSystem, PureEndsBoilAtTheirNormalBoilingPoints) {
  const BinarySystem& sys = *GetParam();
  EXPECT_NEAR(bubble_point_temperature(sys, 0, kColumnPressure_mmHg),
              normal_boiling_point(sys.less_volatile), 1e-6);
  EXPECT_NEAR(bubble_point_temperature(sys, 1, kColumnPressure_mmHg),
              normal_boiling_point(sys.more_volatile), 1e-6);
  EXPECT_EQ(equilibrium_vapour(sys, 0, kColumnPressure_mmHg), 0.0);
  EXPECT_NEAR(equilibrium_vapour(sys, 1, kColumnPressure_mmHg), 1.0, 1e-7);
}

// Ethanol-water boils to a minimum-boiling azeotrope near x = 0.89, 78.15 degC at 1 atm (handbook
// value); the Wilson set places it a little higher in x. Methanol-isopropanol has none.
TEST(Azeotrope, EthanolWaterHasOneNearHandbookValueMethanolIsopropanolNone) {
  auto excess = [](const BinarySystem& sys, double x) {
    return equilibrium_vapour(sys, x, kColumnPressure_mmHg) - x;
  };
  double lo = 0.8, hi = 0.99;
  ASSERT_GT(excess(kEthanolWaterSystem, lo), 0);
  ASSERT_LT(excess(kEthanolWaterSystem, hi), 0);
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (excess(kEthanolWaterSystem, mid) > 0 ? lo : hi) = mid;
  }
  EXPECT_NEAR(lo, 0.90, 0.02);
  EXPECT_NEAR(bubble_point_temperature(kEthanolWaterSystem, lo, kColumnPressure_mmHg), 78.15, 0.2);

  for (int j = 1; j < 100; ++j)
    EXPECT_GT(excess(kMethanolIsopropanolSystem, j * 0.01), 0) << "x = " << j * 0.01;
}

TEST_P(EachSystem, DewSolveInvertsBubbleSolve) {
  const BinarySystem& sys = *GetParam();
  for (int j = 1; j <= 19; ++j) {
    const double x = j * 0.05;
    const double y = equilibrium_vapour(sys, x, kColumnPressure_mmHg);
    const auto [T, x_back] = dew_point(sys, y, kColumnPressure_mmHg);
    EXPECT_NEAR(x_back, x, 1e-6) << "x = " << x;
    EXPECT_NEAR(T, bubble_point_temperature(sys, x, kColumnPressure_mmHg), 1e-5) << "x = " << x;
  }
}

TEST_P(EachSystem, SlopeMatchesFixedTemperatureSlopeNearPureLvc) {
  const BinarySystem& sys = *GetParam();
  // At x -> 0 the slope is gamma1(0) P1sat / P at the LVC's boiling point.
  const double T2 = normal_boiling_point(sys.less_volatile);
  const PureComponentProperties p(sys, T2);
  const double limit =
      p.activity_coefficients(0).first * p.vapour_pressure_mmHg().first / kColumnPressure_mmHg;
  EXPECT_NEAR(equilibrium_slope(sys, 0, kColumnPressure_mmHg), limit, 0.05 * limit);
  EXPECT_NEAR(equilibrium_slope_at_T(sys, 0, T2, kColumnPressure_mmHg), limit, 1e-5 * limit);
}

TEST_P(EachSystem, MixturePropertiesAtPureEnds) {
  const BinarySystem& sys = *GetParam();
  const PureComponentProperties p(sys, 60);
  EXPECT_DOUBLE_EQ(mass_fraction(sys, 0), 0.0);
  EXPECT_DOUBLE_EQ(mass_fraction(sys, 1), 1.0);
  EXPECT_DOUBLE_EQ(mean_molar_mass(sys, 0.5),
                   (sys.more_volatile.molar_mass + sys.less_volatile.molar_mass) / 2);
  EXPECT_DOUBLE_EQ(liquid_mixture_density(sys, 1, 60), p.liquid_density_kg_m3().first);
  EXPECT_DOUBLE_EQ(liquid_mixture_density(sys, 0, 60), p.liquid_density_kg_m3().second);
  EXPECT_DOUBLE_EQ(liquid_mixture_viscosity(sys, 0, 60), p.liquid_viscosity_cP().second);
  EXPECT_DOUBLE_EQ(vapour_mixture_viscosity(sys, 1, 60), p.vapour_viscosity_cP().first);
}

TEST_P(EachSystem, EnthalpiesAgainstLiquidAt25C) {
  const BinarySystem& sys = *GetParam();
  for (double x : {0.0, 0.3, 1.0}) EXPECT_EQ(liquid_enthalpy(sys, x, 25), 0.0);
  const auto [l1, l2] = PureComponentProperties(sys, 25).heat_of_vaporization_kJ_mol();
  EXPECT_NEAR(vapour_enthalpy(sys, 0.4, 25), 0.4 * l1 + 0.6 * l2, 1e-12);
  // Below the reference temperature the sensible heat is negative.
  EXPECT_LT(liquid_enthalpy(sys, 0.5, 10), 0.0);
  // The integral of the liquid heat capacity over a small interval is Cp times its width.
  const double cp2 = PureComponentProperties(sys, 25.005).liquid_heat_capacity_J_molK().second;
  EXPECT_NEAR(liquid_enthalpy(sys, 0, 25.01) * 1000, cp2 * 0.01, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Systems, EachSystem,
                         ::testing::Values(&kEthanolWaterSystem, &kMethanolIsopropanolSystem));

// Whatever vapour it is asked about, the dew solve starts close enough to reach the point where
// that vapour is in equilibrium with its liquid, between the two boiling points; odd vapour
// fractions still get a finite start.
TEST_P(EachSystem, DewSolveReachesEquilibriumForEveryVapour) {
  const BinarySystem& sys = *GetParam();
  // An azeotrope may boil a little below the lighter component.
  const double T_lo = normal_boiling_point(sys.more_volatile) - 1;
  const double T_hi = normal_boiling_point(sys.less_volatile) + 1e-6;
  for (int j = 1; j < 200; ++j) {
    const double y = j * 0.005;
    const auto [T, x] = dew_point(sys, y, kColumnPressure_mmHg);
    ASSERT_GE(x, 0.0) << "y = " << y;
    ASSERT_LE(x, 1.0) << "y = " << y;
    EXPECT_NEAR(equilibrium_vapour(sys, x, kColumnPressure_mmHg), y, 1e-6) << "y = " << y;
    EXPECT_NEAR(bubble_point_temperature(sys, x, kColumnPressure_mmHg), T, 1e-5) << "y = " << y;
    EXPECT_GT(T, T_lo) << "y = " << y;
    EXPECT_LT(T, T_hi) << "y = " << y;
  }
  for (double odd : {-0.2, 1.01, std::nan("")}) {
    const auto start = dew_start(sys, odd);
    EXPECT_TRUE(std::isfinite(start[0]) && std::isfinite(start[1])) << odd;
  }
}

TEST(Equilibrium, NanCompositionGivesNan) {
  EXPECT_TRUE(
      std::isnan(equilibrium_vapour(kEthanolWaterSystem, std::nan(""), kColumnPressure_mmHg)));
  EXPECT_TRUE(
      std::isnan(equilibrium_slope(kEthanolWaterSystem, std::nan(""), kColumnPressure_mmHg)));
  EXPECT_TRUE(std::isnan(liquid_mixture_density(kEthanolWaterSystem, std::nan(""), 25)));
}

}  // namespace
}  // namespace velmora
