// The target search: a scan of the varied setting's range, probes towards runs that fail or
// do not close, then GSL's Brent method (or integer bisection for the stages) on the bracket.
#include "column/target_design.hpp"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <streambuf>

#include "column/figure_series.hpp"
#include "column/number_text.hpp"
#include "column/phase_diagram.hpp"

namespace velmora {

namespace {

// Swallows a run's diagnostic lines: a search prints nothing.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

constexpr int kScanPoints = 16;       // over the range of R or the reboiler power
constexpr int kStageScanPoints = 12;  // stage counts scanned; fewer in the range: all of them
constexpr int kMaxBrentSteps = 60;
// Runs a search of R or the power may make inside stretches of runs that fail or do not close,
// looking for one that closes between them (every stage count there is tried).
constexpr int kBandRuns = 24;
// A bound on any one search, whatever the runs do.
constexpr int kMaxRuns = 400;
// Unusable runs stand in Brent's method as a run that misses by a whole mole fraction: the
// bracket stays one, and the method falls back to halving where they are.
constexpr double kUnusableMiss = -1.0;

// Width of the bracket at which a search across a jump (of the product, or from runs that fail
// to runs that close) ends.
double value_tolerance(Setting vary) {
  return vary == Setting::reboiler_power_kW ? 1e-5 : 1e-6;
}

// A value without trailing zeros after the point, at most `decimals` of them.
std::string trimmed(double v, int decimals) {
  std::string t = fixed_text(v, decimals);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  if (t == "-0") t = "0";
  return t;
}

std::string composition_text(double v) {
  return fixed_text(v, 4);
}

// Why a run is no answer, in a few words.
std::string unusable_words(const TargetPoint& p) {
  switch (p.failure) {
    case FailureCause::check_not_a_number:
      return "the column's balance has no solution";
    case FailureCause::distillate_pure:
      return "the solution puts the distillate at or past pure";
    case FailureCause::too_little_vapour:
      return "the reboiler cannot boil up enough vapour for this feed and reflux";
    case FailureCause::too_much_vapour:
      return "the reboiler boils up more than the feed brings in";
    case FailureCause::not_physical:
      return "the column closes only with compositions no column has";
    case FailureCause::does_not_close:
      return "no bottoms composition closes the column";
    case FailureCause::none:
      break;
  }
  return p.closure == Closure::jump ? "the column has no exact solution there"
                                    : "the column does not close";
}

std::string range_text(Setting vary, const Range& r) {
  return std::string(target_vary_name(vary)) + " in " +
         with_unit(vary, number_text(r.minimum) + "\u2013" + number_text(r.maximum));
}

}  // namespace

std::string target_vary_names_text(std::string_view last, std::string_view between) {
  std::string text;
  for (Setting s : kTargetVaries) {
    if (!text.empty()) text += s == kTargetVaries.back() ? last : between;
    text += target_vary_name(s);
  }
  return text;
}

std::string_view target_key_name(TargetKey key) {
  return key == TargetKey::xD ? "xD" : "xB";
}

std::optional<TargetKey> target_key_from(std::string_view name) {
  if (name == "xD") return TargetKey::xD;
  if (name == "xB") return TargetKey::xB;
  return std::nullopt;
}

std::optional<Setting> target_vary_from(std::string_view name) {
  for (Setting s : kTargetVaries)
    if (setting_info(s).short_name == name) return s;
  return std::nullopt;
}

std::string_view target_vary_name(Setting vary) {
  return setting_info(vary).short_name;
}

std::string target_setting_text(Setting vary, double value) {
  const std::string name(target_vary_name(vary));
  if (setting_info(vary).whole) return name + " = " + std::to_string(std::lround(value));
  return name + " = " + with_unit(vary, trimmed(value, setting_info(vary).result_decimals));
}

std::string target_found_text(Setting vary, double value) {
  if (setting_info(vary).whole) return target_setting_text(vary, value);
  return std::string(target_vary_name(vary)) + " = " + with_unit(vary, fixed_text(value, 6));
}

std::string target_request_problem(const SimulationSettings& base, const TargetRequest& request) {
  if (!find_system(base.system)) return "Unknown system \"" + base.system + "\"";
  if (!input_ranges(base.mode, base.system)) return "Unknown mode \"" + base.mode + "\"";
  if (std::find(kTargetVaries.begin(), kTargetVaries.end(), request.vary) == kTargetVaries.end())
    return "The setting to vary must be " + target_vary_names_text();
  if (!(request.value > 0 && request.value < 1))
    return "The wanted " + std::string(target_key_name(request.key)) +
           " must be a mole fraction between 0 and 1";
  return {};
}

double entry_value_for(Setting vary, double found, const Range& range) {
  const double scale = std::pow(10.0, setting_info(vary).entry_decimals);
  // Rounded up, not to the nearest: a little more of the setting keeps the target met. The
  // ulp guard keeps 2.3 from becoming 2.301.
  double v = std::ceil(found * scale * (1 - 4 * std::numeric_limits<double>::epsilon())) / scale;
  v = std::nearbyint(v * scale) / scale;
  return std::clamp(v, range.minimum.value, range.maximum.value);
}

namespace {

// A stretch of the varied setting: "R = 3.08–3.5", "Na = 9–10", "RP = 24.5–36 kW".
std::string span_text(Setting vary, double from, double to) {
  std::string text = target_setting_text(vary, from);
  const std::string unit = with_unit(vary, "");
  if (!unit.empty()) text.resize(text.size() - unit.size());
  const std::string end = target_setting_text(vary, to);
  return text + "\u2013" + end.substr(end.find("= ") + 2);
}

}  // namespace

struct TargetSearch::State {
  SimulationSettings base;
  TargetResult result;
  std::vector<double> scan;
  std::size_t next_scan = 0;
  bool finished = false;
  // The next run once the scan is done, worked out after each run: NaN for a step of Brent's
  // method.
  std::optional<double> pending;
  bool beyond_azeotrope = false;  // a distillate richer than the azeotrope is wanted
  int band_runs = 0;              // runs made inside stretches of runs that fail or do not close

  // Brent's method on a crossing [lo, hi]: lo closes and misses, hi meets.
  gsl_root_fsolver* solver = nullptr;
  bool solver_set = false;
  double solver_lo = 0, solver_hi = 0;
  gsl_function fn{};
  int brent_steps = 0;

  ~State() {
    if (solver) gsl_root_fsolver_free(solver);
  }

  bool integer() const { return result.request.vary == Setting::stages; }

  // How far the run is on the good side of the wanted value (negative: it misses).
  double margin(double target) const {
    return result.request.key == TargetKey::xD ? target - result.request.value
                                               : result.request.value - target;
  }

  const TargetPoint* find(double v) const {
    for (const TargetPoint& p : result.points)
      if (p.value == v) return &p;
    return nullptr;
  }

  const TargetPoint& evaluate(double v) {
    if (const TargetPoint* p = find(v)) return *p;
    SimulationSettings s = base;
    set_setting(s, result.request.vary, v);
    NullBuffer nothing;
    std::ostream quiet(&nothing);
    // A jump is no answer whatever its advice: the search skips the advice's trial runs.
    RunReport run = solve_run_without_advice(s, quiet);
    ++result.evaluations;
    TargetPoint p;
    p.value = v;
    p.failure = run.failure;
    p.closure = run.closure;
    p.usable = !run.failed && run.closed &&
               (run.closure == Closure::solve || run.closure == Closure::search);
    if (!run.failed) p.target = result.request.key == TargetKey::xD ? run.state.xD : run.xB;
    p.meets = p.usable && margin(p.target) >= -kTargetTolerance;
    // The cheapest run that meets the target so far is the answer so far.
    if (p.meets && (!result.found || v < *result.found)) {
      result.found = v;
      result.run = std::move(run);
    }
    result.points.push_back(p);
    return result.points.back();
  }

  // Brent's function: the margin with the tolerance taken in, so that meeting is >= 0.
  double brent_value(double v) {
    const TargetPoint& p = evaluate(v);
    return p.usable ? margin(p.target) + kTargetTolerance : kUnusableMiss;
  }

  std::vector<TargetPoint> sorted() const {
    std::vector<TargetPoint> s = result.points;
    std::sort(s.begin(), s.end(),
              [](const TargetPoint& a, const TargetPoint& b) { return a.value < b.value; });
    return s;
  }

  // A value as the entry could hold it, strictly between a and b, nearest their middle; none
  // when no such value lies between. Edges are walked on these values, so that a value found
  // there is one a user can type.
  std::optional<double> entry_value_between(double a, double b) const {
    const double scale = std::pow(10.0, setting_info(result.request.vary).entry_decimals);
    const auto first_above = [scale](double v) {
      const double k = std::nearbyint(v * scale);
      return std::fabs(v * scale - k) < 1e-6 ? k + 1 : std::ceil(v * scale);
    };
    const auto last_below = [scale](double v) {
      const double k = std::nearbyint(v * scale);
      return std::fabs(v * scale - k) < 1e-6 ? k - 1 : std::floor(v * scale);
    };
    const double lo = first_above(a), hi = last_below(b);
    if (lo > hi) return std::nullopt;
    // A quotient of two whole numbers: the same double as the typed text.
    return std::floor((lo + hi) / 2) / scale;
  }
  bool open_gap(double a, double b) const { return entry_value_between(a, b).has_value(); }
  double middle(double a, double b) const { return *entry_value_between(a, b); }

  // Two neighbouring runs that both fail for the same reason of the balance (too little or too
  // much vapour) have that reason between them too: the balance moves one way with R and the
  // power. Elsewhere a run that closes may hide between runs that fail or do not close.
  bool may_hide_a_closing_run(const TargetPoint& a, const TargetPoint& b) const {
    const bool balance =
        a.failure == FailureCause::too_little_vapour || a.failure == FailureCause::too_much_vapour;
    return !(balance && a.failure == b.failure);
  }

  // The middle of the widest gap in a stretch of unusable runs that may hide a closing run:
  // every gap for the stages, within a budget of runs for R and the power.
  std::optional<double> inside_band(const std::vector<TargetPoint>& band) const {
    if (!integer() && band_runs >= kBandRuns) return std::nullopt;
    std::optional<std::size_t> widest;
    for (std::size_t i = 0; i + 1 < band.size(); ++i) {
      if (!open_gap(band[i].value, band[i + 1].value)) continue;
      if (!may_hide_a_closing_run(band[i], band[i + 1])) continue;
      if (!widest ||
          band[i + 1].value - band[i].value > band[*widest + 1].value - band[*widest].value)
        widest = i;
    }
    if (!widest) return std::nullopt;
    return middle(band[*widest].value, band[*widest + 1].value);
  }

  // What the next run is for, once the scan is done: nullopt when the search is over; NaN for
  // a step of Brent's method.
  std::optional<double> next_value() const {
    if (result.evaluations >= kMaxRuns) return std::nullopt;
    const std::vector<TargetPoint> s = sorted();
    return result.found ? towards_cheaper(s) : towards_best(s);
  }

  // A value meets the target: look below it for a cheaper one. Below the dearest run that
  // closes and misses, none is assumed (the product improves with each setting); between it
  // and the value found, a crossing of the wanted value, or runs that fail or do not close,
  // where every edge is walked to the entry's precision and the stretches between are looked
  // into.
  std::optional<double> towards_cheaper(const std::vector<TargetPoint>& s) const {
    const double hi = *result.found;
    std::optional<double> lo;
    std::vector<TargetPoint> band;
    for (const TargetPoint& p : s) {
      if (p.value >= hi) break;
      if (p.usable) {
        lo = p.value;
        band.clear();
      } else {
        band.push_back(p);
      }
    }
    if (band.empty()) {
      if (!lo) return std::nullopt;  // the bottom of the range meets it
      if (integer()) return open_gap(*lo, hi) ? std::optional(middle(*lo, hi)) : std::nullopt;
      if (crossing_closed(*lo, hi)) return std::nullopt;
      return NAN;
    }
    if (open_gap(band.back().value, hi)) return middle(band.back().value, hi);
    if (lo && open_gap(*lo, band.front().value)) return middle(*lo, band.front().value);
    return inside_band(band);
  }

  // Nothing meets the target yet: walk the edges on both sides of the best run, then look
  // into the stretches of runs that fail or do not close beyond them.
  std::optional<double> towards_best(const std::vector<TargetPoint>& s) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].usable && (!best || margin(s[i].target) > margin(s[*best].target))) best = i;
    if (!best) return inside_band(s);  // no run closes: look between them
    const std::size_t b = *best;
    if (b + 1 < s.size() && !s[b + 1].usable && open_gap(s[b].value, s[b + 1].value))
      return middle(s[b].value, s[b + 1].value);
    if (b > 0 && !s[b - 1].usable && open_gap(s[b - 1].value, s[b].value))
      return middle(s[b - 1].value, s[b].value);
    std::vector<TargetPoint> above, below;
    for (std::size_t i = b + 1; i < s.size() && !s[i].usable; ++i) above.push_back(s[i]);
    for (std::size_t i = b; i-- > 0 && !s[i].usable;) below.insert(below.begin(), s[i]);
    // Past the azeotrope no run reaches the target: the stretches beyond hide no answer.
    if (beyond_azeotrope) return std::nullopt;
    if (const std::optional<double> v = inside_band(above)) return v;
    return inside_band(below);
  }

  // The crossing is found when its bracket is narrow or the value found sits on it: a
  // run that meets by a hair of the tolerance (it may meet by as much as the whole tolerance
  // well inside the crossing where the product changes slowly, as xB near 0 does).
  bool crossing_closed(double lo, double hi) const {
    const TargetPoint* p = find(hi);
    if (p && p->meets && margin(p->target) + kTargetTolerance <= kTargetTolerance * 1e-3)
      return true;
    return hi - lo <= value_tolerance(result.request.vary) || brent_steps >= kMaxBrentSteps;
  }

  // One step of Brent's method on the crossing below the value found; a halving where the
  // method makes no new run.
  void brent_step() {
    ++brent_steps;
    const int before = result.evaluations;
    const double hi = *result.found;
    double lo = -INFINITY;
    for (const TargetPoint& p : result.points)
      if (p.usable && p.value < hi) lo = std::max(lo, p.value);
    if (!solver_set || solver_lo != lo || solver_hi != hi) {
      if (!solver) solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
      fn.function = [](double v, void* ctx) { return static_cast<State*>(ctx)->brent_value(v); };
      fn.params = this;
      // Both ends are evaluated already: setting the solver makes no run.
      solver_set = solver && gsl_root_fsolver_set(solver, &fn, lo, hi) == GSL_SUCCESS;
    }
    if (solver_set && gsl_root_fsolver_iterate(solver) == GSL_SUCCESS) {
      solver_lo = gsl_root_fsolver_x_lower(solver);
      solver_hi = gsl_root_fsolver_x_upper(solver);
    } else {
      solver_set = false;
    }
    if (result.evaluations == before) {
      solver_set = false;
      evaluate((lo + hi) / 2);
    }
    // Brent's method holds an unusable run as a made-up value: go on without it.
    if (!result.points.back().usable) solver_set = false;
  }

  bool between_unusable_runs(double v) const {
    const TargetPoint *below = nullptr, *above = nullptr;
    for (const TargetPoint& p : result.points) {
      if (p.value < v && (!below || p.value > below->value)) below = &p;
      if (p.value > v && (!above || p.value < above->value)) above = &p;
    }
    return below && above && !below->usable && !above->usable;
  }

  void finish() {
    finished = true;
    result.points = sorted();
    if (result.found) {
      result.reason.clear();
    } else {
      result.run.reset();
      result.reason = cap_reason();
    }
  }

  void step() {
    if (finished) return;
    if (next_scan < scan.size()) {
      evaluate(scan[next_scan++]);
    } else if (std::isnan(*pending)) {
      brent_step();
    } else {
      if (!integer() && between_unusable_runs(*pending)) ++band_runs;
      evaluate(*pending);
    }
    if (next_scan < scan.size()) return;
    pending = next_value();
    if (!pending || (!std::isnan(*pending) && find(*pending))) finish();
  }

  // The stretch of runs beyond the best one that fail or do not close, up to the next run
  // that closes or the end of the range, in words: how many were tried, where, and why they
  // are no answer; "every run" only where the runs lie at the entry's precision to the end.
  std::optional<std::string> band_words(std::size_t best, bool above) const {
    const std::vector<TargetPoint>& s = result.points;  // sorted
    const Setting vary = result.request.vary;
    std::vector<const TargetPoint*> band;
    if (above)
      for (std::size_t i = best + 1; i < s.size() && !s[i].usable; ++i) band.push_back(&s[i]);
    else
      for (std::size_t i = best; i-- > 0 && !s[i].usable;) band.push_back(&s[i]);
    if (band.empty()) return std::nullopt;
    bool fail = false, open = false, dense = true;
    double previous = s[best].value;
    for (const TargetPoint* p : band) {
      (p->failure != FailureCause::none ? fail : open) = true;
      if (open_gap(std::min(previous, p->value), std::max(previous, p->value))) dense = false;
      previous = p->value;
    }
    const double far = band.back()->value;
    const bool to_the_end =
        above ? far >= result.range.maximum.value : far <= result.range.minimum.value;
    const std::string where =
        std::string(above ? "above " : "below ") + target_setting_text(vary, s[best].value);
    const std::string why = ": " + unusable_words(*band.front());
    if (dense && to_the_end)
      return "every run " + where +
             (fail && open ? " fails or does not close"
              : fail       ? " fails"
                           : " does not close") +
             why;
    const std::string verb = fail && open ? "fail or do not close" : fail ? "fail" : "do not close";
    const double from = std::min(band.front()->value, far), to = std::max(band.front()->value, far);
    if (band.size() == 1)
      return "the run tried " + where + " (" + target_setting_text(vary, from) + ") " +
             (fail ? "fails" : "does not close") + why;
    return "the " + std::to_string(band.size()) + " runs tried " + where + " (" +
           span_text(vary, from, to) + ") " + verb + why;
  }

  // What the runs reached, where, and what stopped them going further.
  std::string cap_reason() const {
    const TargetRequest& rq = result.request;
    const Setting vary = rq.vary;
    const std::vector<TargetPoint>& s = result.points;  // sorted
    const std::string key(target_key_name(rq.key));
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].usable && (!best || margin(s[i].target) > margin(s[*best].target))) best = i;
    if (!best) {
      if (s.empty()) return "no run was made";
      return "none of the " + std::to_string(s.size()) + " runs tried with " +
             range_text(vary, result.range) + " closes: " + unusable_words(s[0]);
    }
    const TargetPoint& b = s[*best];
    std::string text = key +
                       (rq.key == TargetKey::xD ? " reaches at most " : " goes no lower than ") +
                       composition_text(b.target) + " with " + range_text(vary, result.range) +
                       " (at " + target_setting_text(vary, b.value) + "); ";
    const BinarySystem& sys = *find_system(base.system);
    const std::optional<Azeotrope> az =
        rq.key == TargetKey::xD ? find_azeotrope(sys) : std::optional<Azeotrope>{};
    // The azeotrope's composition, NaN without one (no comparison holds).
    const double az_x = az ? az->x : NAN;
    const std::string azeotrope_words =
        az ? "the azeotrope at x = " + fixed_text(az_x, 3) + " caps it" : "";
    std::string bands;
    for (bool above : {true, false})
      if (auto w = band_words(*best, above)) bands += (bands.empty() ? "" : "; ") + *w;
    if (rq.value >= az_x) return text + azeotrope_words + (bands.empty() ? "" : "; ") + bands;
    if (!bands.empty()) return text + bands;
    const bool at_top = b.value >= result.range.maximum.value;
    const bool at_bottom = b.value <= result.range.minimum.value;
    if (at_top && b.target >= az_x - 0.05) return text + azeotrope_words;
    if (at_top || at_bottom)
      return text + "the range of " + base.mode + " ends at " + target_setting_text(vary, b.value);
    return text + "the runs on either side do worse";
  }
};

TargetSearch::TargetSearch(const SimulationSettings& base, const TargetRequest& request)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.base = base;
  st.result.request = request;
  const std::optional<InputRanges> ranges = input_ranges(base.mode, base.system);
  if (!ranges || !target_request_problem(base, request).empty()) {
    st.finished = true;
    st.result.reason = target_request_problem(base, request);
    return;
  }
  st.result.range = setting_range(*ranges, request.vary);
  if (request.key == TargetKey::xD) {
    const std::optional<Azeotrope> az = find_azeotrope(*find_system(base.system));
    st.beyond_azeotrope = az && request.value >= az->x;
  }
  const double from = st.result.range.minimum.value, to = st.result.range.maximum.value;
  const int points = request.vary == Setting::stages
                         ? std::min(kStageScanPoints, static_cast<int>(to - from) + 1)
                         : kScanPoints;
  st.scan = sweep_values(request.vary, from, to, points);
  if (st.scan.empty()) st.finish();
}

TargetSearch::~TargetSearch() = default;

bool TargetSearch::done() const {
  return state_->finished;
}

void TargetSearch::step() {
  state_->step();
}

const TargetResult& TargetSearch::result() const {
  return state_->result;
}

std::size_t TargetSearch::scan_size() const {
  return state_->scan.size();
}

plot::Figure target_figure(const TargetResult& r, double width_in, double height_in) {
  plot::Figure fig = ggplot_figure(width_in, height_in, 0.2);
  plot::Panel panel;
  const std::string key(target_key_name(r.request.key));
  panel.xlabel = std::string(target_vary_name(r.request.vary));
  if (const std::string_view unit = setting_info(r.request.vary).unit; !unit.empty())
    panel.xlabel += " (" + std::string(unit) + ")";
  panel.ylabel = key;
  panel.xlim = {r.range.minimum.value, r.range.maximum.value};
  panel.xticks_whole = setting_info(r.request.vary).whole;
  std::vector<TargetPoint> pts = r.points;
  std::sort(pts.begin(), pts.end(),
            [](const TargetPoint& a, const TargetPoint& b) { return a.value < b.value; });
  std::vector<double> ux, uy, fx, fy;
  double lo = r.request.value, hi = r.request.value;
  for (const TargetPoint& p : pts) {
    if (p.usable) {
      ux.push_back(p.value);
      uy.push_back(p.target);
      lo = std::min(lo, p.target);
      hi = std::max(hi, p.target);
    } else {
      fx.push_back(p.value);
      fy.push_back(r.request.value);
    }
  }
  const double pad = std::max(0.05 * (hi - lo), 0.005);
  panel.ylim = {std::max(0.0, lo - pad), std::min(1.0, hi + pad)};
  panel.series.push_back(line({panel.xlim.lo, panel.xlim.hi}, {r.request.value, r.request.value},
                              palette::kBlack, plot::LineStyle::dashed));
  plot::Series runs = line(ux, uy, palette::kBlue);
  runs.marker = plot::Marker::circle;
  panel.series.push_back(std::move(runs));
  if (!fx.empty()) panel.series.push_back(points(fx, fy, plot::Marker::cross, palette::kGrey));
  if (r.found) {
    for (const TargetPoint& p : pts)
      if (p.value == *r.found)
        panel.series.push_back(points({p.value}, {p.target}, plot::Marker::circle, palette::kRed));
  }
  fig.panels.push_back(std::move(panel));
  return fig;
}

nlohmann::json target_record(const TargetResult& r) {
  nlohmann::json j;
  j["key"] = std::string(target_key_name(r.request.key));
  j["value"] = r.request.value;
  j["vary"] = std::string(target_vary_name(r.request.vary));
  j["found"] = !r.found                            ? nlohmann::json()
               : r.request.vary == Setting::stages ? nlohmann::json(std::llround(*r.found))
                                                   : nlohmann::json(*r.found);
  j["reason"] = r.found ? nlohmann::json() : nlohmann::json(r.reason);
  j["evaluations"] = r.evaluations;
  return j;
}

TargetResult design_to_target(const SimulationSettings& base, const TargetRequest& request) {
  TargetSearch search(base, request);
  while (!search.done()) search.step();
  return search.result();
}

}  // namespace velmora
