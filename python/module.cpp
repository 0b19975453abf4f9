// The compiled part of the Python package `velmora`: runs, batches of runs, sweeps and phase
// diagrams through the same column functions as the window and the batch tool. The settings
// arrive as texts (the package writes numbers with Python's shortest round-trip repr), so that
// they are read and range-checked exactly as a cases file is.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/batch_session.hpp"
#include "cli/design_insight_json.hpp"
#include "column/case_check.hpp"
#include "column/column_limits.hpp"
#include "column/figure.hpp"
#include "column/phase_diagram.hpp"
#include "column/run.hpp"
#include "column/run_record.hpp"
#include "column/sweep.hpp"
#include "column/target_design.hpp"
#include "platform/plot.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/numerics.hpp"

namespace py = pybind11;

namespace velmora::python {

namespace {

using Numbers = std::array<std::string, kCaseNumbers>;

std::array<std::string_view, kCaseNumbers> views(const Numbers& numbers) {
  std::array<std::string_view, kCaseNumbers> v;
  for (std::size_t i = 0; i < kCaseNumbers; ++i) v[i] = numbers[i];
  return v;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
  return text;
}

// The settings of a case, or ValueError with the batch tool's messages. Settings given as
// keywords are no columns: their messages name the setting.
CheckedCase checked_or_throw(const std::string& system, const std::string& mode,
                             const Numbers& numbers, bool keywords = true) {
  CheckedCase c = check_case(system, mode, views(numbers));
  if (c.problems.empty()) return c;
  if (keywords)
    for (std::string& p : c.problems)
      if (p.starts_with("column \"")) p.replace(0, 6, "setting");
  throw py::value_error(joined(c.problems));
}

// Solves made by this process: lets the tests see that a pickled run comes back unsolved.
std::atomic<long long> solves_made{0};

// A JSON value as Python objects: null None, numbers int or float, arrays lists, objects dicts.
py::object to_python(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return py::none();
    case nlohmann::json::value_t::boolean:
      return py::bool_(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return py::int_(j.get<long long>());
    case nlohmann::json::value_t::number_unsigned:
      return py::int_(j.get<unsigned long long>());
    case nlohmann::json::value_t::number_float:
      return py::float_(j.get<double>());
    case nlohmann::json::value_t::string:
      return py::str(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
      py::list list(j.size());
      for (std::size_t i = 0; i < j.size(); ++i) list[i] = to_python(j[i]);
      return list;
    }
    case nlohmann::json::value_t::object: {
      py::dict dict;
      for (const auto& [key, value] : j.items()) dict[py::str(key)] = to_python(value);
      return dict;
    }
    default:
      return py::none();
  }
}

py::array_t<double> array_of(const std::vector<double>& v) {
  return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
}

py::object optional_int(const std::optional<int>& v) {
  return v ? py::object(py::int_(*v)) : py::object(py::none());
}

// One run with its diagnostic lines and, when usable, its column limits.
struct Run {
  RunReport report;
  std::optional<ColumnLimits> limits;
  std::string log;
  int run_number = 1;
  std::optional<TargetResult> target;  // of a design to a target, without its runs

  double usable(double v) const { return report.failed ? NAN : v; }
  // A target no value meets: the run at the case's own settings, which is no run of a session.
  bool unmet() const { return target && !target->found; }
  nlohmann::json record() const {
    nlohmann::json j = run_record(report, run_number, limits ? &*limits : nullptr);
    if (target) {
      if (unmet()) j["run"] = nullptr;
      j["target"] = target_record(*target);
    }
    return j;
  }
};

// A row the batch's solve_row solved, as the package's Run. No Python object is touched here.
Run run_of(batch::SolvedRow&& solved) {
  Run run;
  run.report = std::move(solved.report);
  run.limits = std::move(solved.limits);
  run.log = std::move(solved.diagnostics);
  run.target = std::move(solved.target);
  return run;
}

// Solves the settings as the batch tool solves a row: the run and, when usable, its limits.
Run solve(const SimulationSettings& settings) {
  ++solves_made;
  batch::CaseRow row;
  row.settings = settings;
  return run_of(batch::solve_row(row, false, true));
}

Run run_case(const std::string& system, const std::string& mode, const Numbers& numbers) {
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  py::gil_scoped_release unlocked;
  return solve(c.settings);
}

// The stages of a run, top to bottom: number, liquid x, vapour y, temperature (degC), section
// and the stage's efficiency. A stage's section (and so its efficiency) is chosen by the liquid
// of the stage above it, as the stage model steps: rectifying while that liquid lies above the
// operating lines' intersection. The efficiency is read back from the stepped staircase: the
// share of the way from the liquid above to the equilibrium liquid of the stage's vapour.
py::dict stage_table(const Run& run) {
  const RunReport& r = run.report;
  const std::size_t n = r.failed ? 0 : r.xT.size();
  std::vector<int> stage(n);
  std::vector<double> efficiency(n);
  py::list section(n);
  for (std::size_t k = 0; k < n; ++k) {
    stage[k] = static_cast<int>(k) + 1;
    const double x_above = k == 0 ? r.state.xD : r.xT[k - 1];
    const bool rectifying = k == 0 || x_above > r.state.xint[0];
    section[k] = rectifying ? "rectifying" : "stripping";
    const double x_equilibrium = dew_point(*r.sys, r.yT[k], kColumnPressure_mmHg)[1];
    efficiency[k] = (x_above - r.xT[k]) / (x_above - x_equilibrium);
  }
  py::dict out;
  out["stage"] = py::array_t<int>(static_cast<py::ssize_t>(n), stage.data());
  out["x"] = array_of(r.failed ? std::vector<double>{} : r.xT);
  out["y"] = array_of(r.failed ? std::vector<double>{} : r.yT);
  out["T"] = array_of(r.failed ? std::vector<double>{} : r.TT);
  out["section"] = section;
  out["efficiency"] = array_of(efficiency);
  return out;
}

// The target of a design as the package hands it: "xD"/"xB", the wanted value, "R"/"Na"/"RP".
struct TargetInput {
  std::string key;
  double value = 0;
  std::string vary;
};

// The request, or the reason it is none.
std::optional<TargetRequest> target_request(const TargetInput& t, std::string& problem) {
  const auto key = target_key_from(t.key);
  const auto vary = target_vary_from(t.vary);
  if (!key)
    problem = "target \"" + echo_text(t.key) + "\": xD or xB";
  else if (!vary)
    problem = "vary \"" + echo_text(t.vary) + "\": R, Na or RP";
  else if (!(t.value > 0 && t.value < 1))
    problem = "value " + number_text(t.value) + ": a mole fraction between 0 and 1";
  if (!problem.empty()) return std::nullopt;
  return TargetRequest{*key, t.value, *vary};
}

TargetRequest target_request_or_throw(const TargetInput& t) {
  std::string problem;
  const auto request = target_request(t, problem);
  if (!request) throw py::value_error(problem);
  return *request;
}

// Raises what a signal handler raised (Ctrl-C: KeyboardInterrupt). Called without the GIL.
void check_signals_unlocked() {
  py::gil_scoped_acquire locked;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The search one forward run at a time, signals checked between runs, then the run at the
// value found (at the settings given when none meets it): what solve_row does for a row with a
// target, stoppable. Called without the GIL.
Run solve_to_target(const SimulationSettings& settings, const TargetRequest& request) {
  ++solves_made;
  TargetSearch search(settings, request);
  while (!search.done()) {
    check_signals_unlocked();
    search.step();
  }
  TargetResult result = search.result();
  batch::CaseRow row;
  row.settings = settings;
  if (result.found) set_setting(row.settings, request.vary, *result.found);
  result.points.clear();
  result.run.reset();
  Run run = run_of(batch::solve_row(row, false, true));
  run.target = std::move(result);
  return run;
}

Run design_case(const std::string& system, const std::string& mode, const Numbers& numbers,
                const TargetInput& target) {
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  const TargetRequest request = target_request_or_throw(target);
  py::gil_scoped_release unlocked;
  return solve_to_target(c.settings, request);
}

// ---- Pickling: a run's whole solution as plain Python values, and back ----
//
// The state holds everything the run's properties, record, stage table and figure read, so a
// run comes back without solving. The settings and the target's request are not in it: they
// travel beside it and are checked on load.

nlohmann::json from_python(const py::handle& o) {
  if (o.is_none()) return nullptr;
  if (py::isinstance<py::bool_>(o)) return o.cast<bool>();
  if (py::isinstance<py::int_>(o)) return o.cast<long long>();
  if (py::isinstance<py::float_>(o)) return o.cast<double>();
  if (py::isinstance<py::str>(o)) return o.cast<std::string>();
  if (py::isinstance<py::list>(o) || py::isinstance<py::tuple>(o)) {
    nlohmann::json a = nlohmann::json::array();
    for (const py::handle item : o) a.push_back(from_python(item));
    return a;
  }
  if (py::isinstance<py::dict>(o)) {
    nlohmann::json d = nlohmann::json::object();
    for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(o))
      d[key.cast<std::string>()] = from_python(value);
    return d;
  }
  throw py::type_error("the pickled run holds a " +
                       std::string(py::str(o.get_type().attr("__name__"))) +
                       " where numbers, texts and lists belong");
}

// NaN and infinities stay numbers here (the record writes them as null).
nlohmann::json raw_numbers(const std::vector<double>& v) {
  nlohmann::json a = nlohmann::json::array();
  for (double x : v) a.push_back(x);
  return a;
}

nlohmann::json number_json(const Number& n) {
  return {n.value, n.is_integer};
}
Number number_from(const nlohmann::json& j) {
  return {j.at(0).get<double>(), j.at(1).get<bool>()};
}

nlohmann::json optional_json(const std::optional<int>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
std::optional<int> optional_from(const nlohmann::json& j) {
  return j.is_null() ? std::nullopt : std::optional<int>(j.get<int>());
}

nlohmann::json state_of(const Run& run) {
  const RunReport& r = run.report;
  nlohmann::json j;
  j["xB_check"] = r.xB_check;
  j["failed"] = r.failed;
  j["failure"] = static_cast<int>(r.failure);
  j["closed"] = r.closed;
  j["closure"] = static_cast<int>(r.closure);
  j["jump"] =
      r.jump ? nlohmann::json{r.jump->stage, r.jump->xint_x, r.jump->xB_other, r.jump->miss_other}
             : nlohmann::json(nullptr);
  j["closing_change"] = r.closing_change;
  j["search_evaluations"] = r.search_evaluations;
  j["warnings"] = r.warnings;
  j["xB"] = r.xB;
  const ColumnState& st = r.state;
  j["state"] = {st.Vb, st.V, st.D, st.L, st.B, st.Lb, st.lambdaB, st.xD, st.xint[0], st.xint[1]};
  j["xp"] = raw_numbers(st.xp);
  j["yp"] = raw_numbers(st.yp);
  j["feed"] = {r.feed.F, r.feed.TbF, r.feed.q};
  j["xT"] = raw_numbers(r.xT);
  j["yT"] = raw_numbers(r.yT);
  j["TT"] = raw_numbers(r.TT);
  j["xpe"] = raw_numbers(r.xpe);
  j["ype"] = raw_numbers(r.ype);
  j["ideal_complete"] = r.ideal_complete;
  j["ideal_steps"] = r.ideal_steps;
  j["duties"] = {r.Qc, r.Qr};
  j["NRatio"] = r.NRatio;
  j["feed_stage"] = r.feed_stage;
  j["runtime"] = r.runtime_s;
  if (run.limits) {
    const ColumnLimits& l = *run.limits;
    j["limits"] = {{"reflux", {l.reflux.R_min, l.reflux.pinch_x}},
                   {"pinch_kind", static_cast<int>(l.reflux.kind)},
                   {"R", l.R},
                   {"R_over_R_min", l.R_over_R_min},
                   {"N_min", optional_json(l.N_min)},
                   {"ideal_stages", optional_json(l.ideal_stages)},
                   {"overall_efficiency", l.overall_efficiency},
                   {"below_minimum_reflux", l.below_minimum_reflux},
                   {"degenerate", l.degenerate}};
  } else {
    j["limits"] = nullptr;
  }
  if (run.target) {
    const TargetResult& t = *run.target;
    j["target"] = {{"range", {number_json(t.range.minimum), number_json(t.range.maximum)}},
                   {"found", t.found ? nlohmann::json(*t.found) : nlohmann::json(nullptr)},
                   {"reason", t.reason},
                   {"evaluations", t.evaluations}};
  } else {
    j["target"] = nullptr;
  }
  j["run"] = run.run_number;
  j["log"] = run.log;
  return j;
}

template <typename Enum>
Enum enum_from(const nlohmann::json& j, Enum last) {
  const int v = j.get<int>();
  if (v < 0 || v > static_cast<int>(last)) throw std::out_of_range("an unknown kind");
  return static_cast<Enum>(v);
}

// The run a state describes, for settings (and a target request) already checked.
Run run_from_state(const SimulationSettings& settings, const std::optional<TargetRequest>& request,
                   const nlohmann::json& j) {
  if ((j.at("target").is_null()) != !request)
    throw std::invalid_argument("the target does not match the stored search");
  Run run;
  RunReport& r = run.report;
  r.settings = settings;
  r.sys = find_system(settings.system);
  r.xB_check = j.at("xB_check").get<double>();
  r.failed = j.at("failed").get<bool>();
  r.failure = enum_from(j.at("failure"), FailureCause::does_not_close);
  r.closed = j.at("closed").get<bool>();
  r.closure = enum_from(j.at("closure"), Closure::open);
  if (const auto& jump = j.at("jump"); !jump.is_null())
    r.jump = ClosureJump{jump.at(0).get<int>(), jump.at(1).get<double>(), jump.at(2).get<double>(),
                         jump.at(3).get<double>()};
  r.closing_change = j.at("closing_change").get<std::string>();
  r.search_evaluations = j.at("search_evaluations").get<int>();
  r.warnings = j.at("warnings").get<std::vector<std::string>>();
  r.xB = j.at("xB").get<double>();
  const auto& st = j.at("state");
  ColumnState& s = r.state;
  double* fields[] = {&s.Vb, &s.V,       &s.D,  &s.L,       &s.B,
                      &s.Lb, &s.lambdaB, &s.xD, &s.xint[0], &s.xint[1]};
  if (st.size() != std::size(fields)) throw std::invalid_argument("a short column state");
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = st.at(i).get<double>();
  s.xp = j.at("xp").get<std::vector<double>>();
  s.yp = j.at("yp").get<std::vector<double>>();
  const auto& feed = j.at("feed");
  r.feed =
      FeedCondition{feed.at(0).get<double>(), feed.at(1).get<double>(), feed.at(2).get<double>()};
  r.xT = j.at("xT").get<std::vector<double>>();
  r.yT = j.at("yT").get<std::vector<double>>();
  r.TT = j.at("TT").get<std::vector<double>>();
  r.xpe = j.at("xpe").get<std::vector<double>>();
  r.ype = j.at("ype").get<std::vector<double>>();
  r.ideal_complete = j.at("ideal_complete").get<bool>();
  r.ideal_steps = j.at("ideal_steps").get<int>();
  r.Qc = j.at("duties").at(0).get<double>();
  r.Qr = j.at("duties").at(1).get<double>();
  r.NRatio = j.at("NRatio").get<double>();
  r.feed_stage = j.at("feed_stage").get<int>();
  r.runtime_s = j.at("runtime").get<double>();
  // The figure and the stage table index the profiles by the number of stages.
  const auto stages = static_cast<std::size_t>(settings.stages);
  if (!r.failed && (r.xT.size() != stages || r.yT.size() != stages || r.TT.size() != stages ||
                    s.xp.size() != 2 * stages + 1 || s.yp.size() != 2 * stages + 1 ||
                    r.xpe.size() != r.ype.size()))
    throw std::invalid_argument("profiles of another number of stages");
  if (const auto& l = j.at("limits"); !l.is_null()) {
    ColumnLimits limits;
    limits.reflux.R_min = l.at("reflux").at(0).get<double>();
    limits.reflux.pinch_x = l.at("reflux").at(1).get<double>();
    limits.reflux.kind = enum_from(l.at("pinch_kind"), PinchKind::stripping);
    limits.R = l.at("R").get<double>();
    limits.R_over_R_min = l.at("R_over_R_min").get<double>();
    limits.N_min = optional_from(l.at("N_min"));
    limits.ideal_stages = optional_from(l.at("ideal_stages"));
    limits.overall_efficiency = l.at("overall_efficiency").get<double>();
    limits.below_minimum_reflux = l.at("below_minimum_reflux").get<bool>();
    limits.degenerate = l.at("degenerate").get<bool>();
    run.limits = limits;
  }
  if (const auto& t = j.at("target"); !t.is_null()) {
    TargetResult result;
    result.request = *request;
    result.range = Range{number_from(t.at("range").at(0)), number_from(t.at("range").at(1))};
    if (!t.at("found").is_null()) result.found = t.at("found").get<double>();
    result.reason = t.at("reason").get<std::string>();
    result.evaluations = t.at("evaluations").get<int>();
    run.target = std::move(result);
  }
  run.run_number = j.at("run").get<int>();
  run.log = j.at("log").get<std::string>();
  return run;
}

// A number for the model this build solves: the records of every system's default run and
// points of its phase diagram. Two builds with the same version and digest give the same runs.
const std::string& model_digest() {
  static const std::string digest = [] {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    const auto add = [&h](std::string_view text) {
      for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
      }
    };
    // The built-ins stand for the model: the library's pairs run the same code.
    for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
      SimulationSettings s;
      s.system = std::string(sys->name);
      s.mode = std::string(kLabMode);
      for (const SettingInfo& info : kSettingTable)
        set_setting(s, info.setting, setting_default(*sys, info.setting).value);
      batch::CaseRow row;
      row.settings = s;
      nlohmann::json record = run_of(batch::solve_row(row, false, true)).record();
      record.erase("runtime");
      add(record.dump());
      const PhaseDiagram d = phase_diagram(*sys, 8);
      for (const auto* v : {&d.x, &d.T_bubble, &d.y, &d.T_dew}) add(raw_numbers(*v).dump());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string(text);
  }();
  return digest;
}

// A pickled run back, its settings and target checked as a call's are. `trusted`: the state
// comes from a build of this version and model digest, and is taken as it is. Otherwise the
// run is solved again (designed again for a target) and refused where this build's results
// differ from the stored ones.
Run restored_run(const std::string& system, const std::string& mode, const Numbers& numbers,
                 std::optional<TargetInput> target, const py::dict& state, bool trusted) {
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  std::optional<TargetRequest> request;
  if (target) request = target_request_or_throw(*target);
  Run stored;
  try {
    stored = run_from_state(c.settings, request, from_python(state));
  } catch (const nlohmann::json::exception& e) {
    throw py::value_error(std::string("the pickled run is damaged: ") + e.what());
  } catch (const std::logic_error& e) {
    throw py::value_error(std::string("the pickled run is damaged: ") + e.what());
  }
  if (trusted) return stored;
  Run run;
  {
    py::gil_scoped_release unlocked;
    run = request ? solve_to_target(c.settings, *request) : solve(c.settings);
  }
  run.run_number = stored.run_number;
  run.report.runtime_s = stored.report.runtime_s;
  run.log = stored.log;
  if (run.record() != stored.record())
    throw py::value_error(
        "the pickled run's results differ from this build's: it was made by another version of "
        "velmora or of its model");
  return run;
}

py::bytes png_bytes(const plot::Figure& figure, int width, int height);
void check_size(int width, int height);

// The figure of a usable run as PNG bytes of width x height pixels.
py::bytes figure_png(const Run& run, int width, int height) {
  if (run.report.failed) throw py::value_error("the run failed: it has no figure");
  check_size(width, height);
  py::gil_scoped_release unlocked;
  return png_bytes(build_figure(figure_data(run.report)), width, height);
}

// Where the plotting layer put the run's figure at width x height pixels: per panel the axes,
// the legend and note boxes as [x, y, w, h] and every drawn marker and line vertex as [x, y],
// in pixels from the top left, to check that no box hides a point.
py::dict figure_layout(const Run& run, int width, int height) {
  if (run.report.failed) throw py::value_error("the run failed: it has no figure");
  check_size(width, height);
  plot::FigureLayout layout;
  {
    py::gil_scoped_release unlocked;
    layout = plot::figure_layout(build_figure(figure_data(run.report)), width, height);
  }
  auto list_of = [](const auto& rows) {
    py::list out;
    for (const auto& row : rows) {
      py::list values;
      for (double v : row) values.append(v);
      out.append(values);
    }
    return out;
  };
  py::list panels;
  for (const plot::PanelLayout& p : layout.panels) {
    py::dict panel;
    panel["axes"] = list_of(std::vector{p.axes})[0];
    panel["legends"] = list_of(p.legends);
    panel["notes"] = list_of(p.notes);
    panel["points"] = list_of(p.points);
    panels.append(panel);
  }
  py::dict out;
  out["panels"] = panels;
  return out;
}

// A figure drawn at width x height pixels as PNG bytes, made in memory. Fonts or memory the
// system refuses end in an exception, never in the end of the interpreter.
py::bytes png_bytes(const plot::Figure& figure, int width, int height) {
  std::string bytes;
  try {
    bytes = plot::encode_png(plot::render(figure, width, height));
  } catch (const std::system_error& e) {
    throw std::runtime_error(std::string("cannot draw the figure: ") + e.what() +
                             " (the process's limit on threads or memory, ulimit -u or -v)");
  }
  py::gil_scoped_acquire locked;
  return py::bytes(bytes);
}

// The most points a series of plot_png draws per pixel of the picture's width: the first,
// lowest, highest and last of each pixel column, which draw the same line as all of them.
constexpr std::size_t kPointsPerColumn = 4;

// A line series of more points than that, its x in order, is thinned to them, so that a long
// noisy series costs time in proportion to its length (a line crossing itself everywhere
// costs the drawing library far more). Any other series of more points is refused. Ctrl-C is
// looked for as it goes.
void thin_series(plot::Series& s, const plot::Range& xr, int width) {
  const std::size_t n = s.x.size();
  const std::size_t most = kPointsPerColumn * static_cast<std::size_t>(width);
  if (n <= most) return;
  const std::string count = std::to_string(n) + " points";
  if (s.marker != plot::Marker::none)
    throw py::value_error("a series of " + count + " with markers: at most " +
                          std::to_string(most) +
                          " (4 per pixel of the width) are drawn; thin it first");
  if (s.line == plot::LineStyle::none) {
    s.x.clear();
    s.y.clear();
    return;
  }
  double last_x = -INFINITY;
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 0xFFFF) == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (std::isnan(s.x[i])) continue;
    if (s.x[i] < last_x)
      throw py::value_error("a line of " + count + " whose x values are not in order: at most " +
                            std::to_string(most) +
                            " (4 per pixel of the width) are drawn; sort or thin it first");
    last_x = s.x[i];
  }
  std::vector<double> x, y;
  x.reserve(most + 16);
  y.reserve(most + 16);
  const double span = xr.hi - xr.lo;
  std::size_t first = 0, low = 0, high = 0, last = 0;
  long column = 0;
  bool open = false;
  const auto flush = [&] {
    if (!open) return;
    std::size_t kept[4] = {first, low, high, last};
    std::sort(kept, kept + 4);
    for (std::size_t k = 0; k < 4; ++k)
      if (k == 0 || kept[k] != kept[k - 1]) {
        x.push_back(s.x[kept[k]]);
        y.push_back(s.y[kept[k]]);
      }
    open = false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 0xFFFF) == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
      // A gap in the line stays a gap, once.
      flush();
      if (x.empty() || std::isfinite(x.back())) {
        x.push_back(NAN);
        y.push_back(NAN);
      }
      continue;
    }
    const double at = std::floor((s.x[i] - xr.lo) / span * width);
    const long c = static_cast<long>(std::clamp(at, -1.0, static_cast<double>(width)));
    if (open && c != column) flush();
    if (!open) {
      open = true;
      column = c;
      first = low = high = i;
    }
    if (s.y[i] < s.y[low]) low = i;
    if (s.y[i] > s.y[high]) high = i;
    last = i;
  }
  flush();
  s.x = std::move(x);
  s.y = std::move(y);
}

void check_size(int width, int height) {
  if (width < 16 || height < 16 || width > 10000 || height > 10000)
    throw py::value_error("figure size " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: each side must be 16 to 10000");
}

// One panel of line series in the program's plot style, for notebooks: series are dicts with
// x, y and optionally label, line ("solid", "dashed", "none"), marker ("none", "circle",
// "square", "diamond", "cross") and colour ("#RRGGBB").
py::bytes plot_png(const py::list& series, const std::string& title, const std::string& xlabel,
                   const std::string& ylabel, std::optional<std::pair<double, double>> xlim,
                   std::optional<std::pair<double, double>> ylim, int width, int height) {
  check_size(width, height);
  plot::Panel panel;
  panel.title = title;
  panel.xlabel = xlabel;
  panel.ylabel = ylabel;
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (const py::handle item : series) {
    if (!py::isinstance<py::dict>(item))
      throw py::type_error("a series is a dict with x and y, not " +
                           std::string(py::str(item.get_type().attr("__name__"))));
    const py::dict d = py::reinterpret_borrow<py::dict>(item);
    if (!d.contains("x") || !d.contains("y")) throw py::value_error("a series needs x and y");
    plot::Series s;
    std::string line = "solid", marker = "none";
    try {
      if (d.contains("line")) line = d["line"].cast<std::string>();
      if (d.contains("marker")) marker = d["marker"].cast<std::string>();
      s.x = d["x"].cast<std::vector<double>>();
      s.y = d["y"].cast<std::vector<double>>();
      if (d.contains("label")) s.label = d["label"].cast<std::string>();
      if (d.contains("colour")) s.colour = d["colour"].cast<std::string>();
    } catch (const py::cast_error&) {
      throw py::type_error(
          "a series' x and y are sequences of numbers; label, colour, line and marker texts");
    }
    if (s.x.size() != s.y.size()) throw py::value_error("a series needs as many x as y values");
    if (!s.colour.empty() && !plot::parse_colour(s.colour))
      throw py::value_error("colour \"" + echo_text(s.colour) +
                            "\" is not #RRGGBB or a colour name");
    if (line == "solid")
      s.line = plot::LineStyle::solid;
    else if (line == "dashed")
      s.line = plot::LineStyle::dashed;
    else if (line == "none")
      s.line = plot::LineStyle::none;
    else
      throw py::value_error("line \"" + echo_text(line) + "\": solid, dashed or none");
    if (marker == "none")
      s.marker = plot::Marker::none;
    else if (marker == "circle")
      s.marker = plot::Marker::circle;
    else if (marker == "square")
      s.marker = plot::Marker::square;
    else if (marker == "diamond")
      s.marker = plot::Marker::thin_diamond;
    else if (marker == "cross")
      s.marker = plot::Marker::cross;
    else
      throw py::value_error("marker \"" + echo_text(marker) +
                            "\": none, circle, square, diamond or cross");
    for (int axis = 0; axis < 2; ++axis)
      for (double v : axis == 0 ? s.x : s.y)
        if (std::isfinite(v)) {
          lo[axis] = std::min(lo[axis], v);
          hi[axis] = std::max(hi[axis], v);
        }
    if (!s.label.empty()) panel.legend = plot::Corner::upper_right;
    panel.series.push_back(std::move(s));
  }
  auto range = [&](int axis, const std::optional<std::pair<double, double>>& given) {
    if (given) return plot::Range{given->first, given->second};
    if (!(lo[axis] < hi[axis]))
      return plot::Range{std::isfinite(lo[axis]) ? lo[axis] - 1 : 0,
                         std::isfinite(hi[axis]) ? hi[axis] + 1 : 1};
    const double pad = 0.05 * (hi[axis] - lo[axis]);
    return plot::Range{lo[axis] - pad, hi[axis] + pad};
  };
  panel.xlim = range(0, xlim);
  panel.ylim = range(1, ylim);
  for (plot::Series& s : panel.series) thin_series(s, panel.xlim, width);
  // Checked before anything is drawn: a range of no usable span is an error of the caller's.
  const auto shown = [](double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  for (const auto& [name, r] : {std::pair{"x", panel.xlim}, std::pair{"y", panel.ylim}})
    if (const auto problem = plot::range_problem(r.lo, r.hi))
      throw py::value_error(std::string(name) + " axis from " + shown(r.lo) + " to " + shown(r.hi) +
                            ": " + *problem);
  plot::Figure figure;
  figure.width_in = width / 100.0;
  figure.height_in = height / 100.0;
  figure.panels.push_back(std::move(panel));
  py::gil_scoped_release unlocked;
  return png_bytes(figure, width, height);
}

// One row of run_many as it arrives from the package: names already in their long form.
struct CaseInput {
  std::string system, mode;
  Numbers numbers;
  std::optional<TargetInput> target;
};

// Calls progress(done) at most every tenth of a second and at the end; raises what a signal
// handler raised (Ctrl-C: KeyboardInterrupt) as soon as it is seen.
class Progress {
 public:
  Progress(py::object callback, std::size_t total)
      : callback_(std::move(callback)), total_(total) {}
  void step(std::size_t done) {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (callback_.is_none()) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    callback_(done);
  }

 private:
  py::object callback_;
  std::size_t total_;
  std::chrono::steady_clock::time_point last_{};
};

// The batch tool's records for the cases, in order; a case that cannot run gives a record with
// its "error" text. The rows are solved as the batch tool solves them (OrderedRuns, on `jobs`
// threads with the GIL released) and numbered as one session numbers them: each usable run
// takes the next number. Signals are checked after every run.
py::list run_many(const std::vector<CaseInput>& cases, int jobs, py::object progress,
                  py::object stage_tables) {
  std::vector<CheckedCase> checked;
  std::vector<batch::CaseRow> rows;
  std::vector<std::size_t> case_of_row;
  {
    py::gil_scoped_release unlocked;
    checked.reserve(cases.size());
    for (const CaseInput& c : cases) {
      checked.push_back(check_case(c.system, c.mode, views(c.numbers)));
      std::optional<TargetRequest> target;
      if (c.target) {
        std::string problem;
        target = target_request(*c.target, problem);
        if (!problem.empty()) checked.back().problems.push_back(problem);
      }
      if (!checked.back().problems.empty()) continue;
      rows.emplace_back();
      rows.back().line = static_cast<int>(checked.size());
      rows.back().settings = checked.back().settings;
      rows.back().stages_as_read = checked.back().stages_as_read;
      rows.back().target = target;
      case_of_row.push_back(checked.size() - 1);
    }
  }
  if (jobs == 0) jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), rows.size()));
  std::vector<std::optional<Run>> runs(cases.size());
  Progress shown(std::move(progress), cases.size());
  const std::size_t refused = cases.size() - rows.size();  // counted as done from the start
  {
    std::optional<batch::OrderedRuns> ordered;
    {
      py::gil_scoped_release unlocked;
      // Fonts are set up while threads and memory are still free, so that a figure drawn
      // after the runs needs no thread of its own; refused, the figure says why when asked.
      try {
        plot::prepare_text();
      } catch (const std::system_error&) {
        // figure_png and plot_png report it when a figure is asked for
      }
      ordered.emplace(rows, jobs, false, true);
    }
    // Threads the system refuses: the process's limit on threads (ulimit -u) or on address
    // space (ulimit -v). With none started the caller asked for what cannot be had.
    constexpr const char* kLimits =
        ": the process has reached its limit on threads (ulimit -u) or on address space "
        "(ulimit -v)";
    if (jobs > 1 && ordered->workers() == 0)
      throw std::runtime_error("no worker thread could start (" + ordered->shortfall() + ")" +
                               kLimits + "; use fewer jobs");
    if (!ordered->shortfall().empty()) {
      const std::string text = ordered->shortfall() + kLimits;
      if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) throw py::error_already_set();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      {
        py::gil_scoped_release unlocked;
        runs[case_of_row[i]] = run_of(ordered->take(i));
      }
      shown.step(refused + i + 1);
    }
    if (rows.empty()) shown.step(cases.size());
  }
  std::vector<nlohmann::json> records(cases.size());
  {
    py::gil_scoped_release unlocked;
    int completed = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!runs[i]) {
        records[i] = {{"run", nullptr},
                      {"system", cases[i].system},
                      {"mode", cases[i].mode},
                      {"error", joined(checked[i].problems)}};
        continue;
      }
      runs[i]->run_number = completed + 1;
      if (!runs[i]->report.failed && !runs[i]->unmet()) ++completed;
      records[i] = runs[i]->record();
    }
  }
  py::list out(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) out[i] = to_python(records[i]);
  // The stages of every usable run, None in the place of the others.
  if (!stage_tables.is_none())
    for (std::size_t i = 0; i < cases.size(); ++i)
      stage_tables.attr("append")(runs[i] && !runs[i]->report.failed
                                      ? py::object(stage_table(*runs[i]))
                                      : py::object(py::none()));
  return out;
}

py::object number_object(const Number& n) {
  return n.is_integer ? py::object(py::int_(static_cast<long long>(n.value)))
                      : py::object(py::float_(n.value));
}

// The systems: names, the short form the package accepts, and per mode the ranges and defaults.
py::list systems() {
  py::list out;
  for (const BinarySystem* sys : all_systems()) {
    py::dict modes;
    for (const std::string_view mode : {kLabMode, kDesignMode}) {
      const InputRanges r = *input_ranges(mode, sys->name);
      py::dict ranges, defaults;
      for (const SettingInfo& info : kSettingTable) {
        const Range x = r.*info.range;
        ranges[py::str(std::string(info.key))] =
            py::make_tuple(number_object(x.minimum), number_object(x.maximum));
        const double d = setting_default(*sys, info.setting).value;
        defaults[py::str(std::string(info.key))] =
            info.whole ? py::object(py::int_(static_cast<long long>(d)))
                       : py::object(py::float_(d));
      }
      py::dict m;
      m["ranges"] = ranges;
      m["defaults"] = defaults;
      modes[py::str(std::string(mode))] = m;
    }
    py::dict s;
    s["name"] = std::string(sys->name);
    s["mvc"] = std::string(sys->mvc_symbol);
    s["components"] =
        py::make_tuple(std::string(sys->more_volatile.name), std::string(sys->less_volatile.name));
    s["modes"] = modes;
    out.append(s);
  }
  return out;
}

const BinarySystem& system_or_throw(const std::string& name) {
  if (const BinarySystem* sys = find_system(name)) return *sys;
  throw py::value_error("unknown system \"" + echo_text(name) + "\" (use " + system_names_text() +
                        ")");
}

py::dict phase_diagram_of(const std::string& system, int points) {
  const BinarySystem& sys = system_or_throw(system);
  if (points < 1 || points > 100000)
    throw py::value_error("points " + std::to_string(points) + ": a whole number from 1 to 100000");
  PhaseDiagram d;
  {
    py::gil_scoped_release unlocked;
    d = phase_diagram(sys, points);
  }
  py::dict out;
  out["system"] = std::string(sys.name);
  out["x"] = array_of(d.x);
  out["T_bubble"] = array_of(d.T_bubble);
  out["y"] = array_of(d.y);
  out["T_dew"] = array_of(d.T_dew);
  out["boiling_points"] = py::make_tuple(d.boiling_points[0], d.boiling_points[1]);
  if (d.azeotrope) {
    py::dict a;
    a["x"] = d.azeotrope->x;
    a["T"] = d.azeotrope->T_C;
    out["azeotrope"] = a;
  } else {
    out["azeotrope"] = py::none();
  }
  return out;
}

// A sweep of one setting: per point the swept value, failed, closed, xD, xB, D, B, Qc, Qr,
// R_min, R/R_min and the ideal stages, as a dict of lists; the settings, the system and the
// mode as checked. The base settings and both ends of the sweep are checked as a case is.
// Signals are checked after every point.
py::dict sweep(const std::string& system, const std::string& mode, const Numbers& base,
               const std::string& setting, const std::string& start, const std::string& stop,
               int points, py::object progress) {
  const std::optional<Setting> chosen = setting_of_key(setting);
  if (!chosen) {
    std::string names;
    for (const SettingInfo& info : kSettingTable)
      names += (names.empty() ? "" : ", ") + std::string(info.key);
    throw py::value_error("unknown setting \"" + echo_text(setting) + "\" (use " + names + ")");
  }
  const auto column = static_cast<std::size_t>(*chosen);
  if (points < 1 || points > kMaxSweepPoints)
    throw py::value_error("points " + std::to_string(points) + ": a whole number from 1 to " +
                          std::to_string(kMaxSweepPoints));
  const CheckedCase c = checked_or_throw(system, mode, base);
  double ends[2];
  for (int e = 0; e < 2; ++e) {
    Numbers at = base;
    at[column] = e == 0 ? start : stop;
    checked_or_throw(system, mode, at);
    ends[e] = *read_real(at[column]);
  }
  const auto values = sweep_values(*chosen, ends[0], ends[1], points);
  const EquilibriumCurve& curve = equilibrium_curve(*find_system(c.settings.system));
  std::vector<SweepPoint> swept;
  Progress shown(std::move(progress), values.size());
  for (double v : values) {
    {
      py::gil_scoped_release unlocked;
      swept.push_back(sweep_point(c.settings, *chosen, v, curve));
    }
    shown.step(swept.size());
  }
  py::list value, failed, closed, ideal;
  std::vector<double> columns[8];
  for (const SweepPoint& p : swept) {
    value.append(setting_info(*chosen).whole ? py::object(py::int_(static_cast<int>(p.value)))
                                             : py::object(py::float_(p.value)));
    failed.append(p.failed);
    closed.append(p.failed ? py::object(py::none()) : py::object(py::bool_(p.closed)));
    ideal.append(optional_int(p.ideal_stages));
    const double row[8] = {p.xD, p.xB, p.D,     p.B,
                           p.Qc, p.Qr, p.R_min, p.failed ? NAN : p.R_over_R_min};
    for (int i = 0; i < 8; ++i) columns[i].push_back(row[i]);
  }
  py::dict out;
  out[py::str(std::string(setting_key(*chosen)))] = value;
  out["failed"] = failed;
  out["closed"] = closed;
  const char* names[8] = {"xD", "xB", "D", "B", "Qc", "Qr", "R_min", "R_over_R_min"};
  for (int i = 0; i < 8; ++i) out[names[i]] = array_of(columns[i]);
  out["ideal_stages"] = ideal;
  RunReport held;
  held.settings = c.settings;
  out["settings"] = to_python(run_record(held, 1, nullptr)["settings"]);
  return out;
}

// Seconds per run of what velmora.run does in C++ (check, solve, column limits), `repeats`
// times, for the timing script: the binding's own cost is the difference.
std::vector<double> time_cpp_run(const std::string& system, const std::string& mode,
                                 const Numbers& numbers, int repeats) {
  std::vector<double> seconds;
  py::gil_scoped_release unlocked;
  for (int i = 0; i < repeats; ++i) {
    const auto start = RunClock::now();
    const CheckedCase c = check_case(system, mode, views(numbers));
    const Run run = solve(c.settings);
    seconds.push_back(std::chrono::duration<double>(RunClock::now() - start).count());
    if (run.log.empty()) seconds.back() = NAN;  // keeps the run from being optimised away
  }
  return seconds;
}

}  // namespace

}  // namespace velmora::python

namespace velmora::python {
void register_systems(py::module_& m);  // systems_binding.cpp
}

PYBIND11_MODULE(_core, m) {
  using namespace velmora;
  using namespace velmora::python;
  m.doc() = "Compiled core of velmora; use the package's functions, not these.";
  // As the programs do at start-up: a failed integral or root search gives its estimate
  // instead of GSL's default of aborting the interpreter.
  quiet_integration_errors();
  register_systems(m);

  py::class_<Run>(m, "Run",
                  "One run of the column: its settings, products, duties, profiles, column limits\n"
                  "and, for a design to a target, the search's outcome (run.target). Made by\n"
                  "velmora.run, velmora.design and run_many; read-only. Runs compare equal when\n"
                  "their records and diagnostic lines are the same, pickle and copy (the results\n"
                  "travel with the run) and show as their figure in a notebook.")
      .def_property_readonly("system", [](const Run& r) { return r.report.settings.system; })
      .def_property_readonly("mode", [](const Run& r) { return r.report.settings.mode; })
      .def_property_readonly("settings",
                             [](const Run& r) { return to_python(r.record()["settings"]); })
      .def_property_readonly("failed", [](const Run& r) { return r.report.failed; })
      // The window's sentence for a failed run; None for a run that passes.
      .def_property_readonly("failure_reason",
                             [](const Run& r) -> py::object {
                               if (!r.report.failed) return py::none();
                               return py::str(std::string(failure_reason(r.report.failure)));
                             })
      .def_property_readonly("closed", [](const Run& r) { return r.report.closed; })
      .def_property_readonly("xB_check", [](const Run& r) { return r.report.xB_check; })
      .def_property_readonly("warnings", [](const Run& r) { return r.report.warnings; })
      .def_property_readonly("xD", [](const Run& r) { return r.usable(r.report.state.xD); })
      .def_property_readonly("xB", [](const Run& r) { return r.usable(r.report.xB); })
      .def_property_readonly("D", [](const Run& r) { return r.usable(r.report.state.D); })
      .def_property_readonly("B", [](const Run& r) { return r.usable(r.report.state.B); })
      .def_property_readonly("Qc", [](const Run& r) { return r.usable(r.report.Qc); })
      .def_property_readonly("Qr", [](const Run& r) { return r.usable(r.report.Qr); })
      .def_property_readonly("feed_stage",
                             [](const Run& r) {
                               return r.report.failed ? py::object(py::none())
                                                      : py::object(py::int_(r.report.feed_stage));
                             })
      .def_property_readonly("R_min",
                             [](const Run& r) { return r.limits ? r.limits->reflux.R_min : NAN; })
      .def_property_readonly("pinch_x",
                             [](const Run& r) { return r.limits ? r.limits->reflux.pinch_x : NAN; })
      .def_property_readonly(
          "pinch_kind",
          [](const Run& r) {
            if (!r.limits || r.limits->reflux.kind == PinchKind::none)
              return py::object(py::none());
            return py::object(py::str(std::string(pinch_kind_name(r.limits->reflux.kind))));
          })
      .def_property_readonly("N_min",
                             [](const Run& r) {
                               return r.limits ? optional_int(r.limits->N_min)
                                               : py::object(py::none());
                             })
      .def_property_readonly("ideal_stages",
                             [](const Run& r) {
                               return r.limits ? optional_int(r.limits->ideal_stages)
                                               : py::object(py::none());
                             })
      .def_property_readonly(
          "overall_efficiency",
          [](const Run& r) { return r.limits ? r.limits->overall_efficiency : NAN; })
      .def_property_readonly("runtime", [](const Run& r) { return r.report.runtime_s; })
      .def_property_readonly("log", [](const Run& r) { return r.log; })
      .def_property_readonly("stage_x", [](const Run& r) { return array_of(r.report.xT); })
      .def_property_readonly("stage_y", [](const Run& r) { return array_of(r.report.yT); })
      .def_property_readonly("stage_T", [](const Run& r) { return array_of(r.report.TT); })
      .def_property_readonly("ideal_x", [](const Run& r) { return array_of(r.report.xpe); })
      .def_property_readonly("ideal_y", [](const Run& r) { return array_of(r.report.ype); })
      .def_property_readonly(
          "target",
          [](const Run& r) { return r.target ? to_python(target_record(*r.target)) : py::none(); },
          "A design to a target (velmora.design, or target columns in run_many): a dict of key\n"
          "(\"xD\" or \"xB\"), value (mole fraction), vary (\"R\", \"Na\" or \"RP\"), found (the\n"
          "value of the varied setting, None when none meets the target), reason (None when\n"
          "found) and evaluations (forward runs of the search); None for a plain run.")
      .def(
          "to_dict", [](const Run& r) { return to_python(r.record()); },
          "The batch tool's JSON object of the run as Python values. Its keys are explained\n"
          "once, in the README's table \"The JSON of a run\": run, system, mode, settings,\n"
          "failed, failure_reason, xB_check, closed, closure, warnings and, for a usable run,\n"
          "xB, xD, D, L, V, B, Lb, Vb, F, q, xint, Qc, Qr, NRatio, FTray, xT, yT, TT, xp, yp,\n"
          "xpe, ype,\n"
          "ideal_complete, runtime and the column limits.")
      .def("_record_text", [](const Run& r) { return r.record().dump(); })
      .def_property_readonly("_run_number", [](const Run& r) { return r.run_number; })
      .def("_stage_table", &stage_table)
      .def("_state", [](const Run& r) { return to_python(state_of(r)); })
      .def("_figure_png", &figure_png, py::arg("width"), py::arg("height"))
      .def("_figure_layout", &figure_layout, py::arg("width"), py::arg("height"));

  py::class_<CaseInput>(m, "_Case")
      .def(py::init([](std::string system, std::string mode, Numbers numbers,
                       std::optional<std::tuple<std::string, double, std::string>> target) {
             CaseInput c{std::move(system), std::move(mode), std::move(numbers), std::nullopt};
             if (target)
               c.target =
                   TargetInput{std::get<0>(*target), std::get<1>(*target), std::get<2>(*target)};
             return c;
           }),
           py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target") = py::none());

  m.def("run", &run_case, py::arg("system"), py::arg("mode"), py::arg("numbers"));
  m.def("run_many", &run_many, py::arg("cases"), py::arg("jobs"), py::arg("progress") = py::none(),
        py::arg("stage_tables") = py::none());
  m.def(
      "design",
      [](const std::string& system, const std::string& mode, const Numbers& numbers,
         const std::string& target, double value, const std::string& vary) {
        return design_case(system, mode, numbers, TargetInput{target, value, vary});
      },
      py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target"), py::arg("value"),
      py::arg("vary"));
  m.def("systems", &systems);
  m.def(
      "_restore_run",
      [](const std::string& system, const std::string& mode, const Numbers& numbers,
         std::optional<std::tuple<std::string, double, std::string>> target, const py::dict& state,
         bool trusted) {
        std::optional<TargetInput> t;
        if (target)
          t = TargetInput{std::get<0>(*target), std::get<1>(*target), std::get<2>(*target)};
        return restored_run(system, mode, numbers, t, state, trusted);
      },
      py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target"), py::arg("state"),
      py::arg("trusted"));
  m.def("model_digest", &model_digest);
  m.def("_solve_count", [] { return solves_made.load(); });
  m.def("phase_diagram", &phase_diagram_of, py::arg("system"), py::arg("points"));
  m.def("sweep", &sweep, py::arg("system"), py::arg("mode"), py::arg("base"), py::arg("setting"),
        py::arg("start"), py::arg("stop"), py::arg("points"), py::arg("progress") = py::none());
  m.def("time_cpp_run", &time_cpp_run);
  m.def("plot_png", &plot_png, py::arg("series"), py::arg("title"), py::arg("xlabel"),
        py::arg("ylabel"), py::arg("xlim"), py::arg("ylim"), py::arg("width"), py::arg("height"));
  // The settings table as the pages read it: key, caption, unit, step, decimals, whole.
  m.attr("setting_table") = [] {
    py::list table;
    for (const SettingInfo& info : kSettingTable) {
      py::dict row;
      row["key"] = std::string(info.key);
      row["caption"] = setting_caption(info.setting);
      row["unit"] = std::string(info.unit);
      row["step"] = info.step;
      row["decimals"] = info.decimals;
      row["whole"] = info.whole;
      table.append(row);
    }
    return table;
  }();
  m.attr("setting_columns") = [] {
    py::list names;
    for (const SettingInfo& info : kSettingTable) names.append(std::string(info.key));
    return names;
  }();
}
