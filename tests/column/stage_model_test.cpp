// The stage model's bookkeeping: staircase layout, efficiency lines, sections, feed condition.
#include "column/stage_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "thermo/equilibrium.hpp"

namespace velmora {
namespace {

SimulationSettings ethanol_defaults(int stages = 7) {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  s.stages = stages;
  return s;
}

std::vector<double> lines_as_numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(std::stod(line));
  return v;
}

TEST(StageModel, StaircaseLayoutAndOneEfficiencyLinePerStage) {
  const SimulationSettings s = ethanol_defaults(5);
  std::ostringstream out;
  StageModel model(kEthanolWaterSystem, s, out);
  const double residual = model.column_residual(0.08);
  const ColumnState& st = model.state();

  ASSERT_EQ(st.xp.size(), 11u);
  ASSERT_EQ(st.yp.size(), 11u);
  EXPECT_EQ(lines_as_numbers(out.str()).size(), 5u);
  EXPECT_EQ(st.xp[0], st.xD);
  EXPECT_EQ(st.yp[0], st.xD);
  EXPECT_EQ(st.yp[1], st.xD);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(st.xp[2 * k - 1], st.xp[2 * k]) << k;
  for (int k = 1; k < 5; ++k) EXPECT_EQ(st.yp[2 * k], st.yp[2 * k + 1]) << k;
  EXPECT_DOUBLE_EQ(residual, 0.08 - st.xp.back());

  // Each vertical step lands on the operating line of its section: above the intersection
  // y = R/(R+1) x + xD/(R+1), below it the line from (xB, xB) through the intersection.
  for (int k = 1; k <= 5; ++k) {
    const double x = st.xp[2 * k];
    const double expect = x > st.xint[0]
                              ? s.R / (s.R + 1) * x + st.xD / (s.R + 1)
                              : 0.08 + (st.xint[1] - 0.08) / (st.xint[0] - 0.08) * (x - 0.08);
    EXPECT_NEAR(st.yp[2 * k], expect, 1e-12) << k;
  }
}

TEST(StageModel, FlowsCloseTheBalances) {
  const SimulationSettings s = ethanol_defaults();
  std::ostringstream out;
  StageModel model(kEthanolWaterSystem, s, out);
  model.column_residual(0.0757);
  const ColumnState& st = model.state();
  const FeedCondition& f = model.feed();
  EXPECT_NEAR(st.D + st.B, f.F, 1e-15);
  EXPECT_NEAR(st.L + st.D, st.V, 1e-15);
  EXPECT_NEAR(st.Lb - st.L, f.q * f.F, 1e-15);
  EXPECT_NEAR(st.D * st.xD + st.B * 0.0757, f.F * s.zF, 1e-15);
  EXPECT_NEAR(st.L, s.R * st.D, 1e-12 * st.V);
  // The intersection lies on both the rectifying line and the q-line.
  EXPECT_NEAR(st.xint[1], rectifying_line(s.R, st.xD, st.xint[0]), 1e-12);
  EXPECT_NEAR(st.xint[1], f.q / (f.q - 1) * st.xint[0] - s.zF / (f.q - 1), 1e-12);
}

TEST(StageModel, FirstStageTakesItsOwnRectifyingEfficiency) {
  // With one stage the only line is stage 1's own EoR, whatever section it lands in.
  SimulationSettings s = ethanol_defaults(1);
  std::ostringstream out;
  StageModel model(kEthanolWaterSystem, s, out);
  model.column_residual(0.3);
  const ColumnState& st = model.state();
  const auto [T, xeq] = dew_point(kEthanolWaterSystem, st.xD, kColumnPressure_mmHg);
  const double Eo = lines_as_numbers(out.str()).at(0);
  EXPECT_NEAR(st.xp[1], xeq + (1 - Eo) * (st.xD - xeq), 1e-15);
  EXPECT_GT(Eo, 0.3);
  EXPECT_LT(Eo, 1.0);
}

TEST(FeedCondition, ColdFeedAboveOneHotFeedBelow) {
  SimulationSettings s = ethanol_defaults();
  const FeedCondition cold = feed_condition(kEthanolWaterSystem, s);
  EXPECT_GT(cold.q, 1.0);
  s.TF_C = cold.TbF;
  EXPECT_NEAR(feed_condition(kEthanolWaterSystem, s).q, 1.0, 1e-12);
  s.TF_C = cold.TbF + 5;
  const double hot_q = feed_condition(kEthanolWaterSystem, s).q;
  EXPECT_LT(hot_q, 1.0);
  EXPECT_GT(hot_q, 0.0);
  // For 0 < q < 1 the q-line falls: slope q/(q-1) < 0.
  EXPECT_LT(hot_q / (hot_q - 1), 0.0);
}

TEST(OperatingIntersection, BubblePointFeedAndParallelLines) {
  // q = 1: vertical q-line at zF.
  const auto at_feed = operating_intersection(2.0, 0.8, 1.0, 0.4);
  EXPECT_DOUBLE_EQ(at_feed[0], 0.4);
  EXPECT_DOUBLE_EQ(at_feed[1], rectifying_line(2.0, 0.8, 0.4));
  // q/(q-1) = R/(R+1) = 2/3 when q = -2: the lines never meet.
  const auto parallel = operating_intersection(2.0, 0.8, -2.0, 0.4);
  EXPECT_TRUE(std::isfinite(parallel[0]) && std::isfinite(parallel[1]));
  // An ordinary cold feed.
  const auto p = operating_intersection(2.87, 0.7276, 1.1136, 0.15);
  EXPECT_NEAR(p[1], rectifying_line(2.87, 0.7276, p[0]), 1e-14);
}

TEST(StageModel, NanTrialReturnsNanWithoutThrowing) {
  const SimulationSettings s = ethanol_defaults(5);
  std::ostringstream out;
  StageModel model(kEthanolWaterSystem, s, out);
  EXPECT_TRUE(std::isnan(model.column_residual(std::nan(""))));
  EXPECT_EQ(model.state().xp.size(), 11u);
}

}  // namespace
}  // namespace velmora
