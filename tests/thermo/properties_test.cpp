// Property correlations at their edges: Wilson ends, critical temperatures, boiling points.
#include "thermo/properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(ActivityCoefficients, PureComponentEndsAreFinite) {
  for (const BinarySystem* sys : all_systems()) {
    const double G12 = sys->wilson_parameters[0], G21 = sys->wilson_parameters[1];
    const PureComponentProperties p(*sys, 80);
    const auto [g1_at0, g2_at0] = p.activity_coefficients(0);
    EXPECT_DOUBLE_EQ(g2_at0, 1.0);
    EXPECT_NEAR(g1_at0, std::exp(1 - std::log(G12) - G21), 1e-12);
    const auto [g1_at1, g2_at1] = p.activity_coefficients(1);
    EXPECT_DOUBLE_EQ(g1_at1, 1.0);
    EXPECT_NEAR(g2_at1, std::exp(1 - std::log(G21) - G12), 1e-12);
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
  const double Tc_C = ethanol.heat_of_vaporization[1] - 273.15;
  const PureComponentProperties at_tc(kEthanolWaterSystem, Tc_C);
  EXPECT_NEAR(at_tc.heat_of_vaporization_kJ_mol().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.surface_tension_dyn_cm().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.liquid_density_kg_m3().first, ethanol.liquid_density[0] * 1000, 1e-9);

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
  EXPECT_EQ(find_system("ethanol-water system"), nullptr);
  EXPECT_EQ(kEthanolWaterSystem.mvc_symbol, "EtOH");
  EXPECT_EQ(kMethanolIsopropanolSystem.mvc_symbol, "MeOH");
}

}  // namespace
}  // namespace velmora
