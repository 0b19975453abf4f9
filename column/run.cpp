// The run driver's computation: bottoms solve, usability test, stage temperatures, ideal
// staircase, duties, feed location and the result tables.
#include "column/run.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "column/number_text.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/mixture.hpp"
#include "thermo/validity.hpp"

namespace velmora {

std::string_view failure_reason(FailureCause cause) {
  switch (cause) {
    case FailureCause::none:
      return {};
    case FailureCause::check_not_a_number:
      return "The column's balance has no solution for these settings: move the reboiler power "
             "or the reflux ratio towards the middle of its range";
    case FailureCause::distillate_pure:
      return "The solution puts the distillate at or past pure (xD \u2265 1), which no column "
             "reaches: lower the reflux ratio or the number of stages";
    case FailureCause::too_little_vapour:
      return "The reboiler power cannot boil up enough vapour for this feed and reflux: raise the "
             "reboiler power, or lower the feed rate or the reflux ratio";
    case FailureCause::too_much_vapour:
      return "The reboiler boils up more than the feed brings in, leaving no bottoms: lower the "
             "reboiler power or raise the feed rate";
    case FailureCause::not_physical:
      return "The column closes only with compositions no column can hold (a bottoms richer "
             "than the feed, a distillate outside 0\u20131 or a stage without a composition): "
             "move the reboiler power or the reflux ratio towards the middle of its range";
    case FailureCause::does_not_close:
      return "No bottoms composition between 0 and the feed's gives a column that closes for "
             "these settings: change the number of stages, the reflux ratio or the reboiler "
             "power";
  }
  return {};
}

IdealStaircase ideal_staircase(const BinarySystem& sys, double R, double xD,
                               const std::array<double, 2>& xint, double xB) {
  IdealStaircase st;
  st.xpe.assign(1, xD);
  st.ype.assign(1, xD);
  while (st.xpe.back() > xB && st.steps < kMaxIdealSteps) {
    const double y = st.ype.back();
    st.ype.push_back(y);
    const double x = dew_point(sys, y, kColumnPressure_mmHg)[1];
    st.xpe.push_back(x);
    st.xpe.push_back(x);
    st.ype.push_back(x > xint[0] ? rectifying_line(R, xD, x) : stripping_line(xint, xB, x));
    ++st.steps;
  }
  st.complete = st.xpe.back() <= xB;
  return st;
}

namespace {

// Nearby settings that give a closing column where this one ends on a jump, tried in order:
// the first that closes (empty when none does), and the ones outside the mode's range.
struct ClosingAdvice {
  std::string change;
  std::vector<std::string> tried, outside_range;
};
ClosingAdvice closing_change(const SimulationSettings& s);

namespace {

// The bottoms of the first solve, searched further when it does not give a physical column.
struct Closing {
  double xB;          // the bottoms composition the run describes
  bool first_closes;  // the first solve met its check
};
Closing close_column(StageModel& model, RunReport& r, std::ostream& out) {
  const BottomsSolve bottoms = solve_bottoms(model);
  r.xB_check = bottoms.xB_check;
  out << "xB_check: " << number_text(r.xB_check) << '\n';
  double xB = bottoms.xB_solved;
  const bool first_closes = r.xB_check <= kClosedCheck;  // false for NaN
  if (first_closes && !solution_failed(model.state(), r.xB_check) &&
      physical_column(model.state(), xB, r.settings.zF)) {
    r.closure = Closure::solve;
  } else {
    const BottomsSearch search = search_bottoms(model, bottoms);
    r.closure = search.closure;
    r.jump = search.jump;
    r.search_evaluations = search.evaluations;
    r.xB_check = search.xB_check;
    xB = search.xB;
    out << "xB_check: " << number_text(r.xB_check) << '\n';
  }
  return {xB, first_closes};
}

// What a usable run shows: the stage profile, the ideal staircase, the duties and the feed
// stage.
void describe_column(RunReport& r) {
  const BinarySystem& sys = *r.sys;
  const SimulationSettings& s = r.settings;
  const ColumnState& st = r.state;

  // Stage profile: the corrected stage compositions and their bubble points.
  const auto n = static_cast<std::size_t>(s.stages);
  r.xT.resize(n);
  r.yT.resize(n);
  r.TT.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    r.xT[k] = st.xp[2 * k + 1];
    r.yT[k] = st.yp[2 * k + 1];
    r.TT[k] = bubble_point_temperature(sys, r.xT[k], kColumnPressure_mmHg);
  }

  IdealStaircase ideal = ideal_staircase(sys, s.R, st.xD, st.xint, r.xB);
  r.xpe = std::move(ideal.xpe);
  r.ype = std::move(ideal.ype);
  r.ideal_complete = ideal.complete;
  r.ideal_steps = ideal.steps;

  r.Qc = mixture_heat_of_vaporization(sys, st.xD, r.TT.front()) * st.V;
  // The state describes xB, so its latent heat is the one at the bottoms bubble point.
  r.Qr = st.lambdaB * st.Vb;

  // Kept in this order, (1 - xD) taken from 1 again: rewriting it as xD changes the last bit
  // of the feed-stage ratio and so the reference results.
  const double ratio = (1 - r.xB) / (1 - (1 - st.xD));
  r.NRatio = std::pow(st.B / st.D * (1 - s.zF) / s.zF * (ratio * ratio), 0.206);
  const double feed_stage = std::ceil(r.NRatio * s.stages / (1 + r.NRatio));
  // The stage lies within 0..stages for any finite ratio; a non-finite one gives 0.
  r.feed_stage = std::isfinite(feed_stage) && std::fabs(feed_stage) <= s.stages
                     ? static_cast<int>(feed_stage)
                     : 0;
}

}  // namespace

RunReport solve_column(const SimulationSettings& settings, std::ostream& out,
                       RunClock::time_point start, bool advise) {
  RunReport r;
  r.settings = settings;
  r.sys = find_system(settings.system);
  const BinarySystem& sys = *r.sys;
  const SimulationSettings& s = r.settings;

  StageModel model(sys, s, out);
  const Closing closing = close_column(model, r, out);
  r.state = model.state();
  r.feed = model.feed();

  r.failure = solution_failure_cause(r.state, r.xB_check);
  if (r.failure == FailureCause::none && r.closure == Closure::open)
    r.failure = closing.first_closes ? FailureCause::not_physical : FailureCause::does_not_close;
  // A failed run keeps the first solve's answer: it says how that one ended.
  if (r.failure != FailureCause::none && closing.first_closes) r.closure = Closure::solve;
  r.failed = r.failure != FailureCause::none;
  r.closed = r.xB_check <= kClosedCheck;  // false for NaN
  if (r.failed) {
    if (advise) out << "Warning: " << failure_reason(r.failure) << '\n';
    return r;
  }

  r.xB = closing.xB;
  describe_column(r);

  // The advice's trial runs are part of the wait.
  if (r.closure == Closure::jump && advise) {
    ClosingAdvice advice = closing_change(s);
    r.closing_change = std::move(advice.change);
    r.changes_tried = std::move(advice.tried);
    r.changes_outside_range = std::move(advice.outside_range);
  }
  r.runtime_s = std::chrono::duration<double>(RunClock::now() - start).count();
  out << "Time: " << fixed_text(r.runtime_s, 3) << "s\n";
  r.warnings = run_warnings(r);
  for (const std::string& w : r.warnings) out << "Warning: " << w << '\n';
  return r;
}

ClosingAdvice closing_change(const SimulationSettings& s) {
  const auto ranges = input_ranges(s.mode, s.system);
  if (!ranges) return {};
  ClosingAdvice advice;
  struct Change {
    std::string words;
    SimulationSettings settings;
  };
  std::vector<Change> changes;
  auto add = [&](std::string words, auto&& edit) {
    SimulationSettings t = s;
    edit(t);
    if (ranges->stages.contains(t.stages) && ranges->R.contains(t.R))
      changes.push_back({std::move(words), std::move(t)});
    else
      advice.outside_range.push_back(std::move(words));
  };
  add("one stage more (" + std::to_string(s.stages + 1) + " stages)", [](auto& t) { ++t.stages; });
  add("one stage less (" + std::to_string(s.stages - 1) + " stages)", [](auto& t) { --t.stages; });
  // R as a student would type the change, to two decimals: the value tried is the value named.
  for (double dR : {0.01, -0.01, 0.05, -0.05}) {
    const std::string typed = fixed_text(s.R + dR, 2);
    const std::optional<double> R = read_real(typed);
    if (!R || *R == s.R) continue;
    add("R = " + typed, [R](auto& t) { t.R = *R; });
  }
  std::ostringstream quiet;
  for (const Change& c : changes) {
    quiet.str({});
    const RunReport trial = solve_column(c.settings, quiet, RunClock::now(), false);
    advice.tried.push_back(c.words);
    if (!trial.failed && trial.closed) {
      advice.change = c.words;
      return advice;
    }
  }
  return advice;
}

}  // namespace

RunReport solve_run(const SimulationSettings& settings, std::ostream& out,
                    RunClock::time_point start) {
  return solve_column(settings, out, start, true);
}

RunReport solve_run_without_advice(const SimulationSettings& settings, std::ostream& out) {
  return solve_column(settings, out, RunClock::now(), false);
}

namespace {

// Two significant digits in decimal notation: 0.0017, 0.00000032, 0.7.
std::string two_digits(double v) {
  const int decimals = std::max(1, 1 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
  return fixed_text(v, std::min(decimals, 20));
}

// A composition outside 0..1, with as many decimals as it takes to show how far out it is.
std::string outside_text(double v) {
  if (!std::isfinite(v)) return number_text(v);
  const double excess = v < 0 ? -v : v - 1;
  const int decimals = std::max(3, -static_cast<int>(std::floor(std::log10(excess))));
  return fixed_text(v, std::min(decimals, 20));
}

bool outside_unit(double v) {
  return !(v >= 0 && v <= 1);
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items, const char* last_joint) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? last_joint : ", ") + items[i];
  return text;
}

// A jump's advice where some of the nearby settings lie outside the mode's range: the changes
// tried that give no closing column, and the ones that could not be tried.
std::string untried_changes(const RunReport& run) {
  const std::vector<std::string>& outside = run.changes_outside_range;
  const std::string untried = listed(outside, " and ") + (outside.size() == 1 ? " lies" : " lie") +
                              " outside the range of " + run.settings.mode;
  if (run.changes_tried.empty()) return untried + ", so no nearby change was tried";
  return "none of " + listed(run.changes_tried, " or ") + " gives a closing column, and " + untried;
}

}  // namespace

std::vector<std::string> run_warnings(const RunReport& run) {
  std::vector<std::string> w;
  if (run.failed) return w;
  if (run.closure == Closure::jump && run.jump) {
    const ClosureJump& j = *run.jump;
    std::string sentence = format_text(
        "No exact solution exists for these settings: at xB \u2248 %.6f the liquid of "
        "stage %d reaches the operating lines' intersection (x = %.6f), where stage %d "
        "switches from the rectifying to the stripping efficiency, and the column "
        "shown misses by %s in xB",
        run.xB, j.stage, j.xint_x, j.stage + 1, two_digits(run.xB_check).c_str());
    if (!run.closing_change.empty())
      sentence += "; " + run.closing_change + " gives a column that closes";
    else if (run.changes_tried.empty() && run.changes_outside_range.empty())
      ;  // solved without the advice's trial runs
    else if (run.changes_outside_range.empty())
      sentence += "; neither a stage more or less nor R \u00b1 0.05 gives a closing column";
    else
      sentence += "; " + untried_changes(run);
    w.push_back(std::move(sentence));
  } else if (!run.closed) {
    w.push_back("The column closes only to within " + two_digits(run.xB_check) +
                " in the bottoms composition xB, so these results are approximate");
  }
  const auto product = [&w](const char* what, double v) {
    v = without_noise(v);
    if (outside_unit(v))
      w.push_back(std::string(what) + " composition " + outside_text(v) + " is outside 0\u20131");
  };
  product("Distillate", run.state.xD);
  product("Bottoms", run.xB);
  // One sentence for the stages: the stage furthest outside, and how many there are.
  std::vector<std::size_t> stages;
  double worst = 0, worst_excess = -1;
  std::size_t worst_stage = 0;
  for (std::size_t k = 0; k < run.xT.size(); ++k) {
    bool out = false;
    for (double v : {without_noise(run.xT[k]), without_noise(run.yT[k])}) {
      if (!outside_unit(v)) continue;
      out = true;
      const double excess = std::isfinite(v) ? (v < 0 ? -v : v - 1) : INFINITY;
      if (excess > worst_excess) {
        worst_excess = excess;
        worst = v;
        worst_stage = k + 1;
      }
    }
    if (out) stages.push_back(k + 1);
  }
  if (stages.size() == 1) {
    w.push_back("Stage " + std::to_string(worst_stage) + " composition " + outside_text(worst) +
                " is outside 0\u20131");
  } else if (stages.size() > 1) {
    w.push_back(std::to_string(stages.size()) + " stages have compositions outside 0\u20131, " +
                "the furthest " + outside_text(worst) + " on stage " + std::to_string(worst_stage));
  }

  // The temperatures the run evaluated its correlations at: the feed and every stage.
  if (run.sys && !run.TT.empty()) {
    double low = run.settings.TF_C, high = run.settings.TF_C;
    for (double T : run.TT)
      if (std::isfinite(T)) low = std::min(low, T), high = std::max(high, T);
    for (std::string& r : range_warnings(*run.sys, low, high)) w.push_back(std::move(r));
  }
  return w;
}

FigureData figure_data(const RunReport& run) {
  FigureData f;
  f.mvc = std::string(run.sys->mvc_symbol);
  f.xD = run.state.xD;
  f.xB = run.xB;
  f.zF = run.settings.zF;
  f.xint = run.state.xint;
  f.xp = run.state.xp;
  f.yp = run.state.yp;
  f.xpe = run.xpe;
  f.ype = run.ype;
  f.ideal_complete = run.ideal_complete;
  f.xT = run.xT;
  f.yT = run.yT;
  f.TT = run.TT;
  f.eq_x.resize(101);
  f.eq_y.resize(101);
  for (int j = 0; j <= 100; ++j) {
    f.eq_x[j] = j * 0.01;
    f.eq_y[j] = equilibrium_vapour(*run.sys, f.eq_x[j], kColumnPressure_mmHg);
  }
  return f;
}

RunResults build_tables(const RunReport& run, int run_number) {
  const SimulationSettings& s = run.settings;
  const ColumnState& st = run.state;
  const std::string mvc(run.sys->mvc_symbol);
  RunResults t;

  t.trays.column_labels = {"x (" + mvc + ")", "y (" + mvc + ")", "T (°C)"};
  for (int k = 1; k <= s.stages; ++k) {
    std::string label = "Tray# " + std::to_string(k);
    if (k == s.stages && k > 1) label += " (Reboiler)";
    t.trays.row_labels.push_back(label);
    const auto i = static_cast<std::size_t>(k - 1);
    t.trays.rows.push_back({round3(run.xT[i]), round3(run.yT[i]), round3(run.TT[i])});
  }

  t.column_settings.column_labels = {"Column Settings"};
  for (Setting setting : kWorkbookOrder) {
    t.column_settings.row_labels.push_back(workbook_label(setting, mvc));
    const double v = setting_value(s, setting);
    if (setting_info(setting).whole)
      t.column_settings.rows.push_back({static_cast<long long>(v)});
    else
      t.column_settings.rows.push_back({v});
  }

  t.run_info.column_labels = {"Run Info"};
  t.run_info.row_labels = {"Simulation Mode", "System", "Run #", "Runtime (s)"};
  t.run_info.rows = {
      {s.mode}, {s.system}, {static_cast<long long>(run_number)}, {round3(run.runtime_s)}};

  t.enriching.column_labels = {"Enriching Section"};
  t.enriching.row_labels = {"xD", "D (mol/s)", "L (mol/s)", "V (mol/s)"};
  t.enriching.rows = {{round3(st.xD)}, {round3(st.D)}, {round3(st.L)}, {round3(st.V)}};

  t.stripping.column_labels = {"Stripping Section"};
  t.stripping.row_labels = {"xB", "B (mol/s)", "Lb (mol/s)", "Vb (mol/s)"};
  t.stripping.rows = {{round3(run.xB)}, {round3(st.B)}, {round3(st.Lb)}, {round3(st.Vb)}};

  t.column_design.column_labels = {"Column Design"};
  t.column_design.row_labels = {"Condenser Duty (kW)", "Reboiler Duty (kW)",
                                "Optimum Feed Location"};
  t.column_design.rows = {
      {round3(run.Qc)}, {round3(run.Qr)}, {static_cast<long long>(run.feed_stage)}};
  return t;
}

namespace {

std::string cell_text(const Cell& c) {
  if (const auto* i = std::get_if<long long>(&c)) return number_text(*i);
  if (const auto* d = std::get_if<double>(&c)) return number_text(*d);
  return std::get<std::string>(c);
}

void print_table(const Table& t, std::ostream& out) {
  std::size_t width = 0;
  for (const auto& label : t.row_labels) width = std::max(width, text_characters(label));
  out << t.column_labels.front() << '\n';
  for (std::size_t i = 0; i < t.row_labels.size(); ++i) {
    out << t.row_labels[i] << std::string(width + 2 - text_characters(t.row_labels[i]), ' ');
    for (const Cell& c : t.rows[i]) out << cell_text(c);
    out << '\n';
  }
}

}  // namespace

void print_tables(const RunResults& results, std::ostream& out) {
  print_table(results.column_settings, out);
  print_table(results.run_info, out);
}

}  // namespace velmora
