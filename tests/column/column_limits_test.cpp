// Minimum reflux checked against the curve on a dense grid, pinch kinds of known cases,
// minimum stages on a staircase built by hand, and the limits of a run.
#include "column/column_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "column/completed_run.hpp"
#include "column/labels.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora {
namespace {

SimulationSettings ethanol_water(std::string_view mode, int stages, double R) {
  SimulationSettings s;
  s.system = std::string(kEthanolWater);
  s.mode = std::string(mode);
  s.stages = stages;
  s.R = R;
  return s;
}

RunReport quiet_run(const SimulationSettings& s) {
  std::ostringstream out;
  return solve_run(s, out);
}

// The highest excess of the operating lines over the curve between xB and xD, built here from
// the textbook line equations rather than the column's helpers.
double worst_excess(const BinarySystem& sys, const OperatingLines& l, double R) {
  // Rectifying line y = R/(R+1) x + xD/(R+1); q-line y = q/(q-1) x - zF/(q-1).
  const double a = R / (R + 1), b = l.xD / (R + 1);
  double xi = l.zF;
  if (l.q != 1) {
    const double c = l.q / (l.q - 1), d = -l.zF / (l.q - 1);
    xi = (d - b) / (a - c);
  }
  const double yi = a * xi + b;
  double worst = -INFINITY;
  constexpr int kPoints = 20000;
  for (int i = 0; i <= kPoints; ++i) {
    const double x = l.xB + (l.xD - l.xB) * i / kPoints;
    const double line = x > xi ? a * x + b : l.xB + (yi - l.xB) / (xi - l.xB) * (x - l.xB);
    worst = std::max(worst, line - equilibrium_vapour(sys, x, kColumnPressure_mmHg));
  }
  return worst;
}

struct PinchCase {
  const char* what;
  SimulationSettings settings;
  PinchKind kind;
};

class MinimumRefluxTest : public testing::TestWithParam<PinchCase> {};

TEST_P(MinimumRefluxTest, LinesFitJustAboveRminAndCrossJustBelow) {
  const PinchCase& c = GetParam();
  const RunReport run = quiet_run(c.settings);
  ASSERT_FALSE(run.failed);
  const EquilibriumCurve curve(*run.sys);
  const OperatingLines lines{run.state.xD, run.xB, c.settings.zF, run.feed.q};
  const MinimumReflux m = minimum_reflux(curve, lines);
  ASSERT_TRUE(std::isfinite(m.R_min)) << c.what;
  EXPECT_EQ(m.kind, c.kind) << c.what;
  EXPECT_LE(worst_excess(*run.sys, lines, m.R_min * (1 + 1e-4)), 1e-12) << c.what;
  EXPECT_GT(worst_excess(*run.sys, lines, m.R_min * (1 - 1e-4)), 0) << c.what;
  // The pinch lies where the lines at R_min come closest to the curve.
  const double gap = equilibrium_vapour(*run.sys, m.pinch_x, kColumnPressure_mmHg) -
                     lines.y_at(m.R_min, m.pinch_x);
  EXPECT_NEAR(gap, 0, 1e-9) << c.what;
  if (c.kind == PinchKind::feed) {
    EXPECT_DOUBLE_EQ(m.pinch_x, lines.xint_at(m.R_min)[0]);
  } else {
    EXPECT_GT(m.pinch_x, lines.xint_at(m.R_min)[0] + 0.1);
  }
}

SimulationSettings methanol_design() {
  SimulationSettings s;
  s.system = std::string(kMethanolIsopropanol);
  s.mode = std::string(kDesignMode);
  s.stages = 30;
  s.R = 3;
  s.reboiler_power_kW = 23;
  s.zF = 0.44;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MinimumRefluxTest,
    testing::Values(
        // The ethanol-water curve bends towards the diagonal above x 0.7: a distillate near
        // 0.86 pinches on the rectifying line before the lines reach the q-line.
        PinchCase{"tangent", ethanol_water(kDesignMode, 34, 3.14), PinchKind::rectifying},
        PinchCase{"lab defaults", ethanol_water(kLabMode, 7, 2.87), PinchKind::feed},
        PinchCase{"methanol design", methanol_design(), PinchKind::feed}));

TEST(MinimumReflux, NoneWhereNoRefluxFits) {
  const EquilibriumCurve curve(kEthanolWaterSystem);
  const struct {
    const char* what;
    OperatingLines lines;
  } cases[] = {
      {"xD past the azeotrope", {0.95, 0.05, 0.15, 1.1}},
      {"xB below 0", {0.8, -0.1, 0.15, 1.1}},
      {"xB above xD", {0.3, 0.4, 0.35, 1.1}},
      {"NaN q", {0.8, 0.05, 0.15, NAN}},
  };
  for (const auto& c : cases) {
    const MinimumReflux m = minimum_reflux(curve, c.lines);
    EXPECT_TRUE(std::isnan(m.R_min)) << c.what;
    EXPECT_EQ(m.kind, PinchKind::none) << c.what;
  }
}

TEST(MinimumReflux, ZeroWhenEvenNoRefluxKeepsTheLinesUnderTheCurve) {
  // A cold methanol-isopropanol feed in the Lab column: the feed's own condensation carries
  // enough liquid, and a horizontal rectifying line still fits.
  SimulationSettings s = methanol_design();
  s.mode = std::string(kLabMode);
  s.stages = 7;
  s.R = 1.5;
  const RunReport run = quiet_run(s);
  ASSERT_FALSE(run.failed);
  const EquilibriumCurve curve(*run.sys);
  const OperatingLines lines{run.state.xD, run.xB, s.zF, run.feed.q};
  const MinimumReflux m = minimum_reflux(curve, lines);
  EXPECT_EQ(m.R_min, 0.0);
  EXPECT_EQ(m.kind, PinchKind::none);
  EXPECT_LE(worst_excess(*run.sys, lines, 0.0), 0);
}

TEST(MinimumStages, CountsStepsOfAStaircaseBuiltByHand) {
  // From x 0.05 two equilibrium steps up give xD; stepping down from xD at total reflux
  // comes back through the same corners.
  const BinarySystem& sys = kEthanolWaterSystem;
  const double a = 0.05, b = equilibrium_vapour(sys, a, kColumnPressure_mmHg),
               xD = equilibrium_vapour(sys, b, kColumnPressure_mmHg);
  EXPECT_EQ(minimum_stages(sys, xD, a + 1e-6), 2);
  EXPECT_EQ(minimum_stages(sys, xD, b + 1e-6), 1);
  EXPECT_EQ(minimum_stages(sys, xD, a - 1e-6), 3);  // the last partial step counts
  EXPECT_EQ(minimum_stages(sys, xD, xD), 0);
  EXPECT_FALSE(minimum_stages(sys, 0.95, 0.05).has_value());  // above the azeotrope
  EXPECT_FALSE(minimum_stages(sys, NAN, 0.05).has_value());
}

// Little reboiler power and reflux for 35 stages: the first solve stops on a column whose lines
// cross the curve; the search finds the one that closes, above R_min.
SimulationSettings starved_methanol() {
  SimulationSettings s = methanol_design();
  s.zF = 0.45;
  s.stages = 35;
  s.R = 0.5;
  s.reboiler_power_kW = 10;
  return s;
}

TEST(ColumnLimits, TheRunsLimitsAgreeWithItsStaircase) {
  const struct {
    SimulationSettings settings;
    bool below;
  } cases[] = {{ethanol_water(kDesignMode, 34, 3.14), false},
               {ethanol_water(kLabMode, 7, 2.87), false},
               {starved_methanol(), false}};
  for (const auto& c : cases) {
    const RunReport run = quiet_run(c.settings);
    ASSERT_FALSE(run.failed);
    const ColumnLimits l = column_limits(run, EquilibriumCurve(*run.sys));
    EXPECT_EQ(l.below_minimum_reflux, c.below) << c.settings.R;
    // Below R_min is exactly where the ideal staircase cannot reach xB.
    EXPECT_EQ(l.below_minimum_reflux, !run.ideal_complete) << c.settings.R;
    EXPECT_DOUBLE_EQ(l.R_over_R_min, c.settings.R / l.reflux.R_min);
    ASSERT_TRUE(l.N_min.has_value());
    if (c.below) {
      EXPECT_FALSE(l.ideal_stages.has_value());
      EXPECT_TRUE(std::isnan(l.overall_efficiency));
    } else {
      ASSERT_TRUE(l.ideal_stages.has_value());
      EXPECT_EQ(*l.ideal_stages, run.ideal_steps);
      EXPECT_GE(*l.ideal_stages, *l.N_min);
      EXPECT_DOUBLE_EQ(l.overall_efficiency,
                       static_cast<double>(run.ideal_steps) / c.settings.stages);
    }
  }
}

// A bottoms composition of -1.5e-12 is solver noise: the limits and the picture treat it as 0,
// while the run keeps the solver's value.
TEST(ColumnLimits, SolverNoiseIsTheBound) {
  SimulationSettings s = ethanol_water(kDesignMode, 46, 2.97);
  s.F_Lh = 726.8;
  s.zF = 0.157;
  s.TF_C = 39.6;
  s.reboiler_power_kW = 893.9;
  s.reboiler_efficiency_pct = 50.9;
  const RunReport run = quiet_run(s);
  ASSERT_FALSE(run.failed);
  ASSERT_LT(run.xB, 0);
  ASSERT_GE(run.xB, -kCompositionNoise);
  EXPECT_TRUE(run.warnings.empty()) << run.warnings.front();

  const ColumnLimits l = column_limits(run, EquilibriumCurve(*run.sys));
  EXPECT_FALSE(l.degenerate);
  EXPECT_TRUE(std::isfinite(l.reflux.R_min));
  ASSERT_TRUE(l.N_min.has_value());
  ASSERT_TRUE(l.ideal_stages.has_value());
  // The same counts as a column whose bottoms are exactly 0.
  const IdealStaircase to_zero = ideal_staircase(*run.sys, s.R, run.state.xD, run.state.xint, 0.0);
  EXPECT_EQ(*l.ideal_stages, to_zero.steps);
  EXPECT_EQ(l.N_min, minimum_stages(*run.sys, run.state.xD, 0.0));
  EXPECT_LT(*l.ideal_stages, run.ideal_steps) << "the staircase to -1.5e-12 steps on";

  const auto labels = picture_labels(label_values(run), 1.0);
  EXPECT_EQ(labels[8].text, std::string(run.sys->mvc_symbol) + " Frac: 0.000");
}

// A column whose distillate is no richer than its bottoms separates nothing: no stage counts.
TEST(ColumnLimits, DistillateNotRicherThanBottomsHasNoStageCounts) {
  RunReport run = quiet_run(ethanol_water(kLabMode, 7, 2.87));
  ASSERT_FALSE(run.failed);
  for (double xB : {run.state.xD, run.state.xD + 0.05}) {
    run.xB = xB;
    const ColumnLimits l = column_limits(run, EquilibriumCurve(*run.sys));
    EXPECT_TRUE(l.degenerate) << xB;
    EXPECT_FALSE(l.N_min.has_value()) << xB;
    EXPECT_FALSE(l.ideal_stages.has_value()) << xB;
    EXPECT_TRUE(std::isnan(l.overall_efficiency)) << xB;
  }
}

}  // namespace
}  // namespace velmora
