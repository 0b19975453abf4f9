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

// A value as its entry shows it: the number of stages as a whole number.
std::string value_text(Setting setting, double v) {
  return setting_info(setting).whole ? number_text(std::llround(v)) : number_text(v);
}

}  // namespace

std::vector<double> sweep_values(Setting s, double from, double to, int points) {
  std::vector<double> v;
  if (points < 1 || !std::isfinite(from) || !std::isfinite(to)) return v;
  const double scale = std::pow(10.0, setting_info(s).entry_decimals);
  for (int i = 0; i < points; ++i) {
    const double x = points == 1 ? from : from + i * (to - from) / (points - 1);
    // Rounded to what the entry would hold, so that 1.175 is 1.175 and not 1.1749999999999998.
    const double rounded = std::nearbyint(x * scale) / scale;
    if (setting_info(s).whole && !v.empty() && v.back() == rounded) continue;
    v.push_back(rounded);
  }
  return v;
}

std::string fixed_settings_text(const SimulationSettings& base, Setting swept) {
  std::string text;
  for (const SettingInfo& info : kSettingTable) {
    if (info.setting == swept) continue;
    text += (text.empty() ? "" : ", ") + std::string(info.symbol) + " = " +
            value_text(info.setting, setting_value(base, info.setting)) +
            (info.unit.empty() ? "" : " " + std::string(info.unit));
  }
  return text;
}

SweepPoint sweep_point(const SimulationSettings& base, Setting s, double value,
                       const EquilibriumCurve& curve) {
  SimulationSettings settings = base;
  set_setting(settings, s, value);
  SweepPoint p;
  p.value = setting_info(s).whole ? settings.stages : value;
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

std::vector<SweepPoint> run_sweep(const SimulationSettings& base, Setting s,
                                  const std::vector<double>& values,
                                  const EquilibriumCurve& curve) {
  std::vector<SweepPoint> points;
  points.reserve(values.size());
  for (double v : values) points.push_back(sweep_point(base, s, v, curve));
  return points;
}

void write_sweep_csv(std::ostream& out, const SimulationSettings& base, Setting s,
                     const std::vector<SweepPoint>& points) {
  auto cell = [](double v) { return std::isfinite(v) ? number_text(v) : std::string(); };
  out << setting_info(s).column
      << ",failed,closed,xD,xB,D_mol_s,B_mol_s,Qc_kW,Qr_kW,R_min,system,mode";
  for (const SettingInfo& info : kSettingTable)
    if (info.setting != s) out << ',' << info.column;
  out << '\n';
  // The fixed part of every row: the system, the mode and the settings held.
  std::string fixed = ',' + base.system + ',' + base.mode;
  for (const SettingInfo& info : kSettingTable)
    if (info.setting != s)
      fixed += ',' + value_text(info.setting, setting_value(base, info.setting));
  for (const SweepPoint& p : points) {
    out << value_text(s, p.value) << ',' << (p.failed ? "true" : "false") << ','
        << (p.closed ? "true" : "false");
    for (double v : {p.xD, p.xB, p.D, p.B, p.Qc, p.Qr, p.R_min}) out << ',' << cell(v);
    out << fixed << '\n';
  }
}

void save_sweep_csv(const std::string& path, const SimulationSettings& base, Setting s,
                    const std::vector<SweepPoint>& points) {
  std::ostringstream text;
  write_sweep_csv(text, base, s, points);
  write_named_file(path, std::move(text).str());
}

}  // namespace velmora
