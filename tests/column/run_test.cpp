// Runs against independently computed reference results, the usability test, the tables
// and the run's standard output.
#include "column/run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "column/number_text.hpp"

namespace velmora {
namespace {

nlohmann::json reference_cases() {
  std::ifstream f(std::string(VELMORA_TEST_DATA) + "/reference_cases.json");
  return nlohmann::json::parse(f);
}

nlohmann::json reference_case(std::string_view name) {
  for (const nlohmann::json& c : reference_cases())
    if (c["name"] == name) return c;
  ADD_FAILURE() << "no reference case " << name;
  return {};
}

SimulationSettings settings_of(const nlohmann::json& j) {
  SimulationSettings s;
  s.system = j["system"];
  s.mode = j["mode"];
  s.F_Lh = j["F_Lh"];
  s.zF = j["zF"];
  s.TF_C = j["TF"];
  s.R = j["R"];
  s.stages = j["Na"];
  s.reboiler_power_kW = j["RP"];
  s.reboiler_efficiency_pct = j["Qreb_eff_set"];
  return s;
}

void expect_close(double got, const nlohmann::json& want, const std::string& what) {
  const double w = want.get<double>();
  EXPECT_NEAR(got, w, 1e-9 * std::fabs(w) + 1e-13) << what;
}

void expect_close(const std::vector<double>& got, const nlohmann::json& want,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    expect_close(got[i], want[i], what + "[" + std::to_string(i) + "]");
}

std::vector<double> numbers_of(const Table& t, std::size_t column = 0) {
  std::vector<double> v;
  for (const auto& row : t.rows) {
    const Cell& c = row.at(column);
    v.push_back(std::holds_alternative<long long>(c) ? static_cast<double>(std::get<long long>(c))
                                                     : std::get<double>(c));
  }
  return v;
}

TEST(ReferenceCases, SolvedColumnsAgree) {
  const nlohmann::json cases = reference_cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const nlohmann::json& c = cases[i];
    SCOPED_TRACE(c["name"].get<std::string>());
    std::ostringstream out;
    const RunReport r = solve_run(settings_of(c["settings"]), out);
    ASSERT_EQ(r.failed, c["failed"].get<bool>());
    if (r.failed) continue;

    const ColumnState& st = r.state;
    EXPECT_EQ(st.xp.size(), 2u * r.settings.stages + 1);
    EXPECT_EQ(r.feed_stage, c["FTray"].get<int>());
    if (c["xB_check"].get<double>() > 1e-6) continue;  // unconverged: see the pinch test

    expect_close(r.xB, c["xB"], "xB");
    const std::pair<double, const char*> scalars[] = {
        {st.xD, "xD"},   {st.D, "D"},   {st.L, "L"},   {st.V, "V"},
        {st.B, "B"},     {st.Lb, "Lb"}, {st.Vb, "Vb"}, {r.feed.F, "F"},
        {r.feed.q, "q"}, {r.Qc, "Qc"},  {r.Qr, "Qr"},  {r.NRatio, "NRatio"}};
    for (const auto& [v, key] : scalars) expect_close(v, c[key], key);
    expect_close(std::vector<double>(st.xint.begin(), st.xint.end()), c["xint"], "xint");
    expect_close(st.xp, c["xp"], "xp");
    expect_close(st.yp, c["yp"], "yp");
    expect_close(r.xT, c["xT"], "xT");
    expect_close(r.yT, c["yT"], "yT");
    expect_close(r.TT, c["TT"], "TT");
    EXPECT_TRUE(r.ideal_complete);
    EXPECT_EQ(r.ideal_steps, c["ideal_steps"].get<int>());
    expect_close(r.xpe, c["xpe"], "xpe");
    expect_close(r.ype, c["ype"], "ype");

    // Rounded tables equal the reference exactly.
    const RunResults t = build_tables(r, 1);
    for (std::size_t col = 0; col < 3; ++col) {
      std::vector<double> want;
      for (const auto& row : c["tray"]) want.push_back(row[col]);
      EXPECT_EQ(numbers_of(t.trays, col), want) << "tray column " << col;
    }
    EXPECT_EQ(numbers_of(t.enriching), c["enrich"].get<std::vector<double>>());
    EXPECT_EQ(numbers_of(t.stripping), c["strip"].get<std::vector<double>>());
    EXPECT_EQ(numbers_of(t.column_design), c["design"].get<std::vector<double>>());
  }
}

// The reference's bottoms solve of this column stops 0.02 short of closing, where the
// operating line pinches the equilibrium curve above its xB; the search now finds the column
// that closes. The ideal staircase from the reference's own unclosed solution never reaches xB
// and must stop by itself.
TEST(ReferenceCases, PinchedColumnStopsTheIdealStaircase) {
  const nlohmann::json c = reference_case("ethanol_water_low_reflux_pinch");
  std::ostringstream out;
  const RunReport r = solve_run(settings_of(c["settings"]), out);
  ASSERT_FALSE(r.failed);
  EXPECT_GT(c["xB_check"].get<double>(), 0.01);
  EXPECT_EQ(r.closure, Closure::search);
  EXPECT_LE(r.xB_check, kClosedCheck);

  const IdealStaircase ideal = ideal_staircase(kEthanolWaterSystem, c["settings"]["R"], c["xD"],
                                               {c["xint"][0], c["xint"][1]}, c["xB"]);
  EXPECT_FALSE(ideal.complete);
  EXPECT_EQ(ideal.steps, kMaxIdealSteps);
  EXPECT_EQ(ideal.xpe.size(), 2u * kMaxIdealSteps + 1);
  EXPECT_GT(ideal.xpe.back(), c["xB"].get<double>());
  for (double x : ideal.xpe) ASSERT_TRUE(std::isfinite(x));
}

TEST(UsabilityTest, NanCheckHighDistillateOrNegativeFlowFails) {
  ColumnState ok;
  ok.Vb = ok.V = ok.D = ok.L = ok.B = ok.Lb = 0.1;
  ok.xD = 0.7;
  EXPECT_FALSE(solution_failed(ok, 1e-13));
  EXPECT_FALSE(solution_failed(ok, 5.0)) << "only NaN check values fail";
  EXPECT_TRUE(solution_failed(ok, std::nan("")));
  ColumnState s = ok;
  s.xD = 1.0;
  EXPECT_TRUE(solution_failed(s, 0));
  s.xD = -3;
  EXPECT_FALSE(solution_failed(s, 0)) << "xD has no lower bound";
  for (double ColumnState::*flow : {&ColumnState::B, &ColumnState::D, &ColumnState::L,
                                    &ColumnState::V, &ColumnState::Lb, &ColumnState::Vb}) {
    s = ok;
    s.*flow = 0.0;
    EXPECT_FALSE(solution_failed(s, 0)) << "a flow of exactly 0 passes";
    s.*flow = -1e-12;
    EXPECT_TRUE(solution_failed(s, 0));
  }
}

TEST(UsabilityTest, EachRefusalNamesItsCauseAndTheSettingToMove) {
  ColumnState ok;
  ok.Vb = ok.V = ok.D = ok.L = ok.B = ok.Lb = 0.1;
  ok.xD = 0.7;
  struct Case {
    double ColumnState::*field;  // null: the check value is NaN
    double value;
    FailureCause cause;
    const char* setting;  // named in the reason
  } cases[] = {
      {nullptr, 0, FailureCause::check_not_a_number, "reboiler power"},
      {&ColumnState::xD, 1.0, FailureCause::distillate_pure, "reflux ratio"},
      {&ColumnState::D, -1, FailureCause::too_little_vapour, "reboiler power"},
      {&ColumnState::V, -1, FailureCause::too_little_vapour, "reboiler power"},
      {&ColumnState::L, -1, FailureCause::too_little_vapour, "reboiler power"},
      {&ColumnState::Vb, -1, FailureCause::too_little_vapour, "reboiler power"},
      {&ColumnState::B, -1, FailureCause::too_much_vapour, "feed rate"},
      {&ColumnState::Lb, -1, FailureCause::too_much_vapour, "feed rate"},
  };
  EXPECT_EQ(solution_failure_cause(ok, 0), FailureCause::none);
  EXPECT_EQ(failure_reason(FailureCause::none), "");
  for (const Case& c : cases) {
    ColumnState s = ok;
    if (c.field) s.*c.field = c.value;
    const double check = c.field ? 0 : std::nan("");
    EXPECT_EQ(solution_failure_cause(s, check), c.cause) << c.value;
    EXPECT_TRUE(solution_failed(s, check));
    EXPECT_NE(failure_reason(c.cause).find(c.setting), std::string::npos)
        << failure_reason(c.cause);
  }
  // A run refused by the test carries its cause.
  SimulationSettings s;
  s.system = std::string(kEthanolWater);
  s.mode = std::string(kDesignMode);
  s.F_Lh = 1000;
  s.TF_C = 10;
  s.reboiler_power_kW = 10;
  std::ostringstream out;
  const RunReport run = solve_run(s, out);
  EXPECT_TRUE(run.failed);
  EXPECT_NE(run.failure, FailureCause::none);
}

TEST(RunTables, LabelsAndValuesOfADefaultRun) {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  std::ostringstream out;
  const RunReport r = solve_run(s, out);
  ASSERT_FALSE(r.failed);
  const RunResults t = build_tables(r, 3);

  EXPECT_EQ(t.trays.column_labels, (std::vector<std::string>{"x (EtOH)", "y (EtOH)", "T (°C)"}));
  EXPECT_EQ(t.trays.row_labels.front(), "Tray# 1");
  EXPECT_EQ(t.trays.row_labels[5], "Tray# 6");
  EXPECT_EQ(t.trays.row_labels.back(), "Tray# 7 (Reboiler)");
  EXPECT_EQ(t.column_settings.row_labels[4], "zF (EtOH)");
  EXPECT_EQ(std::get<long long>(t.column_settings.rows[6][0]), 7);
  EXPECT_EQ(std::get<double>(t.column_settings.rows[0][0]), 2.87);
  EXPECT_EQ(std::get<std::string>(t.run_info.rows[0][0]), "Lab Simulation");
  EXPECT_EQ(std::get<std::string>(t.run_info.rows[1][0]), "Ethanol-Water System");
  EXPECT_EQ(std::get<long long>(t.run_info.rows[2][0]), 3);
  // The reboiler duty is the power times the efficiency, whatever the column does.
  EXPECT_EQ(std::get<double>(t.column_design.rows[1][0]), round3(21.1 * 55 / 100));
}

TEST(RunOutput, EfficienciesThenCheckThenTimeThenTables) {
  SimulationSettings s;
  s.system = "Methanol-Isopropanol System";
  s.mode = "Lab Simulation";
  s.zF = 0.44;
  s.R = 1.5;
  s.reboiler_power_kW = 23;
  std::ostringstream out;
  const RunReport r = solve_run(s, out);
  print_tables(build_tables(r, 1), out);
  const std::string text = out.str();
  const auto check = text.find("xB_check: ");
  const auto time = text.find("Time: ");
  const auto settings = text.find("Column Settings\n");
  const auto info = text.find("Run Info\n");
  ASSERT_NE(check, std::string::npos);
  EXPECT_GT(check, 0u) << "efficiency lines come first";
  EXPECT_LT(check, time);
  EXPECT_LT(time, settings);
  EXPECT_LT(settings, info);
  EXPECT_NE(text.find("Run #  "), std::string::npos);
  // The efficiency lines are plain numbers, Na per evaluation.
  std::istringstream in(text.substr(0, check));
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) ASSERT_TRUE(read_real(line)) << line;
  EXPECT_EQ(lines % 7, 0);
}

TEST(RunOutput, TableValuesLineUpByCharacters) {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  std::ostringstream discard, out;
  print_tables(build_tables(solve_run(s, discard), 1), out);
  // "TF (°C)" holds a two-byte character: its value still starts where the others do.
  std::istringstream in(out.str());
  std::string line;
  std::getline(in, line);
  ASSERT_EQ(line, "Column Settings");
  std::vector<std::size_t> value_at;
  for (int row = 0; row < 7 && std::getline(in, line); ++row) {
    const auto gap = line.find("  ");
    ASSERT_NE(gap, std::string::npos) << line;
    const auto value = line.find_first_not_of(' ', gap);
    value_at.push_back(text_characters(line.substr(0, value)));
  }
  ASSERT_EQ(value_at.size(), 7u);
  for (std::size_t at : value_at) EXPECT_EQ(at, value_at.front()) << out.str();
}

// The example of a column that passes the usability test but does not close: the residual
// jumps across zero where the stepping changes operating line, so the solver stops there.
SimulationSettings non_closing_settings() {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  s.F_Lh = 51.679;
  s.zF = 0.26507;
  s.TF_C = 40.486;
  s.R = 3.47293;
  s.stages = 10;
  s.reboiler_power_kW = 32.989;
  s.reboiler_efficiency_pct = 59.6;
  return s;
}

SimulationSettings case_settings(const char* system, const char* mode, double F_Lh, double zF,
                                 double TF_C, double R, int stages, double RP, double eff) {
  SimulationSettings s;
  s.system = system;
  s.mode = mode;
  s.F_Lh = F_Lh;
  s.zF = zF;
  s.TF_C = TF_C;
  s.R = R;
  s.stages = stages;
  s.reboiler_power_kW = RP;
  s.reboiler_efficiency_pct = eff;
  return s;
}

std::vector<std::string> check_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("xB_check: ", 0) == 0) lines.push_back(line);
  return lines;
}

// Columns whose first solve does not close: two with a root the solve misses (its first step
// lands where the residual is not a number; a very steep rise), one with no exact solution.
TEST(ClosingSearch, WorkedCases) {
  const struct {
    const char* what;
    SimulationSettings settings;
    Closure closure;
    double xB;
  } cases[] = {
      {"methanol, 42 stages",
       case_settings("Methanol-Isopropanol System", "Design Simulation", 850, 0.49, 67, 2.22, 42,
                     396.8, 52),
       Closure::search, 0.111693},
      {"ethanol, steep rise",
       case_settings("Ethanol-Water System", "Design Simulation", 779, 0.41, 52, 2.32, 45, 148.6,
                     57),
       Closure::search, 0.3687883},
      {"ethanol lab, jump",
       case_settings("Ethanol-Water System", "Lab Simulation", 51, 0.27, 39, 1.52, 7, 16.7, 60),
       Closure::jump, 0.1774279},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    const RunReport r = solve_run(c.settings, out);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.closure, c.closure);
    EXPECT_NEAR(r.xB, c.xB, 5e-7);
    EXPECT_GT(r.search_evaluations, 0);
    for (double x : r.xT) {
      EXPECT_GE(x, 0);
      EXPECT_LE(x, 1);
    }
    // The first solve's check, then the search's evaluations and the check of the chosen xB,
    // which the state describes.
    const auto checks = check_lines(out.str());
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks.back(), "xB_check: " + number_text(r.xB_check));
    EXPECT_DOUBLE_EQ(r.state.xp.back(), r.xT.back());
    const std::string text = out.str();
    const auto efficiency_lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GE(efficiency_lines, static_cast<std::size_t>(r.search_evaluations * c.settings.stages));
    if (c.closure == Closure::search) {
      EXPECT_TRUE(r.closed);
      EXPECT_LE(r.xB_check, 1e-10);
      EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
      continue;
    }
    EXPECT_FALSE(r.closed);
    ASSERT_TRUE(r.jump.has_value());
    EXPECT_EQ(r.jump->stage, 6);
    EXPECT_NEAR(r.jump->xint_x, 0.285897, 5e-7);
    // Stage 6's liquid sits at the intersection on one side of the jump and below it on the
    // other; the side shown misses by less.
    EXPECT_NEAR(r.xT[5], r.jump->xint_x, 1e-6);
    EXPECT_NEAR(r.jump->xB_other, r.xB, 1e-11);
    EXPECT_LE(r.xB_check, r.jump->miss_other);
    EXPECT_GT(r.xB_check, kClosedCheck);
    ASSERT_FALSE(r.warnings.empty());
    const std::string& sentence = r.warnings.front();
    EXPECT_EQ(sentence,
              "No exact solution exists for these settings: at xB \u2248 0.177428 the liquid of "
              "stage 6 reaches the operating lines' intersection (x = 0.285897), where stage 7 "
              "switches from the rectifying to the stripping efficiency, and the column shown "
              "misses by 0.0014 in xB; " +
                  r.closing_change + " gives a column that closes");
    EXPECT_NE(out.str().find("Warning: " + sentence + "\n"), std::string::npos);
    // The advice holds: the changed column closes.
    ASSERT_EQ(r.closing_change, "one stage less (6 stages)");
    SimulationSettings changed = c.settings;
    changed.stages = 6;
    std::ostringstream quiet;
    const RunReport fixed = solve_run(changed, quiet);
    EXPECT_FALSE(fixed.failed);
    EXPECT_TRUE(fixed.closed);
  }
}

// A column the first solve closes is not searched: one check line, no extra evaluations.
TEST(ClosingSearch, ClosingFirstSolveIsLeftAlone) {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  std::ostringstream out;
  const RunReport r = solve_run(s, out);
  EXPECT_EQ(r.closure, Closure::solve);
  EXPECT_EQ(r.search_evaluations, 0);
  EXPECT_EQ(check_lines(out.str()).size(), 1u);
  EXPECT_TRUE(r.warnings.empty());
}

// The bottoms solve of this column stops with negative stage compositions 0.0020 from closing;
// the search finds the physical column that closes.
TEST(ClosingSearch, SearchReplacesAnUnphysicalColumn) {
  SimulationSettings s = non_closing_settings();
  s.F_Lh = 69.643;
  s.zF = 0.1456;
  s.TF_C = 34.18;
  s.R = 1.57841;
  s.reboiler_power_kW = 12.0181;
  s.reboiler_efficiency_pct = 55.6;
  std::ostringstream out;
  const RunReport r = solve_run(s, out);
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(r.closure, Closure::search);
  EXPECT_TRUE(r.closed);
  EXPECT_GE(*std::min_element(r.xT.begin(), r.xT.end()), 0);
  EXPECT_TRUE(r.warnings.empty());
}

// The change a jump's advice names, applied to the settings as printed ("R = 1.91",
// "one stage more (8 stages)").
SimulationSettings with_named_change(SimulationSettings s, const std::string& change) {
  if (change.rfind("R = ", 0) == 0) {
    s.R = *read_real(change.substr(4));
  } else {
    const auto open = change.find('(');
    s.stages = std::stoi(change.substr(open + 1));
  }
  return s;
}

bool stages_finite(const RunReport& r) {
  for (std::size_t k = 0; k < r.xT.size(); ++k)
    if (!std::isfinite(r.xT[k]) || !std::isfinite(r.yT[k])) return false;
  return true;
}

// Four columns the closing work once got wrong: a root in the last grid interval, where the
// stripping line tends to 0/0 at xB = zF; a first solve that closes above the feed's
// composition with a negative distillate; a "jump" at xB = zF with no vapour compositions; an
// R advice printed to two decimals but tried to three.
TEST(PhysicalColumn, ColumnsOnceMissedOrMisjudged) {
  const struct {
    const char* what;
    SimulationSettings settings;
    Closure closure;
    double xB;  // NaN: not pinned
  } cases[] = {
      {"root next to the feed edge",
       case_settings("Methanol-Isopropanol System", "Design Simulation", 566, 0.4775, 70.0, 4.84,
                     12, 10, 50.2),
       Closure::search, 0.47374883},
      {"meaningless first root",
       case_settings("Methanol-Isopropanol System", "Design Simulation", 688.9, 0.21, 66, 2.859, 50,
                     10, 55),
       Closure::search, 0.2093938},
      {"feed-edge non-jump",
       case_settings("Methanol-Isopropanol System", "Lab Simulation", 79, 0.45, 25.1, 3.533, 7,
                     27.27, 57.1),
       Closure::jump, NAN},
      {"R advice as typed",
       case_settings("Ethanol-Water System", "Lab Simulation", 100, 0.154, 25.1, 1.864, 5, 33.8,
                     53),
       Closure::jump, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    const RunReport r = solve_run(c.settings, out);
    ASSERT_FALSE(r.failed) << failure_reason(r.failure);
    EXPECT_EQ(r.closure, c.closure);
    if (!std::isnan(c.xB)) {
      EXPECT_NEAR(r.xB, c.xB, 5e-8);
    }
    EXPECT_TRUE(physical_column(r.state, r.xB, c.settings.zF));
    EXPECT_TRUE(stages_finite(r));
    if (r.closure != Closure::jump) {
      EXPECT_TRUE(r.closed);
      continue;
    }
    // A real switch inside the feed's range, and the advice closes as printed.
    ASSERT_TRUE(r.jump.has_value());
    EXPECT_LT(r.xB, c.settings.zF);
    ASSERT_FALSE(r.closing_change.empty());
    std::ostringstream quiet;
    const RunReport changed = solve_run(with_named_change(c.settings, r.closing_change), quiet);
    EXPECT_FALSE(changed.failed) << r.closing_change;
    EXPECT_TRUE(changed.closed) << r.closing_change;
  }
}

// A jump at the end of the stage range: the advice names the changes it tried and the one it
// could not try, and none of those tried closes.
TEST(ClosingSearch, AdviceAtTheEndOfTheRangeSaysWhatWasNotTried) {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  s.F_Lh = 45;
  s.zF = 0.155;
  s.TF_C = 25;
  s.R = 2.14;
  s.stages = 10;  // the top of the Lab range
  s.reboiler_power_kW = 23;
  s.reboiler_efficiency_pct = 54.5;
  std::ostringstream out;
  const RunReport r = solve_run(s, out);
  ASSERT_EQ(r.closure, Closure::jump);
  EXPECT_TRUE(r.closing_change.empty());
  EXPECT_EQ(r.changes_outside_range, std::vector<std::string>{"one stage more (11 stages)"});
  ASSERT_FALSE(r.warnings.empty());
  const std::string& sentence = r.warnings.front();
  const std::string advice = sentence.substr(sentence.find("xB; ") + 4);
  EXPECT_EQ(advice,
            "none of one stage less (9 stages), R = 2.15, R = 2.13, R = 2.19 or R = 2.09 gives a "
            "closing column, and one stage more (11 stages) lies outside the range of Lab "
            "Simulation");
  for (const std::string& change : r.changes_tried) {
    std::ostringstream quiet;
    const RunReport tried = solve_run(with_named_change(s, change), quiet);
    EXPECT_FALSE(!tried.failed && tried.closed) << change;
  }
}

// Random valid settings of both systems and modes: every passing run is a column a student
// could draw and never ends "open", every jump sits at a real switch, every named change closes
// as printed, and every failed run says why.
TEST(PhysicalColumn, RandomSettingsGivePhysicalColumns) {
  std::mt19937 rng(4242);
  const auto draw = [&rng](const Range& range, int decimals) {
    std::uniform_real_distribution<double> u(range.minimum.value, range.maximum.value);
    const double scale = std::pow(10.0, decimals);
    return std::clamp(std::round(u(rng) * scale) / scale, range.minimum.value, range.maximum.value);
  };
  int jumps = 0, advice = 0;
  for (int i = 0; i < 240; ++i) {
    SimulationSettings s;
    s.system = i % 2 ? "Methanol-Isopropanol System" : "Ethanol-Water System";
    s.mode = i % 4 < 2 ? "Lab Simulation" : "Design Simulation";
    const InputRanges ranges = *input_ranges(s.mode, s.system);
    s.F_Lh = draw(ranges.F_Lh, 1);
    s.zF = draw(ranges.zF, 3);
    s.TF_C = draw(ranges.TF_C, 1);
    s.R = draw(ranges.R, 2);
    s.stages = static_cast<int>(draw(ranges.stages, 0));
    s.reboiler_power_kW = draw(ranges.reboiler_power_kW, 1);
    s.reboiler_efficiency_pct = draw(ranges.reboiler_efficiency_pct, 1);
    SCOPED_TRACE(s.system + ", " + s.mode + ", F " + number_text(s.F_Lh) + ", zF " +
                 number_text(s.zF) + ", TF " + number_text(s.TF_C) + ", R " + number_text(s.R) +
                 ", Na " + std::to_string(s.stages) + ", RP " + number_text(s.reboiler_power_kW) +
                 ", eff " + number_text(s.reboiler_efficiency_pct));
    std::ostringstream out;
    const RunReport r = solve_run(s, out);
    if (r.failed) {
      EXPECT_FALSE(failure_reason(r.failure).empty());
      continue;
    }
    EXPECT_NE(r.closure, Closure::open);
    EXPECT_TRUE(physical_column(r.state, r.xB, s.zF));
    EXPECT_TRUE(stages_finite(r));
    if (r.closure != Closure::jump) continue;
    ++jumps;
    ASSERT_TRUE(r.jump.has_value());
    EXPECT_GE(r.jump->stage, 1);
    EXPECT_LT(r.jump->stage, s.stages);
    if (r.closing_change.empty()) continue;
    ++advice;
    std::ostringstream quiet;
    const RunReport changed = solve_run(with_named_change(s, r.closing_change), quiet);
    EXPECT_FALSE(changed.failed) << r.closing_change;
    EXPECT_TRUE(changed.closed) << r.closing_change;
  }
  // The set reaches the cases it is about.
  EXPECT_GT(jumps, 0);
  EXPECT_GT(advice, 0);
}

TEST(RunWarnings, SentencesForCompositionsOutsideZeroToOne) {
  RunReport base;
  base.failed = false;
  base.closed = true;
  base.xB_check = 1e-12;
  base.xT = {0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.1};
  base.yT = {0.85, 0.8, 0.7, 0.6, 0.5, 0.4, 0.2};
  base.state.xD = 0.85;
  base.xB = 0.1;
  struct Case {
    const char* what;
    void (*change)(RunReport&);
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"clean", [](RunReport&) {}, {}},
      {"one stage",
       [](RunReport& r) { r.xT[6] = -0.00612; },
       {"Stage 7 composition -0.006 is outside 0\u20131"}},
      {"several stages, the furthest named",
       [](RunReport& r) {
         r.xT[6] = -0.006;
         r.yT[5] = -0.483;
         r.yT[6] = -0.2;
       },
       {"2 stages have compositions outside 0\u20131, the furthest -0.483 on stage 6"}},
      {"products, just outside",
       [](RunReport& r) {
         r.state.xD = 1.00002;
         r.xB = -0.0004;
       },
       {"Distillate composition 1.00002 is outside 0\u20131",
        "Bottoms composition -0.0004 is outside 0\u20131"}},
      {"not closed",
       [](RunReport& r) {
         r.closed = false;
         r.xB_check = 0.0017234;
       },
       {"The column closes only to within 0.0017 in the bottoms composition xB, so these "
        "results are approximate"}},
      {"solver noise is the bound",
       [](RunReport& r) {
         r.xB = -1.5e-12;
         r.xT[6] = -1e-11;
         r.yT[0] = 1 + 4e-12;
       },
       {}},
      {"just beyond noise",
       [](RunReport& r) { r.xB = -2e-11; },
       {"Bottoms composition -0.00000000002 is outside 0\u20131"}},
      {"failed runs say nothing more",
       [](RunReport& r) {
         r.failed = true;
         r.closed = false;
         r.xT[0] = -1;
       },
       {}},
  };
  for (const Case& c : cases) {
    RunReport r = base;
    c.change(r);
    EXPECT_EQ(run_warnings(r), c.want) << c.what;
  }
}

TEST(RunOutput, FailedRunStopsAfterTheCheckValue) {
  const nlohmann::json c = reference_case("ethanol_water_hot_feed_fails");
  std::ostringstream out;
  const RunReport r = solve_run(settings_of(c["settings"]), out);
  EXPECT_TRUE(r.failed);
  EXPECT_NE(out.str().find("xB_check: "), std::string::npos);
  EXPECT_EQ(out.str().find("Time: "), std::string::npos);
}

}  // namespace
}  // namespace velmora
