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
constexpr int kProbeSteps = 8;        // halvings towards a run that fails or does not close
constexpr int kMaxBrentSteps = 60;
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
  const std::string unit = vary == Setting::reboiler_power_kW ? " kW" : "";
  return std::string(target_vary_name(vary)) + " in " + number_text(r.minimum) + "\u2013" +
         number_text(r.maximum) + unit;
}

}  // namespace

std::string_view target_key_name(TargetKey key) {
  return key == TargetKey::xD ? "xD" : "xB";
}

std::optional<TargetKey> target_key_from(std::string_view name) {
  if (name == "xD") return TargetKey::xD;
  if (name == "xB") return TargetKey::xB;
  return std::nullopt;
}

std::optional<Setting> target_vary_from(std::string_view name) {
  if (name == "R") return Setting::R;
  if (name == "Na") return Setting::stages;
  if (name == "RP") return Setting::reboiler_power_kW;
  return std::nullopt;
}

std::string_view target_vary_name(Setting vary) {
  switch (vary) {
    case Setting::stages:
      return "Na";
    case Setting::reboiler_power_kW:
      return "RP";
    default:
      return setting_key(vary);
  }
}

std::string target_setting_text(Setting vary, double value) {
  const std::string name(target_vary_name(vary));
  if (vary == Setting::stages) return name + " = " + std::to_string(std::lround(value));
  // One decimal more than the entry holds: a value between two entry steps shows as one.
  if (vary == Setting::reboiler_power_kW) return name + " = " + trimmed(value, 2) + " kW";
  return name + " = " + trimmed(value, setting_info(vary).decimals + 1);
}

std::string target_request_problem(const SimulationSettings& base, const TargetRequest& request) {
  if (!find_system(base.system)) return "Unknown system \"" + base.system + "\"";
  if (!input_ranges(base.mode, base.system)) return "Unknown mode \"" + base.mode + "\"";
  if (request.vary != Setting::R && request.vary != Setting::stages &&
      request.vary != Setting::reboiler_power_kW)
    return "The setting to vary must be R, Na or RP";
  if (!(request.value > 0 && request.value < 1))
    return "The wanted " + std::string(target_key_name(request.key)) +
           " must be a mole fraction between 0 and 1";
  return {};
}

double entry_value_for(Setting vary, double found, const Range& range) {
  const double scale = std::pow(10.0, setting_info(vary).decimals);
  // Rounded up, not to the nearest: a little more of the setting keeps the target met. The
  // ulp guard keeps 2.3 from becoming 2.301.
  double v = std::ceil(found * scale * (1 - 4 * std::numeric_limits<double>::epsilon())) / scale;
  v = std::nearbyint(v * scale) / scale;
  return std::clamp(v, range.minimum.value, range.maximum.value);
}

struct TargetSearch::State {
  enum class Phase { scan, probe, bracket, done };

  SimulationSettings base;
  TargetResult result;
  std::vector<double> scan;
  std::size_t next_scan = 0;
  Phase phase = Phase::scan;

  // A probe halves [usable, towards] where `towards` failed or did not close.
  double probe_usable = 0, probe_towards = 0;
  int probe_steps = 0;

  // The bracket: lo misses (or fails), hi meets.
  double lo = 0, hi = 0;
  gsl_root_fsolver* solver = nullptr;
  bool solver_set = false;  // the solver holds the bracket [lo, hi] and its history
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
    RunReport run = solve_run(s, quiet);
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

  void finish() {
    phase = Phase::done;
    result.points = sorted();
    if (result.found) {
      result.reason.clear();
    } else {
      result.run.reset();
      result.reason = cap_reason();
    }
  }

  // The cheapest run that meets the target is known: bracket it with the dearest run below it
  // (which misses) and close in.
  void start_bracket() {
    hi = *result.found;
    std::optional<double> below;
    for (const TargetPoint& p : result.points)
      if (p.value < hi && (!below || p.value > *below)) below = p.value;
    if (!below) return finish();  // the bottom of the range meets it
    lo = *below;
    phase = Phase::bracket;
    solver_set = false;
    if (bracket_closed()) finish();
  }

  bool bracket_closed() const {
    if (integer()) return hi - lo <= 1;
    const TargetPoint* p = find(hi);
    if (p && p->meets && margin(p->target) <= kTargetTolerance) return true;
    return hi - lo <= value_tolerance(result.request.vary) || brent_steps >= kMaxBrentSteps;
  }

  // One run inside the bracket: Brent's method while both ends close (the target is a smooth
  // function there), halving where one end fails or does not close, or for the stages.
  void bracket_step() {
    ++brent_steps;
    const int before = result.evaluations;
    const TargetPoint* low = find(lo);
    if (!integer() && low && low->usable) {
      if (!solver_set) {
        if (!solver) solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
        fn.function = [](double v, void* ctx) { return static_cast<State*>(ctx)->brent_value(v); };
        fn.params = this;
        // Both ends are evaluated already: setting the solver makes no run.
        solver_set = solver && gsl_root_fsolver_set(solver, &fn, lo, hi) == GSL_SUCCESS;
      }
      if (!solver_set || gsl_root_fsolver_iterate(solver) != GSL_SUCCESS) solver_set = false;
    }
    if (result.evaluations == before) {  // no Brent step was made: halve
      solver_set = false;
      evaluate(integer() ? std::floor((lo + hi) / 2) : (lo + hi) / 2);
    }
    if (result.evaluations > before) {
      const TargetPoint& p = result.points.back();
      if (p.meets && p.value < hi)
        hi = p.value;
      else if (!p.meets && p.value > lo && p.value < hi)
        lo = p.value;
      // Brent's method holds an unusable run as a made-up value: go on by halving.
      if (!p.usable) solver_set = false;
    }
    if (bracket_closed()) finish();
  }

  void start_probe(double usable, double towards) {
    phase = Phase::probe;
    probe_usable = usable;
    probe_towards = towards;
    probe_steps = 0;
    if (!probe_open()) after_probe();
  }

  bool probe_open() const {
    const double width = std::fabs(probe_towards - probe_usable);
    return probe_steps < kProbeSteps &&
           (integer() ? width > 1 : width > value_tolerance(result.request.vary));
  }

  void after_probe() {
    if (result.found) return start_bracket();
    finish();
  }

  void after_scan() {
    const std::vector<TargetPoint> s = sorted();
    if (result.found) {
      // A run that fails or does not close between the last run that misses and the first that
      // meets may hide a cheaper run that meets just before it: probe that side first.
      std::size_t first = 0;
      while (s[first].value != *result.found) ++first;
      std::optional<std::size_t> miss;
      for (std::size_t i = 0; i < first; ++i)
        if (s[i].usable) miss = i;
      if (miss && *miss + 1 < first) return start_probe(s[*miss].value, s[*miss + 1].value);
      return start_bracket();
    }
    // Nothing meets it: the best run may sit beside runs that fail, where a run between could
    // do better; probe towards them.
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].usable && (!best || margin(s[i].target) > margin(s[*best].target))) best = i;
    if (!best) return finish();
    if (*best + 1 < s.size() && !s[*best + 1].usable)
      return start_probe(s[*best].value, s[*best + 1].value);
    if (*best > 0 && !s[*best - 1].usable) return start_probe(s[*best].value, s[*best - 1].value);
    finish();
  }

  void probe_step() {
    double mid = (probe_usable + probe_towards) / 2;
    if (integer()) mid = std::round(mid);
    const TargetPoint& p = evaluate(mid);
    ++probe_steps;
    if (p.meets) return start_bracket();
    if (p.usable)
      probe_usable = mid;
    else
      probe_towards = mid;
    if (!probe_open()) after_probe();
  }

  void step() {
    switch (phase) {
      case Phase::scan:
        evaluate(scan[next_scan++]);
        if (next_scan == scan.size()) after_scan();
        break;
      case Phase::probe:
        probe_step();
        break;
      case Phase::bracket:
        bracket_step();
        break;
      case Phase::done:
        break;
    }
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
      return "no run with " + range_text(vary, result.range) + " closes: " + unusable_words(s[0]);
    }
    const TargetPoint& b = s[*best];
    std::string text = key +
                       (rq.key == TargetKey::xD ? " reaches at most " : " goes no lower than ") +
                       composition_text(b.target) + " with " + range_text(vary, result.range) +
                       " (at " + target_setting_text(vary, b.value) + "); ";
    const BinarySystem& sys = *find_system(base.system);
    const std::optional<Azeotrope> az =
        rq.key == TargetKey::xD ? find_azeotrope(sys) : std::optional<Azeotrope>{};
    const std::string azeotrope_words =
        az ? "the azeotrope at x = " + fixed_text(az->x, 3) + " caps it" : "";
    if (az && rq.value >= az->x) return text + azeotrope_words;
    // Runs beyond the best one that fail or do not close.
    auto beyond = [&](bool above) -> std::optional<std::string> {
      const std::size_t i = *best;
      if (above ? i + 1 >= s.size() : i == 0) return std::nullopt;
      const TargetPoint& next = s[above ? i + 1 : i - 1];
      if (next.usable) return std::nullopt;
      bool all = true;
      for (std::size_t j = 0; j < s.size(); ++j)
        if ((above ? j > i : j < i) && s[j].usable) all = false;
      const std::string verb = next.failure != FailureCause::none ? "fails" : "does not close";
      return std::string(all ? "every run " : "the runs just ") + (above ? "above " : "below ") +
             target_setting_text(vary, b.value) + " " +
             (all               ? verb
              : verb == "fails" ? "fail"
                                : "do not close") +
             ": " + unusable_words(next);
    };
    if (auto w = beyond(true)) return text + *w;
    if (auto w = beyond(false)) return text + *w;
    const bool at_top = b.value >= result.range.maximum.value;
    const bool at_bottom = b.value <= result.range.minimum.value;
    if (az && at_top && b.target >= az->x - 0.05) return text + azeotrope_words;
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
    st.phase = State::Phase::done;
    st.result.reason = target_request_problem(base, request);
    return;
  }
  st.result.range = setting_range(*ranges, request.vary);
  const double from = st.result.range.minimum.value, to = st.result.range.maximum.value;
  const int points = request.vary == Setting::stages
                         ? std::min(kStageScanPoints, static_cast<int>(to - from) + 1)
                         : kScanPoints;
  st.scan = sweep_values(request.vary, from, to, points);
  if (st.scan.empty()) st.finish();
}

TargetSearch::~TargetSearch() = default;

bool TargetSearch::done() const {
  return state_->phase == State::Phase::done;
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
  if (r.request.vary == Setting::reboiler_power_kW) panel.xlabel += " (kW)";
  panel.ylabel = key;
  panel.xlim = {r.range.minimum.value, r.range.maximum.value};
  panel.xticks_whole = r.request.vary == Setting::stages;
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
  j["found"] = !r.found                                 ? nlohmann::json()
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
