// Many runs at once and sweeps of one setting, solved as the batch tool solves its rows, with
// progress reported and Ctrl-C seen between runs.
#include <pybind11/stl.h>

#include <charconv>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "column/number_text.hpp"
#include "column/sweep.hpp"
#include "python/core.hpp"

namespace velmora::python {

namespace {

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

// The cases checked, and the rows of those that can run with the case each came from.
struct CheckedRows {
  std::vector<CheckedCase> checked;
  std::vector<batch::CaseRow> rows;
  std::vector<std::size_t> case_of_row;
};

CheckedRows checked_rows(const std::vector<CaseInput>& cases) {
  CheckedRows out;
  py::gil_scoped_release unlocked;
  out.checked.reserve(cases.size());
  for (const CaseInput& c : cases) {
    out.checked.push_back(check_case(c.system, c.mode, views(c.numbers)));
    CheckedCase& checked = out.checked.back();
    std::optional<TargetRequest> target;
    if (c.target) {
      std::string problem;
      target = target_request(*c.target, problem);
      if (!problem.empty()) checked.problems.push_back(problem);
    }
    if (!checked.problems.empty()) continue;
    batch::CaseRow& row = out.rows.emplace_back();
    row.line = static_cast<int>(out.checked.size());
    row.settings = checked.settings;
    row.stages_as_read = checked.stages_as_read;
    row.target = target;
    out.case_of_row.push_back(out.checked.size() - 1);
  }
  return out;
}

// Solves the rows on `jobs` threads, handed out in order into `runs` (by case), progress shown
// after each; the refused cases count as done from the start.
void solve_in_order(const CheckedRows& c, int jobs, Progress& shown, std::size_t cases,
                    std::vector<std::optional<Run>>& runs) {
  const std::size_t refused = cases - c.rows.size();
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
    ordered.emplace(c.rows, jobs, false, true);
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
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    {
      py::gil_scoped_release unlocked;
      runs[c.case_of_row[i]] = run_of(ordered->take(i));
    }
    shown.step(refused + i + 1);
  }
  if (c.rows.empty()) shown.step(cases);
}

// The records in case order, numbered as one session numbers its runs; a refused case's
// record holds its "error".
std::vector<nlohmann::json> numbered_records(const std::vector<CaseInput>& cases,
                                             const CheckedRows& c,
                                             std::vector<std::optional<Run>>& runs) {
  std::vector<nlohmann::json> records(cases.size());
  py::gil_scoped_release unlocked;
  int completed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!runs[i]) {
      records[i] = {{"run", nullptr},
                    {"system", cases[i].system},
                    {"mode", cases[i].mode},
                    {"error", joined(c.checked[i].problems)}};
      continue;
    }
    runs[i]->run_number = completed + 1;
    if (!runs[i]->report.failed && !runs[i]->unmet()) ++completed;
    records[i] = runs[i]->record();
  }
  return records;
}

// The batch tool's records for the cases, in order; a case that cannot run gives a record with
// its "error" text. The rows are solved as the batch tool solves them (OrderedRuns, on `jobs`
// threads with the GIL released) and numbered as one session numbers them: each usable run
// takes the next number. Signals are checked after every run.
py::list run_many(const std::vector<CaseInput>& cases, int jobs, py::object progress,
                  py::object stage_tables) {
  const CheckedRows c = checked_rows(cases);
  if (jobs == 0) jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), c.rows.size()));
  std::vector<std::optional<Run>> runs(cases.size());
  {
    Progress shown(std::move(progress), cases.size());
    solve_in_order(c, jobs, shown, cases.size(), runs);
  }
  const std::vector<nlohmann::json> records = numbered_records(cases, c, runs);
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

void bind_session(py::module_& m) {
  py::class_<CaseInput>(m, "_Case")
      .def(py::init([](std::string system, std::string mode, Numbers numbers,
                       const OptionalTargetTuple& target) {
             return CaseInput{std::move(system), std::move(mode), std::move(numbers),
                              target_input_of(target)};
           }),
           py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target") = py::none());
  m.def("run_many", &run_many, py::arg("cases"), py::arg("jobs"), py::arg("progress") = py::none(),
        py::arg("stage_tables") = py::none());
  m.def("sweep", &sweep, py::arg("system"), py::arg("mode"), py::arg("base"), py::arg("setting"),
        py::arg("start"), py::arg("stop"), py::arg("points"), py::arg("progress") = py::none());
  m.def("time_cpp_run", &time_cpp_run);
}

}  // namespace velmora::python
