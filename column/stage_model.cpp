// The column model: reboiler and feed heat balances, flows, and stepping down the stages.
#include "column/stage_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>

#include "column/number_text.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/mixture.hpp"
#include "thermo/numerics.hpp"

namespace velmora {

FeedCondition feed_condition(const BinarySystem& sys, const SimulationSettings& s) {
  FeedCondition f;
  const double F_mL = s.F_Lh * 1000 / 3600;  // mL/s
  const double rhoF = liquid_mixture_density(sys, s.zF, s.TF_C);
  f.F = F_mL / 1000000 * rhoF / (mean_molar_mass(sys, s.zF) / 1000);

  f.TbF =
      bubble_point_temperature(sys, s.zF, kColumnPressure_mmHg, sys.starts.feed_and_bottoms_T_C);
  // Latent heat at the feed temperature, sensible heat up to the bubble point.
  const double lambdaF = mixture_heat_of_vaporization(sys, s.zF, s.TF_C);
  const double Hf1 = integrate_heat_capacity(sys.more_volatile[Property::liquid_heat_capacity],
                                             s.TF_C + kKelvinOffset, f.TbF + kKelvinOffset);
  const double Hf2 = integrate_heat_capacity(sys.less_volatile[Property::liquid_heat_capacity],
                                             s.TF_C + kKelvinOffset, f.TbF + kKelvinOffset);
  f.q = 1 + (s.zF * Hf1 + (1 - s.zF) * Hf2) / (lambdaF * 1000);
  return f;
}

std::array<double, 2> operating_intersection(double R, double xD, double q, double zF) {
  const std::array<double, 2> at_feed{zF, rectifying_line(R, xD, zF)};
  if (q == 1) return at_feed;
  // (R/(R+1)) x - y = -xD/(R+1) and (q/(q-1)) x - y = zF/(q-1), by elimination with
  // partial pivoting.
  double a00 = R / (R + 1), a01 = -1, b0 = -xD / (R + 1);
  double a10 = q / (q - 1), a11 = -1, b1 = zF / (q - 1);
  if (std::fabs(a10) > std::fabs(a00)) {
    std::swap(a00, a10);
    std::swap(a01, a11);
    std::swap(b0, b1);
  }
  if (a00 == 0) return at_feed;
  const double l = a10 * (1 / a00);
  const double u11 = a11 - l * a01;
  if (u11 == 0) return at_feed;  // parallel lines
  const double y = (b1 - l * b0) / u11;
  const double x = (b0 - a01 * y) / a00;
  return {x, y};
}

StageModel::StageModel(const BinarySystem& sys, const SimulationSettings& settings,
                       std::ostream& out)
    : sys_(sys), s_(settings), out_(out), feed_(feed_condition(sys, settings)) {
  // The feed depends on the settings alone: solved once, not on every evaluation.
  const auto points = 2 * static_cast<std::size_t>(std::max(settings.stages, 0)) + 1;
  state_.xp.reserve(points);
  state_.yp.reserve(points);
}

double StageModel::column_residual(double xB) {
  const SimulationSettings& s = s_;
  ColumnState& st = state_;
  const double R = s.R;

  // Reboiler vapour from the reboiler duty and the latent heat at the bottoms bubble point.
  const double Qreb = (s.reboiler_efficiency_pct / 100) * s.reboiler_power_kW;
  const double TbB =
      bubble_point_temperature(sys_, xB, kColumnPressure_mmHg, sys_.starts.feed_and_bottoms_T_C);
  const double yB = equilibrium_vapour(sys_, xB, kColumnPressure_mmHg);
  st.lambdaB = mixture_heat_of_vaporization(sys_, yB, TbB);
  st.Vb = Qreb / st.lambdaB;

  const double F = feed_.F;
  const double q = feed_.q;
  st.V = st.Vb + (1 - q) * F;
  st.D = st.V / (R + 1);
  st.L = st.V - st.D;
  st.B = F - st.D;
  st.Lb = st.L + q * F;
  st.xD = (F * s.zF - st.B * xB) / st.D;
  st.xint = operating_intersection(R, st.xD, q, s.zF);

  st.xp.assign(1, st.xD);
  st.yp.assign(1, st.xD);
  lines_.clear();
  double x_prev = st.xD;
  double y = st.xD;
  double Eo_next = 0;
  for (int k = 1; k <= s.stages; ++k) {
    st.yp.push_back(y);
    const auto [T, xeq] = dew_point(sys_, y, kColumnPressure_mmHg);
    const double mu = liquid_mixture_viscosity(sys_, xeq, T);
    // Once per stage, shared by both candidates.
    const double m = equilibrium_slope(sys_, xeq, kColumnPressure_mmHg);
    // O'Connell's correlation of overall stage efficiency with viscosity times relative
    // volatility, here with the slope m standing for the volatility.
    const double viscosity_term = 0.503 * std::pow(mu, -0.226);
    const double EoR = viscosity_term * std::pow(m * (R + 1), -0.08);
    const double EoS = viscosity_term * std::pow(m * st.Vb / st.Lb, -0.08);
    // A stage takes the efficiency chosen at the end of the stage above it.
    const double Eo = k == 1 ? EoR : Eo_next;
    const double x = xeq + (1 - Eo) * (x_prev - xeq);
    st.xp.push_back(x);
    st.xp.push_back(x);
    // A stream that takes nothing (a caller that shows no diagnostics) is spared the texts.
    if (out_) {
      lines_ += number_text(Eo);
      lines_ += '\n';
    }

    if (x > st.xint[0]) {
      y = rectifying_line(R, st.xD, x);
      Eo_next = EoR;
    } else {  // also at xint and for NaN
      y = stripping_line(st.xint, xB, x);
      Eo_next = EoS;
    }
    st.yp.push_back(y);
    x_prev = x;
  }
  out_ << lines_;
  evaluated_ = true;
  last_xB_ = xB;
  last_residual_ = xB - st.xp.back();
  return last_residual_;
}

bool StageModel::last_evaluated_at(double xB) const {
  return evaluated_ && std::memcmp(&xB, &last_xB_, sizeof xB) == 0;
}

double StageModel::repeat_last_evaluation() {
  out_ << lines_;
  return last_residual_;
}

BottomsSolve solve_bottoms(StageModel& model) {
  auto residual = [&model](const std::array<double, 1>& xB, std::array<double, 1>& f) {
    f[0] = model.column_residual(xB[0]);
  };
  BottomsSolve r;
  const SolveResult<1> solved = solve<1>(residual, {model.system().starts.xB});
  r.xB_solved = solved.x[0];
  r.status = solved.status;
  // The solver usually ends on an evaluation at its answer: the check repeats it unchanged.
  const double check = model.last_evaluated_at(r.xB_solved) ? model.repeat_last_evaluation()
                                                            : model.column_residual(r.xB_solved);
  r.xB_check = std::fabs(check);
  return r;
}

bool solution_failed(const ColumnState& st, double xB_check) {
  return solution_failure_cause(st, xB_check) != FailureCause::none;
}

FailureCause solution_failure_cause(const ColumnState& st, double xB_check) {
  if (std::isnan(xB_check)) return FailureCause::check_not_a_number;
  if (st.xD >= 1) return FailureCause::distillate_pure;
  for (double flow : {st.D, st.L, st.V, st.Vb})
    if (flow < 0) return FailureCause::too_little_vapour;
  for (double flow : {st.B, st.Lb})
    if (flow < 0) return FailureCause::too_much_vapour;
  return FailureCause::none;
}

bool physical_column(const ColumnState& st, double xB, double zF) {
  if (!(xB >= -kCompositionNoise && xB <= zF + kCompositionNoise)) return false;
  const double xD = without_noise(st.xD);
  if (!(xD >= 0 && xD <= 1)) return false;
  // The stage points: the odd corners of the staircase.
  for (std::size_t k = 1; k < st.xp.size() && k < st.yp.size(); k += 2)
    if (!std::isfinite(st.xp[k]) || !std::isfinite(st.yp[k])) return false;
  return true;
}

std::string_view closure_name(Closure c) {
  switch (c) {
    case Closure::solve:
      return "solve";
    case Closure::search:
      return "search";
    case Closure::jump:
      return "jump";
    case Closure::open:
      break;
  }
  return "open";
}

namespace {

// Grid intervals over 0..zF: the narrowest finite window of the residual seen is about 7 % of
// zF wide, so 32 leave a safe margin.
constexpr int kSearchIntervals = 32;
// Brent's method stops when its bracket is this narrow.
constexpr double kRootTolerance = 1e-12;
constexpr int kMaxBrentIterations = 200;
// Bisection towards a NaN edge stops when the interval is this narrow.
constexpr double kEdgeTolerance = 1e-12;
constexpr int kMaxSplits = 8;  // NaN found inside a bracket splits it, this deep at most
// Where the grid finds nothing, its last two intervals are walked again on a grid this much
// finer, and the last interval of each finer grid again, kFineLevels times: towards xB = zF
// the stripping line tends to 0/0, and the residual's finite windows there can be narrower
// than one interval of the coarse grid.
constexpr int kFineIntervals = 16;
constexpr int kFineLevels = 3;

struct Point {
  double x = 0, f = NAN;
};

bool opposite_signs(double a, double b) {
  return (a < 0 && b > 0) || (a > 0 && b < 0);
}

class Search {
 public:
  explicit Search(StageModel& model) : model_(model), zF_(model.settings().zF) {}

  Point at(double x) {
    ++evaluations_;
    return {x, model_.column_residual(x)};
  }
  int evaluations() const { return evaluations_; }

  // Walks the interval [a, b] from the left; true once a root that closes has been found.
  bool interval(Point a, Point b, int depth = 0) {
    const bool fa = std::isfinite(a.f), fb = std::isfinite(b.f);
    if (fa && fb) return opposite_signs(a.f, b.f) || a.f == 0 ? bracket(a, b, depth) : false;
    if (fa == fb) return false;  // both not a number: nothing to hold on to
    // One end finite: bisect towards the NaN edge until the finite end changes sign.
    Point finite = fa ? a : b, edge = fa ? b : a;
    while (std::fabs(edge.x - finite.x) > kEdgeTolerance) {
      const Point m = at(0.5 * (finite.x + edge.x));
      if (!std::isfinite(m.f)) {
        edge = m;
      } else if (m.f == 0) {
        return accept(m);
      } else if (opposite_signs(m.f, finite.f)) {
        return fa ? bracket(finite, m, depth) : bracket(m, finite, depth);
      } else {
        finite = m;
      }
    }
    return false;
  }

  struct Found {
    Point root;
    bool closes = false;
  };
  std::optional<Found> found;
  // Brackets that shrank onto a sign change without closing: the two sides of a jump.
  std::vector<std::pair<Point, Point>> jumps;

 private:
  bool bracket(Point a, Point b, int depth) {
    if (a.f == 0) return accept(a);
    Point not_finite;
    seen_.assign({a, b});
    const RootBracket r = brent_bracket(
        [&](double x) {
          // The ends are known already: no second evaluation there.
          if (x == a.x) return a.f;
          if (x == b.x) return b.f;
          const Point q = at(x);
          seen_.push_back(q);
          if (!std::isfinite(q.f)) not_finite = q;
          return q.f;
        },
        a.x, b.x, kRootTolerance, 0, kMaxBrentIterations);
    if (r.end == RootSearchEnd::not_finite) {
      // A NaN island inside the bracket: treat it as a grid point and walk both halves.
      if (depth >= kMaxSplits) return false;
      return interval(a, not_finite, depth + 1) || interval(not_finite, b, depth + 1);
    }
    const Point root = known(r.root);
    if (std::fabs(root.f) <= kClosedCheck) return accept(root);
    if (r.lower < r.upper) jumps.emplace_back(known(r.lower), known(r.upper));
    return false;
  }

  // A root candidate: closes, and its column passes the usability test and is physical.
  bool accept(Point r) {
    if (!model_.last_evaluated_at(r.x)) r = at(r.x);
    const bool closes = std::fabs(r.f) <= kClosedCheck &&
                        !solution_failed(model_.state(), std::fabs(r.f)) &&
                        physical_column(model_.state(), r.x, zF_);
    if (closes) found = Found{r, true};
    return closes;
  }

  // A point Brent's method has evaluated, or a fresh evaluation.
  Point known(double x) {
    for (const Point& p : seen_)
      if (p.x == x) return p;
    const Point p = at(x);
    seen_.push_back(p);
    return p;
  }

  StageModel& model_;
  double zF_;
  int evaluations_ = 0;
  std::vector<Point> seen_;  // evaluations of the current bracket
};

// The first stage whose section differs between two columns: its liquid sits at the
// intersection. 0 when every stage lies in the same section on both sides.
int switching_stage(const ColumnState& a, const ColumnState& b) {
  const std::size_t n = std::min(a.xp.size(), b.xp.size()) / 2;
  for (std::size_t k = 1; k <= n; ++k) {
    const bool ra = a.xp[2 * k - 1] > a.xint[0], rb = b.xp[2 * k - 1] > b.xint[0];
    if (ra != rb) return static_cast<int>(k);
  }
  return 0;
}

}  // namespace

BottomsSearch search_bottoms(StageModel& model, const BottomsSolve& first) {
  BottomsSearch out;
  Search search(model);
  const double zF = model.settings().zF;

  std::vector<Point> grid{search.at(0.0)};
  for (int i = 1; i <= kSearchIntervals; ++i) {
    grid.push_back(search.at(zF * i / kSearchIntervals));
    if (search.interval(grid[i - 1], grid[i])) break;
  }
  // Nothing closes on the grid: finer grids towards the feed edge.
  if (!search.found) {
    Point from = grid[grid.size() - 3];
    const Point to = grid.back();
    for (int level = 0; level < kFineLevels && !search.found; ++level) {
      Point left = from;
      Point before_last = from;
      for (int i = 1; i <= kFineIntervals; ++i) {
        const Point right =
            i == kFineIntervals ? to : search.at(from.x + (to.x - from.x) * i / kFineIntervals);
        if (search.interval(left, right)) break;
        if (i == kFineIntervals - 1) before_last = right;
        left = right;
      }
      from = before_last;
    }
  }

  auto finish = [&](Closure closure, double xB) {
    out.closure = closure;
    out.xB = xB;
    out.xB_check = std::fabs(search.at(xB).f);
    out.evaluations = search.evaluations();
    return out;
  };
  if (search.found) return finish(Closure::search, search.found->root.x);

  // No root closes: the side of a real jump with the smaller miss whose column is usable and
  // physical, where the jump is the stage model's switch of efficiency (a stage's liquid crosses
  // the intersection) between two columns of finite compositions inside 0..zF.
  struct Side {
    Point chosen, other;
    ClosureJump jump;
  };
  std::optional<Side> best;
  const int stages = model.settings().stages;
  const auto finite_stages = [](const ColumnState& st) {
    for (std::size_t k = 1; k < st.xp.size() && k < st.yp.size(); k += 2)
      if (!std::isfinite(st.xp[k]) || !std::isfinite(st.yp[k])) return false;
    return true;
  };
  const auto inside = [zF](double x) { return x >= 0 && x <= zF; };
  for (const auto& [lo, hi] : search.jumps) {
    if (!inside(lo.x) || !inside(hi.x) || !std::isfinite(lo.f) || !std::isfinite(hi.f)) continue;
    const bool lo_first = std::fabs(lo.f) <= std::fabs(hi.f);
    const Point near = lo_first ? lo : hi, far = lo_first ? hi : lo;
    search.at(far.x);
    const ColumnState far_state = model.state();
    search.at(near.x);
    const ColumnState& near_state = model.state();
    if (!finite_stages(near_state) || !finite_stages(far_state)) continue;
    const int stage = switching_stage(near_state, far_state);
    if (stage < 1 || stage >= stages) continue;
    // Usable, physical side with the smaller miss.
    const auto shown = [zF](const ColumnState& st, const Point& p) {
      return !solution_failed(st, std::fabs(p.f)) && physical_column(st, p.x, zF);
    };
    const bool near_ok = shown(near_state, near);
    const bool far_ok = shown(far_state, far);
    if (!near_ok && !far_ok) continue;
    const Point chosen = near_ok ? near : far, other = near_ok ? far : near;
    if (best && std::fabs(best->chosen.f) <= std::fabs(chosen.f)) continue;
    ClosureJump jump;
    jump.stage = stage;
    jump.xint_x = (near_ok ? near_state : far_state).xint[0];
    jump.xB_other = other.x;
    jump.miss_other = std::fabs(other.f);
    best = Side{chosen, other, jump};
  }
  if (best) {
    out.jump = best->jump;
    return finish(Closure::jump, best->chosen.x);
  }
  return finish(Closure::open, first.xB_solved);
}

}  // namespace velmora
