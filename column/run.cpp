// The run driver's computation: bottoms solve, usability test, stage temperatures, ideal
// staircase, duties, feed location and the result tables.
#include "column/run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "column/number_text.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/properties.hpp"

namespace velmora {

bool solution_failed(const ColumnState& st, double xB_check) {
  if (std::isnan(xB_check) || st.xD >= 1) return true;
  for (double flow : {st.B, st.D, st.L, st.V, st.Lb, st.Vb})
    if (flow < 0) return true;
  return false;
}

IdealStaircase ideal_staircase(const BinarySystem& sys, double R, double xD,
                               const std::array<double, 2>& xint, double xB) {
  IdealStaircase st;
  st.xpe.assign(1, xD);
  st.ype.assign(1, xD);
  while (st.xpe.back() > xB && st.steps < kMaxIdealSteps) {
    const double y = st.ype.back();
    st.ype.push_back(y);
    const double x = EquilibriumYX(sys, y, P)[1];
    st.xpe.push_back(x);
    st.xpe.push_back(x);
    st.ype.push_back(x > xint[0] ? rectifying_line(R, xD, x) : stripping_line(xint, xB, x));
    ++st.steps;
  }
  st.complete = st.xpe.back() <= xB;
  return st;
}

RunReport solve_run(const SimulationSettings& settings, std::ostream& out,
                    RunClock::time_point start) {
  RunReport r;
  r.settings = settings;
  r.sys = find_system(settings.system);
  const BinarySystem& sys = *r.sys;
  const SimulationSettings& s = r.settings;

  StageModel model(sys, s, out);
  const BottomsSolve bottoms = solve_bottoms(model);
  r.xB_check = bottoms.xB_check;
  r.state = model.state();
  r.feed = model.feed();
  out << "xB_check: " << number_text(r.xB_check) << '\n';

  r.failed = solution_failed(r.state, r.xB_check);
  if (r.failed) return r;

  const ColumnState& st = r.state;
  r.xB = bottoms.xB_cal;

  // Stage profile: the corrected stage compositions and their bubble points.
  const auto n = static_cast<std::size_t>(s.Na);
  r.xT.resize(n);
  r.yT.resize(n);
  r.TT.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    r.xT[k] = st.xp[2 * k + 1];
    r.yT[k] = st.yp[2 * k + 1];
    r.TT[k] = BP(sys, r.xT[k], P);
  }

  IdealStaircase ideal = ideal_staircase(sys, s.R, st.xD, st.xint, r.xB);
  r.xpe = std::move(ideal.xpe);
  r.ype = std::move(ideal.ype);
  r.ideal_complete = ideal.complete;
  r.ideal_steps = ideal.steps;

  const auto [lc1, lc2] = Phys_properties(sys, r.TT.front()).HeatVaporization();
  r.Qc = (st.xD * lc1 + (1 - st.xD) * lc2) * st.V;

  const double TbB = BP(sys, r.xB, P, 75);
  const double yB = EquilibriumXY(sys, r.xB, P);
  const auto [lr1, lr2] = Phys_properties(sys, TbB).HeatVaporization();
  r.Qr = (yB * lr1 + (1 - yB) * lr2) * st.Vb;

  const double ratio = (1 - r.xB) / (1 - (1 - st.xD));
  r.NRatio = std::pow(st.B / st.D * (1 - s.zF) / s.zF * std::pow(ratio, 2), 0.206);
  const double feed_stage = std::ceil(r.NRatio * s.Na / (1 + r.NRatio));
  r.FTray = std::isfinite(feed_stage) ? static_cast<long long>(feed_stage) : 0;

  r.time_int = std::chrono::duration<double>(RunClock::now() - start).count();
  char line[64];
  std::snprintf(line, sizeof line, "Time: %.3fs\n", r.time_int);
  out << line;
  return r;
}

FigureData figure_data(const RunReport& run) {
  FigureData f;
  f.mvc = std::string(run.sys->MVC);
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
    f.eq_y[j] = EquilibriumXY(*run.sys, f.eq_x[j], P);
  }
  return f;
}

RunResults build_tables(const RunReport& run, int run_number) {
  const SimulationSettings& s = run.settings;
  const ColumnState& st = run.state;
  const std::string mvc(run.sys->MVC);
  RunResults t;

  t.Data.column_labels = {"x (" + mvc + ")", "y (" + mvc + ")", "T (°C)"};
  for (int k = 1; k <= s.Na; ++k) {
    std::string label = "Tray# " + std::to_string(k);
    if (k == s.Na && k > 1) label += " (Reboiler)";
    t.Data.row_labels.push_back(label);
    const auto i = static_cast<std::size_t>(k - 1);
    t.Data.rows.push_back({round3(run.xT[i]), round3(run.yT[i]), round3(run.TT[i])});
  }

  t.setting_data.column_labels = {"Column Settings"};
  t.setting_data.row_labels = {"R",       "RP (kW)", "RP_eff (%)", "F (L/h)", "zF (" + mvc + ")",
                               "TF (°C)", "NS"};
  t.setting_data.rows = {
      {s.R}, {s.RP}, {s.Qreb_eff_set}, {s.F_Lh}, {s.zF}, {s.TF}, {static_cast<long long>(s.Na)}};

  t.simulation_data.column_labels = {"Run Info"};
  t.simulation_data.row_labels = {"Simulation Mode", "System", "Run #", "Runtime (s)"};
  t.simulation_data.rows = {
      {s.Sim_Mode}, {s.system}, {static_cast<long long>(run_number)}, {round3(run.time_int)}};

  t.enrich_data.column_labels = {"Enriching Section"};
  t.enrich_data.row_labels = {"xD", "D (mol/s)", "L (mol/s)", "V (mol/s)"};
  t.enrich_data.rows = {{round3(st.xD)}, {round3(st.D)}, {round3(st.L)}, {round3(st.V)}};

  t.strip_data.column_labels = {"Stripping Section"};
  t.strip_data.row_labels = {"xB", "B (mol/s)", "Lb (mol/s)", "Vb (mol/s)"};
  t.strip_data.rows = {{round3(run.xB)}, {round3(st.B)}, {round3(st.Lb)}, {round3(st.Vb)}};

  t.column_design_data.column_labels = {"Column Design"};
  t.column_design_data.row_labels = {"Condenser Duty (kW)", "Reboiler Duty (kW)",
                                     "Optimum Feed Location"};
  t.column_design_data.rows = {{round3(run.Qc)}, {round3(run.Qr)}, {run.FTray}};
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
  for (const auto& label : t.row_labels) width = std::max(width, label.size());
  out << t.column_labels.front() << '\n';
  for (std::size_t i = 0; i < t.row_labels.size(); ++i) {
    out << t.row_labels[i] << std::string(width + 2 - t.row_labels[i].size(), ' ');
    for (const Cell& c : t.rows[i]) out << cell_text(c);
    out << '\n';
  }
}

}  // namespace

void print_tables(const RunResults& results, std::ostream& out) {
  print_table(results.setting_data, out);
  print_table(results.simulation_data, out);
}

}  // namespace velmora
