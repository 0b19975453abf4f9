// Target searches checked against brute-force scans of the varied setting: the value found
// meets the target and no cheaper value on the scan does; unreachable targets say why.
#include "column/target_design.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace velmora {
namespace {

SimulationSettings lab_defaults(std::string_view system) {
  SimulationSettings s = default_settings(*find_system(system), kLabMode);
  s.system = std::string(system);
  s.mode = std::string(kLabMode);
  return s;
}

struct ScanPoint {
  double value;
  bool usable;
  double xD, xB;
};

// Every R step of 0.001, every stage count, every 0.1 kW over the Lab range.
const std::vector<ScanPoint>& brute_scan(const SimulationSettings& base, Setting vary) {
  static std::map<std::tuple<std::string, int, double, double, int>, std::vector<ScanPoint>> cache;
  const auto key = std::make_tuple(base.system, static_cast<int>(vary), base.F_Lh,
                                   base.reboiler_power_kW, base.stages);
  auto [it, fresh] = cache.try_emplace(key);
  if (!fresh) return it->second;
  const Range r = setting_range(*input_ranges(base.mode, base.system), vary);
  const double step = vary == Setting::R ? 0.001 : vary == Setting::stages ? 1 : 0.1;
  const int n = static_cast<int>(std::lround((r.maximum.value - r.minimum.value) / step));
  for (int i = 0; i <= n; ++i) {
    const double v = r.minimum.value + i * step;
    SimulationSettings s = base;
    set_setting(s, vary, v);
    std::ostringstream quiet;
    const RunReport run = solve_run(s, quiet);
    const bool usable = !run.failed && run.closed &&
                        (run.closure == Closure::solve || run.closure == Closure::search);
    it->second.push_back({v, usable, run.state.xD, run.xB});
  }
  return it->second;
}

double margin(TargetKey key, double wanted, double xD, double xB) {
  return key == TargetKey::xD ? xD - wanted : wanted - xB;
}

struct Case {
  std::string_view system;
  double F_Lh;  // the feed rate; the rest are the Lab defaults
  Setting vary;
  TargetKey key;
  double wanted;
  bool reachable;
  std::string_view reason_part;  // for an unreachable one
};

// The scan's step in the varied setting: the search may land between two scan values.
double scan_slack(Setting vary) {
  return vary == Setting::R ? 1e-4 : vary == Setting::stages ? 0 : 1e-3;
}

TEST(TargetDesign, AgreesWithABruteForceScan) {
  const Case cases[] = {
      {kEthanolWater, 45, Setting::R, TargetKey::xD, 0.70, true, ""},
      {kEthanolWater, 45, Setting::stages, TargetKey::xD, 0.75, true, ""},
      // xB crosses 0.02 where the runs do not close: the first closing run past them.
      {kEthanolWater, 45, Setting::reboiler_power_kW, TargetKey::xB, 0.02, true, ""},
      // Less boil-up gives a richer distillate: the bottom of the range.
      {kEthanolWater, 45, Setting::reboiler_power_kW, TargetKey::xD, 0.72, true, ""},
      {kMethanolIsopropanol, 45, Setting::R, TargetKey::xD, 0.75, true, ""},
      {kMethanolIsopropanol, 45, Setting::reboiler_power_kW, TargetKey::xB, 0.15, true, ""},
      {kEthanolWater, 45, Setting::R, TargetKey::xD, 0.80, false,
       "xD reaches at most 0.7307 with R in 0.5\u20133.5 (at R = 3.071"},
      {kEthanolWater, 45, Setting::R, TargetKey::xD, 0.95, false, "; the azeotrope at x = 0.9"},
      {kMethanolIsopropanol, 45, Setting::stages, TargetKey::xB, 0.05, false,
       "(at Na = 10); the range of Lab Simulation ends at Na = 10"},
      {kMethanolIsopropanol, 28, Setting::reboiler_power_kW, TargetKey::xB, 0.05, false,
       "; the 10 runs tried above RP = 24.2 kW (RP = 24.3\u201336 kW) fail: the reboiler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::string(target_vary_name(c.vary)) + " " +
                 std::string(target_key_name(c.key)) + " = " + std::to_string(c.wanted));
    SimulationSettings base = lab_defaults(c.system);
    base.F_Lh = c.F_Lh;
    const TargetResult result = design_to_target(base, {c.key, c.wanted, c.vary});
    const std::vector<ScanPoint>& scan = brute_scan(base, c.vary);
    std::optional<double> first_meeting;
    for (const ScanPoint& p : scan)
      if (p.usable && margin(c.key, c.wanted, p.xD, p.xB) >= 0) {
        first_meeting = p.value;
        break;
      }
    ASSERT_EQ(result.found.has_value(), c.reachable) << result.reason;
    ASSERT_EQ(first_meeting.has_value(), c.reachable);
    if (!c.reachable) {
      EXPECT_NE(result.reason.find(c.reason_part), std::string::npos) << result.reason;
      continue;
    }
    ASSERT_TRUE(result.run);
    const RunReport& run = *result.run;
    EXPECT_EQ(setting_value(run.settings, c.vary),
              c.vary == Setting::stages ? std::round(*result.found) : *result.found);
    EXPECT_TRUE(!run.failed && run.closed && run.closure != Closure::jump);
    EXPECT_GE(margin(c.key, c.wanted, run.state.xD, run.xB), -kTargetTolerance);
    // No cheaper value meets it, and the value found is no dearer than the scan's first.
    EXPECT_GE(*first_meeting, *result.found - scan_slack(c.vary));
    EXPECT_LE(*result.found, *first_meeting + scan_slack(c.vary));
    EXPECT_TRUE(result.reason.empty());
  }
}

SimulationSettings row(std::string_view system, std::string_view mode, double F_Lh, double zF,
                       double TF_C, double R, int stages, double power_kW, double efficiency) {
  SimulationSettings s;
  s.system = std::string(system);
  s.mode = std::string(mode);
  s.F_Lh = F_Lh;
  s.zF = zF;
  s.TF_C = TF_C;
  s.R = R;
  s.stages = stages;
  s.reboiler_power_kW = power_kW;
  s.reboiler_efficiency_pct = efficiency;
  return s;
}

bool usable(const RunReport& run) {
  return !run.failed && run.closed &&
         (run.closure == Closure::solve || run.closure == Closure::search);
}

// Targets where runs fail, jump or do not close next to the answer: the value found is no
// dearer than a value known to meet the target (found by a brute-force scan), and its run
// meets it.
TEST(TargetDesign, FindsTheCheapestValueBesideRunsThatFailOrJump) {
  struct EdgeCase {
    SimulationSettings base;
    TargetRequest request;
    double known;  // a value known to close and meet the target
  };
  const EdgeCase cases[] = {
      // Na = 48 ends on a jump and Na = 47 meets: a bisection that takes the jump for a miss
      // stops at 49.
      {row(kMethanolIsopropanol, kDesignMode, 168.7, 0.192, 31.2, 3.14, 8, 16.5, 52.2),
       {TargetKey::xD, 0.72264, Setting::stages},
       47},
      // R = 0.88 closes by search just past runs that fail.
      {row(kMethanolIsopropanol, kLabMode, 40.6, 0.334, 21.6, 2.017, 8, 24.4, 58.7),
       {TargetKey::xB, 0.04332, Setting::R},
       0.88},
      // A stretch of columns that close lies between runs that do not, below the best scan
      // point's edge.
      {row(kEthanolWater, kDesignMode, 338.0, 0.416, 38.9, 0.5, 41, 171.7, 53.6),
       {TargetKey::xD, 0.7196, Setting::reboiler_power_kW},
       21},
      // The cheap side fails, and the first value found meets the target within the tolerance.
      {row(kEthanolWater, kDesignMode, 901.1, 0.554, 24.8, 3.379, 36, 576.4, 51.1),
       {TargetKey::xD, 0.870321, Setting::reboiler_power_kW},
       62.75},
      // xB near 0 changes slowly: a run that meets within the tolerance lies far above the
      // crossing.
      {row(kEthanolWater, kDesignMode, 104.1, 0.218, 50.7, 1.875, 16, 848.1, 59.1),
       {TargetKey::xB, 0.000005, Setting::reboiler_power_kW},
       120},
      // None of the scan's runs closes.
      {row(kMethanolIsopropanol, kDesignMode, 41.8, 0.224, 42.3, 2.921, 28, 249.8, 50.1),
       {TargetKey::xB, 0.000276, Setting::reboiler_power_kW},
       43},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.base.system + " " + c.base.mode + " " +
                 std::string(target_vary_name(c.request.vary)));
    std::ostringstream quiet;
    SimulationSettings at_known = c.base;
    set_setting(at_known, c.request.vary, c.known);
    const RunReport known = solve_run(at_known, quiet);
    ASSERT_TRUE(usable(known));
    ASSERT_GE(margin(c.request.key, c.request.value, known.state.xD, known.xB), -kTargetTolerance);

    const TargetResult result = design_to_target(c.base, c.request);
    ASSERT_TRUE(result.found) << result.reason;
    EXPECT_LE(*result.found, c.known);
    ASSERT_TRUE(result.run);
    EXPECT_TRUE(usable(*result.run));
    EXPECT_GE(margin(c.request.key, c.request.value, result.run->state.xD, result.run->xB),
              -kTargetTolerance);
  }
}

// Every stage count below the one found either misses the target or does not close.
TEST(TargetDesign, NoStageCountBelowTheOneFoundMeets) {
  const SimulationSettings base =
      row(kMethanolIsopropanol, kDesignMode, 168.7, 0.192, 31.2, 3.14, 8, 16.5, 52.2);
  const TargetRequest request{TargetKey::xD, 0.72264, Setting::stages};
  const TargetResult result = design_to_target(base, request);
  ASSERT_TRUE(result.found);
  std::ostringstream quiet;
  SimulationSettings above = base;
  above.stages = static_cast<int>(*result.found) + 1;
  // The fixture holds the fault: the count above the cheapest ends on a jump.
  EXPECT_EQ(solve_run(above, quiet).closure, Closure::jump);
  for (int n = 5; n < *result.found; ++n) {
    SimulationSettings s = base;
    s.stages = n;
    const RunReport run = solve_run(s, quiet);
    EXPECT_FALSE(usable(run) &&
                 margin(request.key, request.value, run.state.xD, run.xB) >= -kTargetTolerance)
        << n << " stages";
  }
}

}  // namespace
}  // namespace velmora
