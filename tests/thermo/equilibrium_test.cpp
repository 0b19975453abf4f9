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
  EXPECT_NEAR(BP(sys, 0, P), normal_boiling_point(sys.Comp2_para), 1e-6);
  EXPECT_NEAR(BP(sys, 1, P), normal_boiling_point(sys.Comp1_para), 1e-6);
  EXPECT_EQ(EquilibriumXY(sys, 0, P), 0.0);
  EXPECT_NEAR(EquilibriumXY(sys, 1, P), 1.0, 1e-7);
}

TEST_P(EachSystem, DewSolveInvertsBubbleSolve) {
  const BinarySystem& sys = *GetParam();
  for (int j = 1; j <= 19; ++j) {
    const double x = j * 0.05;
    const double y = EquilibriumXY(sys, x, P);
    const auto [T, x_back] = EquilibriumYX(sys, y, P);
    EXPECT_NEAR(x_back, x, 1e-6) << "x = " << x;
    EXPECT_NEAR(T, BP(sys, x, P), 1e-5) << "x = " << x;
  }
}

TEST_P(EachSystem, SlopeMatchesFixedTemperatureSlopeNearPureLvc) {
  const BinarySystem& sys = *GetParam();
  // At x -> 0 the slope is gamma1(0) P1sat / P at the LVC's boiling point.
  const double T2 = normal_boiling_point(sys.Comp2_para);
  const Phys_properties p(sys, T2);
  const double limit = p.Wilson(0).first * p.VaporPressure().first / P;
  EXPECT_NEAR(EQslope(sys, 0, P), limit, 0.05 * limit);
  EXPECT_NEAR(EQslope_TP(sys, 0, T2, P), limit, 1e-5 * limit);
}

TEST_P(EachSystem, MixturePropertiesAtPureEnds) {
  const BinarySystem& sys = *GetParam();
  const Phys_properties p(sys, 60);
  EXPECT_DOUBLE_EQ(mol_to_mass(sys, 0), 0.0);
  EXPECT_DOUBLE_EQ(mol_to_mass(sys, 1), 1.0);
  EXPECT_DOUBLE_EQ(calMW(sys, 0.5), (sys.Comp1_para.MW + sys.Comp2_para.MW) / 2);
  EXPECT_DOUBLE_EQ(LiqStreamDensity(sys, 1, 60), p.LiqDensity().first);
  EXPECT_DOUBLE_EQ(LiqStreamDensity(sys, 0, 60), p.LiqDensity().second);
  EXPECT_DOUBLE_EQ(LiqStreamViscosity(sys, 0, 60), p.LiqViscosity().second);
  EXPECT_DOUBLE_EQ(VapStreamViscosity(sys, 1, 60), p.VapViscosity().first);
  EXPECT_DOUBLE_EQ(VapStreamDensity(sys, 1, 60), p.VapDensity().first);
}

TEST_P(EachSystem, EnthalpiesAgainstLiquidAt25C) {
  const BinarySystem& sys = *GetParam();
  for (double x : {0.0, 0.3, 1.0}) EXPECT_EQ(LiqStreamEnthalpy(sys, x, 25), 0.0);
  const auto [l1, l2] = Phys_properties(sys, 25).HeatVaporization();
  EXPECT_NEAR(VapStreamEnthalpy(sys, 0.4, 25), 0.4 * l1 + 0.6 * l2, 1e-12);
  // Below the reference temperature the sensible heat is negative.
  EXPECT_LT(LiqStreamEnthalpy(sys, 0.5, 10), 0.0);
  // The integral of the liquid heat capacity over a small interval is Cp times its width.
  const double cp2 = Phys_properties(sys, 25.005).HeatCapacityL().second;
  EXPECT_NEAR(LiqStreamEnthalpy(sys, 0, 25.01) * 1000, cp2 * 0.01, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Systems, EachSystem,
                         ::testing::Values(&ethanol_water_para, &methanol_isopropanol_para));

TEST(EthanolWater, AzeotropeAtHighEthanolFraction) {
  EXPECT_GT(EquilibriumXY(ethanol_water_para, 0.8, P), 0.8);
  EXPECT_LT(EquilibriumXY(ethanol_water_para, 0.95, P), 0.95);
}

TEST(DewStart, RangesOfTheEthanolWaterTable) {
  struct Case {
    double y, xo;
  } cases[] = {{0.75, 0.75}, {1.0, 1.0},   {0.9, 0.9},          {0.6, 0.55},
               {0.7, 0.55},  {0.5, 0.3},   {0.35, 0.1},         {0.3499999, 0.01},
               {1.01, 0.01}, {-0.2, 0.01}, {std::nan(""), 0.01}};
  for (const Case& c : cases) {
    const auto start = dew_start(ethanol_water_para, c.y);
    EXPECT_EQ(start[0], 78) << c.y;
    EXPECT_EQ(start[1], c.xo) << c.y;
  }
  const auto mi = dew_start(methanol_isopropanol_para, 0.9);
  EXPECT_EQ(mi[0], 72);
  EXPECT_EQ(mi[1], 0.5);
}

TEST(Equilibrium, NanCompositionGivesNan) {
  EXPECT_TRUE(std::isnan(EquilibriumXY(ethanol_water_para, std::nan(""), P)));
  EXPECT_TRUE(std::isnan(EQslope(ethanol_water_para, std::nan(""), P)));
  EXPECT_TRUE(std::isnan(LiqStreamDensity(ethanol_water_para, std::nan(""), 25)));
}

}  // namespace
}  // namespace velmora
