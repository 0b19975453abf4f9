// The compiled part of the Python package `velmora`: runs, batches of runs, sweeps and phase
// diagrams through the same column functions as the window and the batch tool. The settings
// arrive as texts (the package writes numbers with Python's shortest round-trip repr), so that
// they are read and range-checked exactly as a cases file is.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "column/case_check.hpp"
#include "column/column_limits.hpp"
#include "column/figure.hpp"
#include "column/phase_diagram.hpp"
#include "column/run.hpp"
#include "column/run_record.hpp"
#include "column/sweep.hpp"
#include "column/target_design.hpp"
#include "platform/plot.hpp"
#include "thermo/numerics.hpp"

namespace py = pybind11;

namespace velmora::python {

namespace {

using Numbers = std::array<std::string, kCaseNumbers>;

// The equilibrium curves of the column limits, one per system, built at first use and only
// read after (runs on several threads share them).
const EquilibriumCurve& curve_of(const BinarySystem& sys) {
  static const std::vector<std::unique_ptr<EquilibriumCurve>> curves = [] {
    std::vector<std::unique_ptr<EquilibriumCurve>> v;
    for (const BinarySystem* s : all_systems()) v.push_back(std::make_unique<EquilibriumCurve>(*s));
    return v;
  }();
  for (const auto& c : curves)
    if (&c->system() == &sys) return *c;
  throw std::logic_error("no equilibrium curve for " + std::string(sys.name));
}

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

// The settings of a case, or ValueError with the batch tool's messages.
CheckedCase checked_or_throw(const std::string& system, const std::string& mode,
                             const Numbers& numbers) {
  CheckedCase c = check_case(system, mode, views(numbers));
  if (!c.problems.empty()) throw py::value_error(joined(c.problems));
  return c;
}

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

// Solves the settings; fills the limits of a usable run. No Python object is touched here.
Run solve(const SimulationSettings& settings, RunClock::time_point start) {
  Run run;
  std::ostringstream log;
  run.report = solve_run(settings, log, start);
  run.log = std::move(log).str();
  if (!run.report.failed) run.limits = column_limits(run.report, curve_of(*run.report.sys));
  return run;
}

Run run_case(const std::string& system, const std::string& mode, const Numbers& numbers) {
  const auto start = RunClock::now();  // the run's timer starts before the settings are read
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  py::gil_scoped_release unlocked;
  return solve(c.settings, start);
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

// The search, then the run at the value found (at the settings given when none meets it).
Run solve_to_target(const SimulationSettings& settings, const TargetRequest& request) {
  TargetResult result = design_to_target(settings, request);
  SimulationSettings at = settings;
  if (result.found) set_setting(at, request.vary, *result.found);
  result.points.clear();
  result.run.reset();
  Run run = solve(at, RunClock::now());
  run.target = std::move(result);
  return run;
}

Run design_case(const std::string& system, const std::string& mode, const Numbers& numbers,
                const TargetInput& target) {
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  std::string problem;
  const auto request = target_request(target, problem);
  if (!request) throw py::value_error(problem);
  py::gil_scoped_release unlocked;
  return solve_to_target(c.settings, *request);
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

// A figure drawn at width x height pixels as PNG bytes (through a temporary file: the plot
// layer writes PNG files).
py::bytes png_bytes(const plot::Figure& figure, int width, int height) {
  std::string bytes;
  {
    const plot::Image image = plot::render(figure, width, height);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora_figure_XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "temporary PNG file");
    ::close(fd);
    try {
      plot::write_png(image, pattern);
      std::ifstream in(pattern, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
      std::filesystem::remove(pattern);
      throw;
    }
    std::filesystem::remove(pattern);
  }
  py::gil_scoped_acquire locked;
  return py::bytes(bytes);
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
  // Checked before anything is drawn: a range of no usable span is an error of the caller's.
  const auto shown = [](double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  for (const auto& [name, r] : {std::pair{"x", panel.xlim}, std::pair{"y", panel.ylim}})
    if (const auto problem = plot::range_problem(r.lo, r.hi))
      throw py::value_error(std::string(name) + " axis from " + shown(r.lo) + " to " +
                            shown(r.hi) + ": " + *problem);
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

// The batch tool's records for the cases, in order; a case that cannot run gives a record with
// its "error" text. Runs are numbered as one session numbers them: each usable run takes the
// next number.
py::list run_many(const std::vector<CaseInput>& cases, int jobs) {
  std::vector<nlohmann::json> records(cases.size());
  {
    py::gil_scoped_release unlocked;
    std::vector<CheckedCase> checked;
    checked.reserve(cases.size());
    std::vector<std::optional<TargetRequest>> targets(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const CaseInput& c = cases[i];
      checked.push_back(check_case(c.system, c.mode, views(c.numbers)));
      if (!c.target) continue;
      std::string problem;
      targets[i] = target_request(*c.target, problem);
      if (!problem.empty()) checked.back().problems.push_back(problem);
    }
    std::vector<std::optional<Run>> runs(cases.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
      try {
        for (std::size_t i; (i = next++) < cases.size();)
          if (checked[i].problems.empty())
            runs[i] = targets[i] ? solve_to_target(checked[i].settings, *targets[i])
                                 : solve(checked[i].settings, RunClock::now());
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        failure = std::current_exception();
        next = cases.size();
      }
    };
    if (jobs == 0) jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), cases.size());
    if (threads <= 1) {
      work();
    } else {
      std::vector<std::thread> pool;
      for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
      for (auto& t : pool) t.join();
    }
    if (failure) std::rethrow_exception(failure);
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
      const SimulationSettings d = default_settings(*sys, mode);
      auto range = [](const Range& x) {
        return py::make_tuple(number_object(x.minimum), number_object(x.maximum));
      };
      py::dict ranges, defaults;
      ranges["F_Lh"] = range(r.F_Lh);
      ranges["zF"] = range(r.zF);
      ranges["TF"] = range(r.TF_C);
      ranges["R"] = range(r.R);
      ranges["Na"] = range(r.stages);
      ranges["RP"] = range(r.reboiler_power_kW);
      ranges["Qreb_eff_set"] = range(r.reboiler_efficiency_pct);
      defaults["F_Lh"] = d.F_Lh;
      defaults["zF"] = d.zF;
      defaults["TF"] = d.TF_C;
      defaults["R"] = d.R;
      defaults["Na"] = d.stages;
      defaults["RP"] = d.reboiler_power_kW;
      defaults["Qreb_eff_set"] = d.reboiler_efficiency_pct;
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

// A sweep of one setting: the Design Insight page's CSV text, and per point the ideal stages and
// R/R_min. The base settings and both ends of the sweep are checked as a case is.
py::tuple sweep(const std::string& system, const std::string& mode, const Numbers& base,
                const std::string& setting, const std::string& start, const std::string& stop,
                int points) {
  const SweepSetting* chosen = nullptr;
  std::size_t column = 0;
  for (const SweepSetting& s : kSweepSettings) {
    for (std::size_t i = 0; i < kCaseNumbers; ++i)
      if (sweep_setting_key(s) == kCaseColumns[2 + i] && sweep_setting_key(s) == setting) {
        chosen = &s;
        column = i;
      }
  }
  if (!chosen) {
    std::string names;
    for (std::size_t i = 0; i < kCaseNumbers; ++i)
      names += std::string(i ? ", " : "") + kCaseColumns[2 + i];
    throw py::value_error("unknown setting \"" + echo_text(setting) + "\" (use " + names + ")");
  }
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
  std::string csv;
  std::vector<SweepPoint> swept;
  {
    py::gil_scoped_release unlocked;
    const auto values = sweep_values(*chosen, ends[0], ends[1], points);
    swept = run_sweep(c.settings, *chosen, values, curve_of(*find_system(c.settings.system)));
    std::ostringstream text;
    write_sweep_csv(text, c.settings, *chosen, swept);
    csv = std::move(text).str();
  }
  py::list ideal, ratio;
  for (const SweepPoint& p : swept) {
    ideal.append(optional_int(p.ideal_stages));
    ratio.append(p.failed ? NAN : p.R_over_R_min);
  }
  return py::make_tuple(csv, ideal, ratio);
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
    const Run run = solve(c.settings, start);
    seconds.push_back(std::chrono::duration<double>(RunClock::now() - start).count());
    if (run.log.empty()) seconds.back() = NAN;  // keeps the run from being optimised away
  }
  return seconds;
}

}  // namespace

}  // namespace velmora::python

PYBIND11_MODULE(_core, m) {
  using namespace velmora;
  using namespace velmora::python;
  m.doc() = "Compiled core of velmora; use the package's functions, not these.";
  // As the programs do at start-up: a failed integral or root search gives its estimate
  // instead of GSL's default of aborting the interpreter.
  quiet_integration_errors();

  py::class_<Run>(m, "Run")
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
          [](const Run& r) { return r.target ? to_python(target_record(*r.target)) : py::none(); })
      .def("to_dict", [](const Run& r) { return to_python(r.record()); })
      .def("figure_png", &figure_png, py::arg("width") = 1200, py::arg("height") = 600);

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
  m.def("run_many", &run_many, py::arg("cases"), py::arg("jobs"));
  m.def(
      "design",
      [](const std::string& system, const std::string& mode, const Numbers& numbers,
         const std::string& target, double value, const std::string& vary) {
        return design_case(system, mode, numbers, TargetInput{target, value, vary});
      },
      py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target"), py::arg("value"),
      py::arg("vary"));
  m.def("systems", &systems);
  m.def("phase_diagram", &phase_diagram_of, py::arg("system"), py::arg("points"));
  m.def("sweep", &sweep);
  m.def("time_cpp_run", &time_cpp_run);
  m.def("plot_png", &plot_png, py::arg("series"), py::arg("title"), py::arg("xlabel"),
        py::arg("ylabel"), py::arg("xlim"), py::arg("ylim"), py::arg("width"), py::arg("height"));
  m.attr("setting_columns") = [] {
    py::list names;
    for (std::size_t i = 0; i < kCaseNumbers; ++i) names.append(kCaseColumns[2 + i]);
    return names;
  }();
}
