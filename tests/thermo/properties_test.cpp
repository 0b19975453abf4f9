// Property correlations at their edges: Wilson ends, critical temperatures, boiling points.
#include "thermo/properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(Wilson, PureComponentEndsAreFinite) {
  for (const BinarySystem* sys : all_systems()) {
    const double G12 = sys->Wilson[0], G21 = sys->Wilson[1];
    const Phys_properties p(*sys, 80);
    const auto [g1_at0, g2_at0] = p.Wilson(0);
    EXPECT_DOUBLE_EQ(g2_at0, 1.0);
    EXPECT_NEAR(g1_at0, std::exp(1 - std::log(G12) - G21), 1e-12);
    const auto [g1_at1, g2_at1] = p.Wilson(1);
    EXPECT_DOUBLE_EQ(g1_at1, 1.0);
    EXPECT_NEAR(g2_at1, std::exp(1 - std::log(G21) - G12), 1e-12);
    // The slope's central difference reaches just outside [0, 1].
    EXPECT_TRUE(std::isfinite(p.Wilson(-1e-4).first));
    EXPECT_TRUE(std::isfinite(p.Wilson(1 + 1e-4).second));
  }
  // Far outside [0, 1] a logarithm's argument turns negative.
  EXPECT_TRUE(std::isnan(Phys_properties(ethanol_water_para, 80).Wilson(-50).first));
  EXPECT_TRUE(std::isnan(Phys_properties(methanol_isopropanol_para, 80).Wilson(10).second));
}

TEST(Correlations, CriticalTemperatureEdges) {
  const ComponentData& ethanol = ethanol_water_para.Comp1_para;
  const double Tc_C = ethanol.lamda[1] - 273.15;
  const Phys_properties at_tc(ethanol_water_para, Tc_C);
  EXPECT_NEAR(at_tc.HeatVaporization().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.SurfaceTension().first, 0.0, 1e-9);
  EXPECT_NEAR(at_tc.LiqDensity().first, ethanol.rouL[0] * 1000, 1e-9);

  const Phys_properties above(ethanol_water_para, Tc_C + 10);
  EXPECT_TRUE(std::isnan(above.HeatVaporization().first));
  EXPECT_TRUE(std::isnan(above.LiqDensity().first));
  // Water's surface-tension exponent is 1: above Tc it turns negative instead of NaN.
  const Phys_properties above_water(ethanol_water_para, 647.13 - 273.15 + 10);
  EXPECT_LT(above_water.SurfaceTension().second, 0.0);
}

TEST(Correlations, NormalBoilingPointGivesOneAtmosphere) {
  for (const BinarySystem* sys : all_systems()) {
    const double T1 = normal_boiling_point(sys->Comp1_para);
    const double T2 = normal_boiling_point(sys->Comp2_para);
    EXPECT_NEAR(Phys_properties(*sys, T1).VaporPressure().first, 760.0, 1e-9);
    EXPECT_NEAR(Phys_properties(*sys, T2).VaporPressure().second, 760.0, 1e-9);
    EXPECT_LT(T1, T2) << "component 1 must be the more volatile one";
  }
}

TEST(Correlations, TypicalValuesAt25C) {
  const Phys_properties p(ethanol_water_para, 25);
  // Water near 1000 kg/m3 and 0.9 cP, ethanol near 785 kg/m3; vapour pressures in mmHg.
  EXPECT_NEAR(p.LiqDensity().second, 1000, 30);
  EXPECT_NEAR(p.LiqDensity().first, 785, 20);
  EXPECT_NEAR(p.LiqViscosity().second, 0.89, 0.1);
  EXPECT_NEAR(p.VaporPressure().second, 23.8, 1.0);
  EXPECT_NEAR(p.VapDensity().first, 46.0 / 22.4 / (298.15 / 273.15) / 1000 * 1000, 0.02);
}

TEST(Systems, LookupByName) {
  EXPECT_EQ(find_system("Ethanol-Water System"), &ethanol_water_para);
  EXPECT_EQ(find_system("Methanol-Isopropanol System"), &methanol_isopropanol_para);
  EXPECT_EQ(find_system("ethanol-water system"), nullptr);
  EXPECT_EQ(ethanol_water_para.MVC, "EtOH");
  EXPECT_EQ(methanol_isopropanol_para.MVC, "MeOH");
}

}  // namespace
}  // namespace velmora
