// The phase diagram against the equilibrium model it is drawn from: the azeotrope as the
// root of y*(x) = x, the curves' ends at the pure boiling points, dew above bubble.
#include "column/phase_diagram.hpp"

#include <gtest/gtest.h>

#include "thermo/equilibrium.hpp"

namespace velmora {
namespace {

// y equals x at the azeotrope within 1e-9. The vapour is richer than the liquid 0.001 below it and
// poorer 0.001 above it, so the curve crosses the diagonal from above. The azeotrope's temperature
// must also be the bubble point of its own x.
TEST(Azeotrope, EthanolWaterHasOneWhereTheCurveCrossesTheDiagonal) {
  const BinarySystem& sys = kEthanolWaterSystem;
  const auto az = find_azeotrope(sys);
  ASSERT_TRUE(az.has_value());
  EXPECT_NEAR(equilibrium_vapour(sys, az->x, kColumnPressure_mmHg), az->x, 1e-9);
  EXPECT_GT(equilibrium_vapour(sys, az->x - 1e-3, kColumnPressure_mmHg), az->x - 1e-3);
  EXPECT_LT(equilibrium_vapour(sys, az->x + 1e-3, kColumnPressure_mmHg), az->x + 1e-3);
  EXPECT_NEAR(az->x, 0.912, 1e-3);
  EXPECT_NEAR(az->T_C, 78.17, 0.005);
  EXPECT_NEAR(az->T_C, bubble_point_temperature(sys, az->x, kColumnPressure_mmHg), 1e-9);
}

// No azeotrope may be reported for a system whose curve is expected to stay on one side of the
// diagonal.
TEST(Azeotrope, MethanolIsopropanolHasNone) {
  EXPECT_FALSE(find_azeotrope(kMethanolIsopropanolSystem).has_value());
}

// Each system is drawn with 100 and with 10 intervals. Each drawing gives points + 1 samples from
// x = 0 to x = 1 inclusive, so 10 intervals give 11 values per curve.
TEST(PhaseDiagram, CurvesEndAtTheBoilingPointsWithDewAboveBubble) {
  for (const BinarySystem* sys : all_systems()) {
    for (int points : {100, 10}) {
      const PhaseDiagram d = phase_diagram(*sys, points);
      const auto n = static_cast<std::size_t>(points) + 1;
      ASSERT_EQ(d.x.size(), n);
      ASSERT_EQ(d.T_bubble.size(), n);
      ASSERT_EQ(d.y.size(), n);
      ASSERT_EQ(d.T_dew.size(), n);
      EXPECT_EQ(d.x.front(), 0.0);
      EXPECT_EQ(d.x.back(), 1.0);
      // boiling_points[0] is the bubble point of pure x = 1 and boiling_points[1] that of x = 0.
      // So the curves' first samples meet index 1 and their last samples meet index 0.
      EXPECT_NEAR(d.boiling_points[0], bubble_point_temperature(*sys, 1.0, kColumnPressure_mmHg),
                  1e-9);
      EXPECT_NEAR(d.boiling_points[1], bubble_point_temperature(*sys, 0.0, kColumnPressure_mmHg),
                  1e-9);
      EXPECT_NEAR(d.T_bubble.front(), d.boiling_points[1], 1e-6);
      EXPECT_NEAR(d.T_dew.front(), d.boiling_points[1], 1e-6);
      EXPECT_NEAR(d.T_bubble.back(), d.boiling_points[0], 1e-6);
      EXPECT_NEAR(d.T_dew.back(), d.boiling_points[0], 1e-6);
      for (std::size_t i = 0; i < n; ++i) {
        // The 1e-6 slack lets dew and bubble touch where they meet, at the pure ends.
        EXPECT_GE(d.T_dew[i], d.T_bubble[i] - 1e-6) << sys->name << " x " << d.x[i];
        EXPECT_DOUBLE_EQ(d.y[i], equilibrium_vapour(*sys, d.x[i], kColumnPressure_mmHg));
      }
    }
  }
}

// dew_temperature is given only the vapour fraction, with no pressure.
TEST(PhaseDiagram, DewTemperatureIsTheBubbleTemperatureOfTheLiquidUnderTheVapour) {
  // Liquids on both sides of the azeotrope: their vapour's dew point is the liquid's boiling point.
  for (double x : {0.02, 0.3, 0.7, 0.95, 0.99}) {
    const double y = equilibrium_vapour(kEthanolWaterSystem, x, kColumnPressure_mmHg);
    EXPECT_NEAR(dew_temperature(kEthanolWaterSystem, y),
                bubble_point_temperature(kEthanolWaterSystem, x, kColumnPressure_mmHg), 1e-6)
        << x;
  }
}

}  // namespace
}  // namespace velmora
