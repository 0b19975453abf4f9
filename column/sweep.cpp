// Sweeps of one setting over its range, and their CSV.
#include "column/sweep.hpp"

#include <array>
#include <cmath>
#include <ostream>
#include <sstream>

#include "column/number_text.hpp"
#include "column/run.hpp"
#include "platform/durable_file.hpp"

namespace velmora {

namespace {

using S = SimulationSettings;

constexpr std::array<SweepSettingInfo, kSweepSettings.size()> kTable{{
    {SweepSetting::F_Lh, "F_Lh", "Feed Rate (L/h)", "F_Lh", "F", " L/h", 1, &InputRanges::F_Lh,
     [](const S& s) { return s.F_Lh; }, [](S& s, double v) { s.F_Lh = v; }},
    {SweepSetting::zF, "zF", "Feed mole fraction", "zF", "zF", "", 3, &InputRanges::zF,
     [](const S& s) { return s.zF; }, [](S& s, double v) { s.zF = v; }},
    {SweepSetting::TF_C, "TF", "Feed Temperature (\u00b0C)", "TF_C", "TF", " \u00b0C", 1,
     &InputRanges::TF_C, [](const S& s) { return s.TF_C; }, [](S& s, double v) { s.TF_C = v; }},
    {SweepSetting::R, "R", "Reflux Ratio", "R", "R", "", 3, &InputRanges::R,
     [](const S& s) { return s.R; }, [](S& s, double v) { s.R = v; }},
    {SweepSetting::stages, "Na", "Number of Stages", "stages", "stages", "", 0,
     &InputRanges::stages, [](const S& s) { return static_cast<double>(s.stages); },
     [](S& s, double v) { s.stages = static_cast<int>(std::lround(v)); }},
    {SweepSetting::reboiler_power_kW, "RP", "Reboiler Power (kW)", "reboiler_power_kW", "Qreb",
     " kW", 1, &InputRanges::reboiler_power_kW, [](const S& s) { return s.reboiler_power_kW; },
     [](S& s, double v) { s.reboiler_power_kW = v; }},
    {SweepSetting::reboiler_efficiency_pct, "Qreb_eff_set", "Reboiler Efficiency (%)",
     "reboiler_efficiency_pct", "efficiency", " %", 1, &InputRanges::reboiler_efficiency_pct,
     [](const S& s) { return s.reboiler_efficiency_pct; },
     [](S& s, double v) { s.reboiler_efficiency_pct = v; }},
}};

// A value as its entry shows it: the number of stages as a whole number.
std::string value_text(SweepSetting setting, double v) {
  return setting == SweepSetting::stages ? number_text(std::llround(v)) : number_text(v);
}

}  // namespace

const SweepSettingInfo& sweep_setting_info(SweepSetting s) {
  for (const SweepSettingInfo& info : kTable)
    if (info.setting == s) return info;
  return kTable.front();  // every setting has its row
}

std::string_view sweep_setting_key(SweepSetting s) {
  return sweep_setting_info(s).key;
}

std::string_view sweep_setting_label(SweepSetting s) {
  return sweep_setting_info(s).label;
}

Range sweep_range(const InputRanges& r, SweepSetting s) {
  return r.*sweep_setting_info(s).range;
}

double setting_value(const SimulationSettings& st, SweepSetting s) {
  return sweep_setting_info(s).get(st);
}

void set_setting(SimulationSettings& st, SweepSetting s, double v) {
  sweep_setting_info(s).set(st, v);
}

std::vector<double> sweep_values(SweepSetting s, double from, double to, int points) {
  std::vector<double> v;
  if (points < 1 || !std::isfinite(from) || !std::isfinite(to)) return v;
  const double scale = std::pow(10.0, sweep_setting_info(s).decimals);
  for (int i = 0; i < points; ++i) {
    const double x = points == 1 ? from : from + i * (to - from) / (points - 1);
    // Rounded to what the entry would hold, so that 1.175 is 1.175 and not 1.1749999999999998.
    const double rounded = std::nearbyint(x * scale) / scale;
    if (s == SweepSetting::stages && !v.empty() && v.back() == rounded) continue;
    v.push_back(rounded);
  }
  return v;
}

std::string fixed_settings_text(const SimulationSettings& base, SweepSetting swept) {
  std::string text;
  for (const SweepSettingInfo& info : kTable) {
    if (info.setting == swept) continue;
    text += (text.empty() ? "" : ", ") + std::string(info.symbol) + " = " +
            value_text(info.setting, info.get(base)) + std::string(info.unit);
  }
  return text;
}

SweepPoint sweep_point(const SimulationSettings& base, SweepSetting s, double value,
                       const EquilibriumCurve& curve) {
  SimulationSettings settings = base;
  set_setting(settings, s, value);
  SweepPoint p;
  p.value = s == SweepSetting::stages ? settings.stages : value;
  std::ostream quiet(nullptr);  // takes nothing: a sweep point prints nothing
  const RunReport run = solve_run(settings, quiet);
  p.failed = run.failed;
  if (run.failed) return p;
  p.closed = run.closed;
  p.xD = run.state.xD;
  p.xB = run.xB;
  p.D = run.state.D;
  p.B = run.state.B;
  p.Qc = run.Qc;
  p.Qr = run.Qr;
  // The run's own column limits: R_min, R/R_min and the ideal stages as the run reports them.
  const ColumnLimits limits = column_limits(run, curve);
  p.R_min = limits.reflux.R_min;
  p.R_over_R_min = limits.R_over_R_min;
  p.ideal_stages = limits.ideal_stages;
  return p;
}

std::vector<SweepPoint> run_sweep(const SimulationSettings& base, SweepSetting s,
                                  const std::vector<double>& values,
                                  const EquilibriumCurve& curve) {
  std::vector<SweepPoint> points;
  points.reserve(values.size());
  for (double v : values) points.push_back(sweep_point(base, s, v, curve));
  return points;
}

void write_sweep_csv(std::ostream& out, const SimulationSettings& base, SweepSetting s,
                     const std::vector<SweepPoint>& points) {
  auto cell = [](double v) { return std::isfinite(v) ? number_text(v) : std::string(); };
  out << sweep_setting_info(s).csv_column
      << ",failed,closed,xD,xB,D_mol_s,B_mol_s,Qc_kW,Qr_kW,R_min,system,mode";
  for (const SweepSettingInfo& info : kTable)
    if (info.setting != s) out << ',' << info.csv_column;
  out << '\n';
  // The fixed part of every row: the system, the mode and the settings held.
  std::string fixed = ',' + base.system + ',' + base.mode;
  for (const SweepSettingInfo& info : kTable)
    if (info.setting != s) fixed += ',' + value_text(info.setting, info.get(base));
  for (const SweepPoint& p : points) {
    out << value_text(s, p.value) << ',' << (p.failed ? "true" : "false") << ','
        << (p.closed ? "true" : "false");
    for (double v : {p.xD, p.xB, p.D, p.B, p.Qc, p.Qr, p.R_min}) out << ',' << cell(v);
    out << fixed << '\n';
  }
}

void save_sweep_csv(const std::string& path, const SimulationSettings& base, SweepSetting s,
                    const std::vector<SweepPoint>& points) {
  std::ostringstream text;
  write_sweep_csv(text, base, s, points);
  write_named_file(path, std::move(text).str());
}

}  // namespace velmora
