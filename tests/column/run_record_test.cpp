// The JSON record of a run: a failed run carries no results, a number that is not finite is
// null wherever it stands (JSON has no NaN), and the column-limit keys are null where a run
// has none. The records of real runs are held to their text by the golden comparison.
#include "column/run_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

RunReport usable_report() {
  RunReport r;
  r.settings = default_settings(kEthanolWaterSystem, kLabMode);
  r.sys = &kEthanolWaterSystem;
  r.failed = false;
  r.closed = true;
  r.closure = Closure::solve;
  r.xB = 0.02;
  r.state.xD = 0.7;
  r.state.xint = {0.15, kNaN};
  r.state.xp = {0.7, kInf, 0.5};
  r.state.yp = {0.7, 0.6, -kInf};
  r.xT = {0.6, kNaN};
  r.Qc = kNaN;
  r.Qr = 3.5;
  r.feed_stage = 4;
  return r;
}

TEST(RunRecord, NumbersThatAreNotFiniteAreNull) {
  const nlohmann::json j = run_record(usable_report(), 3);
  EXPECT_EQ(j["run"], 3);
  EXPECT_TRUE(j["failure_reason"].is_null());
  EXPECT_EQ(j["xB"], 0.02);
  EXPECT_TRUE(j["Qc"].is_null());
  EXPECT_EQ(j["Qr"], 3.5);
  EXPECT_EQ(j["FTray"], 4);
  EXPECT_EQ(j["xint"].dump(), "[0.15,null]");
  EXPECT_EQ(j["xp"].dump(), "[0.7,null,0.5]") << "a null keeps its place";
  EXPECT_EQ(j["yp"].dump(), "[0.7,0.6,null]");
  EXPECT_EQ(j["xT"].dump(), "[0.6,null]");
  EXPECT_FALSE(j.contains("R_min")) << "no limits were given";
  EXPECT_TRUE(json_number(kNaN).is_null());
  EXPECT_EQ(json_number(-0.5), -0.5);
}

TEST(RunRecord, AFailedRunHasNoRunNumberAndNoResults) {
  RunReport r;
  r.settings = default_settings(kEthanolWaterSystem, kLabMode);
  r.sys = &kEthanolWaterSystem;
  r.failure = FailureCause::too_much_vapour;
  r.xB_check = kNaN;
  ColumnLimits limits;
  const nlohmann::json j = run_record(r, 3, &limits);
  EXPECT_TRUE(j["run"].is_null());
  EXPECT_EQ(j["failed"], true);
  EXPECT_EQ(j["failure_reason"], std::string(failure_reason(FailureCause::too_much_vapour)));
  EXPECT_TRUE(j["xB_check"].is_null());
  EXPECT_EQ(j["closure"], "open");
  for (const char* key : {"xB", "xD", "xT", "FTray", "runtime", "R_min", "N_min"})
    EXPECT_FALSE(j.contains(key)) << key;
}

TEST(RunRecord, ColumnLimitKeys) {
  ColumnLimits none;  // no pinch, no minimum stages, no ideal staircase
  ColumnLimits some;
  some.reflux = {1.25, 0.4, PinchKind::rectifying};
  some.N_min = 5;
  some.ideal_stages = 6;
  some.overall_efficiency = 0.75;
  nlohmann::json a, b;
  add_column_limits(a, none);
  add_column_limits(b, some);
  EXPECT_EQ(a.dump(), R"({"N_min":null,"R_min":null,"ideal_stages":null,"overall_efficiency":null,)"
                      R"("pinch_kind":null,"pinch_x":null})");
  EXPECT_EQ(b.dump(), R"({"N_min":5,"R_min":1.25,"ideal_stages":6,"overall_efficiency":0.75,)"
                      R"("pinch_kind":"rectifying","pinch_x":0.4})");
  EXPECT_EQ(run_record(usable_report(), 1, &some)["pinch_kind"], "rectifying");
}

}  // namespace
}  // namespace velmora
