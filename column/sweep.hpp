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

inline constexpr int kDefaultSweepPoints = 21;
inline constexpr int kMaxSweepPoints = 201;

// `points` values start + i * (stop - start) / (points - 1) (one point: `from`), each rounded
// to the setting's decimals (the settings table). The number of stages takes whole numbers
// and repeats are dropped.
std::vector<double> sweep_values(Setting s, double from, double to, int points);

// "F = 45 L/h, zF = 0.15, ...": the settings a sweep of `swept` holds at base's values.
std::string fixed_settings_text(const SimulationSettings& base, Setting swept);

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
SweepPoint sweep_point(const SimulationSettings& base, Setting s, double value,
                       const EquilibriumCurve& curve);

std::vector<SweepPoint> run_sweep(const SimulationSettings& base, Setting s,
                                  const std::vector<double>& values, const EquilibriumCurve& curve);

// A header row, then one row per point: the swept value, failed, closed, xD, xB, D, B, Qc, Qr,
// R_min, then the system, the mode and the settings held fixed at base's values. The header
// names each column with its unit ("reboiler_power_kW", "Qc_kW"); values of a failed point and
// an R_min that does not exist are empty cells.
void write_sweep_csv(std::ostream& out, const SimulationSettings& base, Setting s,
                     const std::vector<SweepPoint>& points);

// Saves that CSV at a path the user named: a file there is replaced whole, a pipe or a device
// is written in place (platform/durable_file's NamedFile). Throws std::system_error naming the
// path.
void save_sweep_csv(const std::string& path, const SimulationSettings& base, Setting s,
                    const std::vector<SweepPoint>& points);

}  // namespace velmora
