// One-setting sweeps: the column solved at each value of one setting, the others held, with
// nothing written anywhere and no run counted.
#pragma once

#include <array>
#include <cmath>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/column_limits.hpp"
#include "column/settings.hpp"

namespace velmora {

enum class SweepSetting { F_Lh, zF, TF_C, R, stages, reboiler_power_kW, reboiler_efficiency_pct };

inline constexpr std::array<SweepSetting, 7> kSweepSettings = {
    SweepSetting::F_Lh,
    SweepSetting::zF,
    SweepSetting::TF_C,
    SweepSetting::R,
    SweepSetting::stages,
    SweepSetting::reboiler_power_kW,
    SweepSetting::reboiler_efficiency_pct};

inline constexpr int kDefaultSweepPoints = 21;
inline constexpr int kMaxSweepPoints = 201;

// One row of the table of sweepable settings: its names, where its range and value live, and
// the precision of its entry. Every other description of a setting is read from this table.
struct SweepSettingInfo {
  SweepSetting setting;
  std::string_view key;         // short name, as in the batch tool's CSV header ("F_Lh", "Na")
  std::string_view label;       // as the simulation page names it ("Feed Rate (L/h)")
  std::string_view csv_column;  // the CSV column, with its unit ("F_Lh", "reboiler_power_kW")
  std::string_view symbol;      // in the list of settings held fixed ("F", "Qreb")
  std::string_view unit;        // after the value in that list (" L/h", "")
  int decimals;                 // the entry's precision: sweep values are rounded to it
  Range InputRanges::*range;
  double (*get)(const SimulationSettings&);
  void (*set)(SimulationSettings&, double);  // the number of stages takes the nearest whole
};

// The row of the setting.
const SweepSettingInfo& sweep_setting_info(SweepSetting s);

// The setting's short name, as in the batch tool's CSV header ("F_Lh", "zF", ..., "Na").
std::string_view sweep_setting_key(SweepSetting s);
// The setting as the simulation page names it ("Feed Rate (L/h)", "Reflux Ratio", ...).
std::string_view sweep_setting_label(SweepSetting s);

// The range of the setting in a table of input ranges.
Range sweep_range(const InputRanges& ranges, SweepSetting s);
double setting_value(const SimulationSettings& settings, SweepSetting s);
// Sets the value; the number of stages takes the nearest whole number.
void set_setting(SimulationSettings& settings, SweepSetting s, double value);

// `points` values start + i * (stop - start) / (points - 1) (one point: `from`), each rounded
// to the setting's entry precision. The number of stages takes whole numbers and repeats are
// dropped.
std::vector<double> sweep_values(SweepSetting s, double from, double to, int points);

// "F = 45 L/h, zF = 0.15, ...": the settings a sweep of `swept` holds at base's values.
std::string fixed_settings_text(const SimulationSettings& base, SweepSetting swept);

struct SweepPoint {
  double value = 0;
  bool failed = true;
  bool closed = false;
  double xD = NAN, xB = NAN, D = NAN, B = NAN, Qc = NAN, Qr = NAN;  // mol/s, kW
  double R_min = NAN;
  double R_over_R_min = NAN;        // NaN without R_min, infinity for R_min = 0
  std::optional<int> ideal_stages;  // none where the ideal staircase stops above xB
};

// One point: `base` with the setting at `value`, solved quietly. `curve` is the equilibrium
// curve of base's system.
SweepPoint sweep_point(const SimulationSettings& base, SweepSetting s, double value,
                       const EquilibriumCurve& curve);

std::vector<SweepPoint> run_sweep(const SimulationSettings& base, SweepSetting s,
                                  const std::vector<double>& values, const EquilibriumCurve& curve);

// A header row, then one row per point: the swept value, failed, closed, xD, xB, D, B, Qc, Qr,
// R_min, then the system, the mode and the settings held fixed at base's values. The header
// names each column with its unit ("reboiler_power_kW", "Qc_kW"); values of a failed point and
// an R_min that does not exist are empty cells.
void write_sweep_csv(std::ostream& out, const SimulationSettings& base, SweepSetting s,
                     const std::vector<SweepPoint>& points);

// Saves that CSV at a path the user named: a file there is replaced whole, a pipe or a device
// is written in place (platform/durable_file's NamedFile). Throws std::system_error naming the
// path.
void save_sweep_csv(const std::string& path, const SimulationSettings& base, SweepSetting s,
                    const std::vector<SweepPoint>& points);

}  // namespace velmora
