// Sweeps of one setting over its range, and their CSV.
#include "column/sweep.hpp"

#include <cmath>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "column/number_text.hpp"
#include "column/run.hpp"
#include "platform/durable_file.hpp"

namespace velmora {

namespace {

// Swallows a run's diagnostic lines: a sweep point prints nothing.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

std::string_view sweep_setting_key(SweepSetting s) {
  switch (s) {
    case SweepSetting::F_Lh:
      return "F_Lh";
    case SweepSetting::zF:
      return "zF";
    case SweepSetting::TF_C:
      return "TF";
    case SweepSetting::R:
      return "R";
    case SweepSetting::stages:
      return "Na";
    case SweepSetting::reboiler_power_kW:
      return "RP";
    case SweepSetting::reboiler_efficiency_pct:
      return "Qreb_eff_set";
  }
  return {};
}

std::string_view sweep_setting_label(SweepSetting s) {
  switch (s) {
    case SweepSetting::F_Lh:
      return "Feed Rate (L/h)";
    case SweepSetting::zF:
      return "Feed mole fraction";
    case SweepSetting::TF_C:
      return "Feed Temperature (\u00b0C)";
    case SweepSetting::R:
      return "Reflux Ratio";
    case SweepSetting::stages:
      return "Number of Stages";
    case SweepSetting::reboiler_power_kW:
      return "Reboiler Power (kW)";
    case SweepSetting::reboiler_efficiency_pct:
      return "Reboiler Efficiency (%)";
  }
  return {};
}

Range sweep_range(const InputRanges& r, SweepSetting s) {
  switch (s) {
    case SweepSetting::F_Lh:
      return r.F_Lh;
    case SweepSetting::zF:
      return r.zF;
    case SweepSetting::TF_C:
      return r.TF_C;
    case SweepSetting::R:
      return r.R;
    case SweepSetting::stages:
      return r.stages;
    case SweepSetting::reboiler_power_kW:
      return r.reboiler_power_kW;
    case SweepSetting::reboiler_efficiency_pct:
      return r.reboiler_efficiency_pct;
  }
  return r.R;
}

double setting_value(const SimulationSettings& st, SweepSetting s) {
  switch (s) {
    case SweepSetting::F_Lh:
      return st.F_Lh;
    case SweepSetting::zF:
      return st.zF;
    case SweepSetting::TF_C:
      return st.TF_C;
    case SweepSetting::R:
      return st.R;
    case SweepSetting::stages:
      return st.stages;
    case SweepSetting::reboiler_power_kW:
      return st.reboiler_power_kW;
    case SweepSetting::reboiler_efficiency_pct:
      return st.reboiler_efficiency_pct;
  }
  return NAN;
}

void set_setting(SimulationSettings& st, SweepSetting s, double v) {
  switch (s) {
    case SweepSetting::F_Lh:
      st.F_Lh = v;
      break;
    case SweepSetting::zF:
      st.zF = v;
      break;
    case SweepSetting::TF_C:
      st.TF_C = v;
      break;
    case SweepSetting::R:
      st.R = v;
      break;
    case SweepSetting::stages:
      st.stages = static_cast<int>(std::lround(v));
      break;
    case SweepSetting::reboiler_power_kW:
      st.reboiler_power_kW = v;
      break;
    case SweepSetting::reboiler_efficiency_pct:
      st.reboiler_efficiency_pct = v;
      break;
  }
}

std::vector<double> sweep_values(SweepSetting s, double from, double to, int points) {
  std::vector<double> v;
  if (points < 1 || !std::isfinite(from) || !std::isfinite(to)) return v;
  for (int i = 0; i < points; ++i) {
    // Both ends exactly, the inside by interpolation.
    double x = points == 1       ? from
               : i == points - 1 ? to
                                 : from + (to - from) * (static_cast<double>(i) / (points - 1));
    if (s == SweepSetting::stages) {
      x = std::round(x);
      if (!v.empty() && v.back() == x) continue;
    }
    v.push_back(x);
  }
  return v;
}

SweepPoint sweep_point(const SimulationSettings& base, SweepSetting s, double value,
                       const EquilibriumCurve& curve) {
  SimulationSettings settings = base;
  set_setting(settings, s, value);
  SweepPoint p;
  p.value = s == SweepSetting::stages ? settings.stages : value;
  NullBuffer nothing;
  std::ostream quiet(&nothing);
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

void write_sweep_csv(std::ostream& out, SweepSetting s, const std::vector<SweepPoint>& points) {
  auto cell = [](double v) { return std::isfinite(v) ? number_text(v) : std::string(); };
  out << sweep_setting_key(s) << ",failed,closed,xD,xB,D,B,Qc,Qr,R_min\n";
  for (const SweepPoint& p : points) {
    out << (s == SweepSetting::stages ? number_text(std::llround(p.value)) : number_text(p.value))
        << ',' << (p.failed ? "true" : "false") << ',' << (p.closed ? "true" : "false");
    for (double v : {p.xD, p.xB, p.D, p.B, p.Qc, p.Qr, p.R_min}) out << ',' << cell(v);
    out << '\n';
  }
}

void save_sweep_csv(const std::string& path, SweepSetting s,
                    const std::vector<SweepPoint>& points) {
  std::ostringstream text;
  write_sweep_csv(text, s, points);
  write_named_file(path, std::move(text).str());
}

}  // namespace velmora
