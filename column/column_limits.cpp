// Minimum reflux by a root search on the operating lines' closest approach to the curve,
// minimum stages by stepping at total reflux.
#include "column/column_limits.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "column/stage_model.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora {

EquilibriumCurve::EquilibriumCurve(const BinarySystem& sys, int intervals)
    : sys_(&sys), intervals_(std::max(intervals, 2)) {
  y_.resize(static_cast<std::size_t>(intervals_) + 1);
  for (int i = 0; i <= intervals_; ++i) y_[static_cast<std::size_t>(i)] = y(grid_x(i));
}

const EquilibriumCurve& equilibrium_curve(const BinarySystem& sys) {
  // Made at a system's first use (hundreds of pairs, and users' files loaded later), kept for
  // the run; a curve's address stays valid.
  static std::mutex mutex;
  static std::map<const BinarySystem*, std::unique_ptr<EquilibriumCurve>> curves;
  std::lock_guard lock(mutex);
  auto& curve = curves[&sys];
  if (!curve) curve = std::make_unique<EquilibriumCurve>(sys);
  return *curve;
}

double EquilibriumCurve::y(double x) const {
  return equilibrium_vapour(*sys_, x, kColumnPressure_mmHg);
}

std::string_view pinch_kind_name(PinchKind kind) {
  switch (kind) {
    case PinchKind::feed:
      return "feed";
    case PinchKind::rectifying:
      return "rectifying";
    case PinchKind::stripping:
      return "stripping";
    case PinchKind::none:
      break;
  }
  return {};
}

double operating_line(double R, double xD, const std::array<double, 2>& xint, double xB, double x) {
  return x > xint[0] ? rectifying_line(R, xD, x) : stripping_line(xint, xB, x);
}

std::array<double, 2> OperatingLines::xint_at(double R) const {
  return operating_intersection(R, xD, q, zF);
}

namespace {

struct Approach {
  double gap = INFINITY;  // y*(x) - line(x) at the closest point; negative: the line is above
  double x = NAN;
};

// Closest approach of one straight line to the curve over [lo, hi]: the best grid point, then
// a golden-section search between its neighbours with the curve solved exactly.
template <class Line>
Approach closest_on(const EquilibriumCurve& c, Line&& line, double lo, double hi) {
  Approach best;
  if (!(hi >= lo)) return best;
  auto consider = [&](double x, double y_curve) {
    const double g = y_curve - line(x);
    if (g < best.gap) best = {g, x};
  };
  consider(lo, c.y(lo));
  consider(hi, c.y(hi));
  const int n = c.intervals();
  const int first = std::max(0, static_cast<int>(std::ceil(lo * n)));
  const int last = std::min(n, static_cast<int>(std::floor(hi * n)));
  int best_i = -1;
  double best_grid = INFINITY;
  for (int i = first; i <= last; ++i) {
    const double g = c.grid_y(i) - line(c.grid_x(i));
    if (g < best_grid) {
      best_grid = g;
      best_i = i;
    }
  }
  if (best_i < 0) return best;
  double a = std::max(lo, c.grid_x(best_i - 1));
  double b = std::min(hi, c.grid_x(best_i + 1));
  auto gap = [&](double x) { return c.y(x) - line(x); };
  constexpr double kInv = 0.6180339887498949;
  double x1 = b - kInv * (b - a), x2 = a + kInv * (b - a);
  double g1 = gap(x1), g2 = gap(x2);
  for (int k = 0; k < 24; ++k) {
    if (g1 < g2) {
      b = x2;
      x2 = x1;
      g2 = g1;
      x1 = b - kInv * (b - a);
      g1 = gap(x1);
    } else {
      a = x1;
      x1 = x2;
      g1 = g2;
      x2 = a + kInv * (b - a);
      g2 = gap(x2);
    }
  }
  if (g1 < best.gap) best = {g1, x1};
  if (g2 < best.gap) best = {g2, x2};
  return best;
}

struct LinesApproach {
  Approach rectifying, stripping, feed;
  double xint_x = NAN;
  double min_gap() const { return std::min({rectifying.gap, stripping.gap, feed.gap}); }
};

LinesApproach approach(const EquilibriumCurve& c, const OperatingLines& l, double R) {
  LinesApproach a;
  const auto xint = l.xint_at(R);
  a.xint_x = xint[0];
  const double xi = std::clamp(xint[0], l.xB, l.xD);
  a.rectifying = closest_on(
      c, [&](double x) { return rectifying_line(R, l.xD, x); }, xi, l.xD);
  if (xi > l.xB)
    a.stripping = closest_on(
        c, [&](double x) { return stripping_line(xint, l.xB, x); }, l.xB, xi);
  // The meeting point itself, where the lines kink, exactly.
  if (xint[0] >= l.xB && xint[0] <= l.xD) a.feed = {c.y(xint[0]) - xint[1], xint[0]};
  return a;
}

}  // namespace

MinimumReflux minimum_reflux(const EquilibriumCurve& curve, const OperatingLines& l) {
  MinimumReflux none;
  for (double v : {l.xD, l.xB, l.zF, l.q})
    if (!std::isfinite(v)) return none;
  if (l.xB < 0 || l.xB > 1 || l.xD > 1 || !(l.xD > l.xB)) return none;
  // Both lines end on the diagonal: where the curve lies below it there, no reflux helps.
  if (curve.y(l.xD) - l.xD < 0 || curve.y(l.xB) - l.xB < 0) return none;

  auto g = [&](double R) { return approach(curve, l, R).min_gap(); };
  if (g(0) >= 0) return {0.0, NAN, PinchKind::none};

  double lo = 0, g_lo = g(0);
  double hi = 1, g_hi = g(hi);
  while (g_hi < 0) {
    if (hi > 1e7) return none;  // the lines reach the curve only at infinite reflux
    lo = hi;
    g_lo = g_hi;
    hi *= 2;
    g_hi = g(hi);
  }
  // Illinois false position on the closest approach, which rises smoothly with R.
  int side = 0;
  for (int k = 0; k < 200 && hi - lo > 1e-13 * hi; ++k) {
    double R = (lo * g_hi - hi * g_lo) / (g_hi - g_lo);
    if (!(R > lo && R < hi)) R = 0.5 * (lo + hi);
    const double gR = g(R);
    if (gR >= 0) {
      hi = R;
      g_hi = gR;
      if (side == 1) g_lo *= 0.5;
      side = 1;
    } else {
      lo = R;
      g_lo = gR;
      if (side == -1) g_hi *= 0.5;
      side = -1;
    }
  }

  MinimumReflux m;
  m.R_min = hi;
  const LinesApproach a = approach(curve, l, hi);
  const Approach* touch = &a.feed;
  if (a.rectifying.gap < touch->gap) touch = &a.rectifying;
  if (a.stripping.gap < touch->gap) touch = &a.stripping;
  // A closest point on either line at the meeting point is the feed pinch.
  const double kSame = 1e-6;
  if (touch == &a.feed || std::fabs(touch->x - a.xint_x) <= kSame) {
    m.kind = PinchKind::feed;
    m.pinch_x = a.xint_x;
  } else {
    m.kind = touch->x > a.xint_x ? PinchKind::rectifying : PinchKind::stripping;
    m.pinch_x = touch->x;
  }
  return m;
}

std::optional<int> minimum_stages(const BinarySystem& sys, double xD, double xB) {
  if (!std::isfinite(xD) || !std::isfinite(xB)) return std::nullopt;
  double x = xD;
  int steps = 0;
  while (x > xB) {
    if (steps == kMaxIdealSteps) return std::nullopt;
    const double next = dew_point(sys, x, kColumnPressure_mmHg)[1];
    // At total reflux the steps only shrink towards a touching point: one that does not
    // go down never will.
    if (!(next < x)) return std::nullopt;
    x = next;
    ++steps;
  }
  return steps;
}

double reflux_over_minimum(double R, double R_min) {
  if (!std::isfinite(R_min)) return NAN;
  return R_min > 0 ? R / R_min : INFINITY;
}

OperatingLines run_operating_lines(const RunReport& run) {
  return {without_noise(run.state.xD), without_noise(run.xB), run.settings.zF, run.feed.q};
}

ColumnLimits column_limits(const RunReport& run, const EquilibriumCurve& curve) {
  ColumnLimits c;
  c.R = run.settings.R;
  const OperatingLines lines = run_operating_lines(run);
  c.reflux = minimum_reflux(curve, lines);
  c.R_over_R_min = reflux_over_minimum(c.R, c.reflux.R_min);
  if (std::isfinite(c.reflux.R_min)) c.below_minimum_reflux = c.R < c.reflux.R_min;
  c.degenerate = !(lines.xD > lines.xB) || !std::isfinite(c.reflux.R_min);
  if (c.degenerate) return c;
  c.N_min = minimum_stages(*run.sys, lines.xD, lines.xB);
  if (lines.xB == run.xB) {
    if (run.ideal_complete) c.ideal_stages = run.ideal_steps;
  } else {
    // The run's staircase aims at the solver's xB of -1e-12 and goes on stepping long after
    // the column has reached 0: count the steps to the bound instead.
    const IdealStaircase to_bound =
        ideal_staircase(*run.sys, run.settings.R, lines.xD, run.state.xint, lines.xB);
    if (to_bound.complete) c.ideal_stages = to_bound.steps;
  }
  if (c.ideal_stages && run.settings.stages > 0)
    c.overall_efficiency = static_cast<double>(*c.ideal_stages) / run.settings.stages;
  return c;
}

}  // namespace velmora
