// Property correlations at their edges: Wilson ends, critical temperatures, boiling points.
#include "thermo/properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

// Checked against thermodynamics rather than the Wilson form itself: a pure liquid is ideal
// (gamma = 1) and the coefficients obey the Gibbs-Duhem relation x1 dln(g1) + x2 dln(g2) = 0 at
// every composition. Ethanol-water deviates strongly and positively from Raoult's law (which
// gives it its azeotrope); methanol-isopropanol, two alcohols, is close to ideal.
TEST(ActivityCoefficients, PureEndsIdealAndGibbsDuhemHolds) {
  for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
    SCOPED_TRACE(sys->name);
    const PureComponentProperties p(*sys, 80);
    EXPECT_DOUBLE_EQ(p.activity_coefficients(0).second, 1.0);
    EXPECT_DOUBLE_EQ(p.activity_coefficients(1).first, 1.0);
    const bool nearly_ideal = sys == &kMethanolIsopropanolSystem;
    const auto expect_deviation = [&](double gamma) {
      if (nearly_ideal)
        EXPECT_NEAR(gamma, 1.0, 0.15);
      else
        EXPECT_GT(gamma, 1.5);
    };
    expect_deviation(p.activity_coefficients(0).first);
    expect_deviation(p.activity_coefficients(1).second);
    const double h = 1e-5;
    for (int j = 1; j < 20; ++j) {
      const double x = j * 0.05;
      const auto [g1_hi, g2_hi] = p.activity_coefficients(x + h);
      const auto [g1_lo, g2_lo] = p.activity_coefficients(x - h);
      const double d1 = (std::log(g1_hi) - std::log(g1_lo)) / (2 * h);
      const double d2 = (std::log(g2_hi) - std::log(g2_lo)) / (2 * h);
      EXPECT_NEAR(x * d1 + (1 - x) * d2, 0.0, 1e-6 * (std::fabs(d1) + std::fabs(d2)) + 1e-9)
          << "x = " << x;
      if (nearly_ideal) {
        EXPECT_NEAR(g1_hi, 1.0, 0.15);
        EXPECT_NEAR(g2_hi, 1.0, 0.15);
      } else {
        EXPECT_GE(g1_hi, 1.0);
        EXPECT_GE(g2_hi, 1.0);
      }
    }
    // The slope's central difference reaches just outside [0, 1].
    EXPECT_TRUE(std::isfinite(p.activity_coefficients(-1e-4).first));
    EXPECT_TRUE(std::isfinite(p.activity_coefficients(1 + 1e-4).second));
  }
  // Far outside [0, 1] a logarithm's argument turns negative.
  EXPECT_TRUE(std::isnan(
      PureComponentProperties(kEthanolWaterSystem, 80).activity_coefficients(-50).first));
  EXPECT_TRUE(std::isnan(
      PureComponentProperties(kMethanolIsopropanolSystem, 80).activity_coefficients(10).second));
}

TEST(Correlations, CriticalTemperatureEdges) {
  const ComponentData& ethanol = kEthanolWaterSystem.more_volatile;
  const double Tc_C = ethanol[Property::heat_of_vaporization].c[1] - 273.15;
  const PureComponentProperties at_tc(kEthanolWaterSystem, Tc_C);
  EXPECT_NEAR(at_tc.heat_of_vaporization_kJ_mol().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.surface_tension_dyn_cm().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.liquid_density_kg_m3().first, ethanol[Property::liquid_density].c[0] * 1000,
              1e-9);

  const PureComponentProperties above(kEthanolWaterSystem, Tc_C + 10);
  EXPECT_TRUE(std::isnan(above.heat_of_vaporization_kJ_mol().first));
  EXPECT_TRUE(std::isnan(above.liquid_density_kg_m3().first));
  // Water's surface-tension exponent is 1: above Tc it turns negative instead of NaN.
  const PureComponentProperties above_water(kEthanolWaterSystem, 647.13 - 273.15 + 10);
  EXPECT_LT(above_water.surface_tension_dyn_cm().second, 0.0);
}

TEST(Correlations, NormalBoilingPointGivesOneAtmosphere) {
  for (const BinarySystem* sys : all_systems()) {
    const double T1 = normal_boiling_point(sys->more_volatile);
    const double T2 = normal_boiling_point(sys->less_volatile);
    EXPECT_NEAR(PureComponentProperties(*sys, T1).vapour_pressure_mmHg().first, 760.0, 1e-9);
    EXPECT_NEAR(PureComponentProperties(*sys, T2).vapour_pressure_mmHg().second, 760.0, 1e-9);
    EXPECT_LT(T1, T2) << "component 1 must be the more volatile one";
  }
}

// Handbook normal boiling points at 1 atm (CRC Handbook of Chemistry and Physics): the Antoine
// sets reproduce them to a few tenths of a kelvin.
TEST(Correlations, NormalBoilingPointsMatchHandbookValues) {
  const struct {
    const ComponentData& component;
    double published_C;
  } cases[] = {{kEthanolWaterSystem.more_volatile, 78.29},
               {kEthanolWaterSystem.less_volatile, 100.0},
               {kMethanolIsopropanolSystem.more_volatile, 64.7},
               {kMethanolIsopropanolSystem.less_volatile, 82.3}};
  for (const auto& c : cases)
    EXPECT_NEAR(normal_boiling_point(c.component), c.published_C, 0.2) << c.component.name;
}

TEST(Correlations, TypicalValuesAt25C) {
  const PureComponentProperties p(kEthanolWaterSystem, 25);
  // Water near 1000 kg/m3 and 0.9 cP, ethanol near 785 kg/m3; vapour pressures in mmHg.
  EXPECT_NEAR(p.liquid_density_kg_m3().second, 1000, 30);
  EXPECT_NEAR(p.liquid_density_kg_m3().first, 785, 20);
  EXPECT_NEAR(p.liquid_viscosity_cP().second, 0.89, 0.1);
  EXPECT_NEAR(p.vapour_pressure_mmHg().second, 23.8, 1.0);
  EXPECT_NEAR(p.vapour_density_kg_m3().first, 46.0 / 22.4 / (298.15 / 273.15) / 1000 * 1000, 0.02);
}

TEST(Systems, LookupByName) {
  EXPECT_EQ(find_system("Ethanol-Water System"), &kEthanolWaterSystem);
  EXPECT_EQ(find_system("Methanol-Isopropanol System"), &kMethanolIsopropanolSystem);
  EXPECT_EQ(kEthanolWaterSystem.mvc_symbol, "EtOH");
  EXPECT_EQ(kMethanolIsopropanolSystem.mvc_symbol, "MeOH");
}

}  // namespace
}  // namespace velmora
