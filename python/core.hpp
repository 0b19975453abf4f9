// What the parts of the compiled module share: a run as the package holds it, the settings as
// texts, and each part's binding step (module.cpp calls them in turn).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/batch_session.hpp"
#include "column/case_check.hpp"
#include "column/column_limits.hpp"
#include "column/run.hpp"
#include "column/run_record.hpp"
#include "column/target_design.hpp"

namespace velmora::python {

namespace py = pybind11;

// ---- Conversions (conversions.cpp) ----

// The settings as texts, in the cases file's column order.
using Numbers = std::array<std::string, kCaseNumbers>;

std::array<std::string_view, kCaseNumbers> views(const Numbers& numbers);
std::string joined(const std::vector<std::string>& problems);
// The settings of a case, or ValueError with the batch tool's messages. Settings given as
// keywords are no columns: their messages name the setting.
CheckedCase checked_or_throw(const std::string& system, const std::string& mode,
                             const Numbers& numbers, bool keywords = true);
// A JSON value as Python objects: null None, numbers int or float, arrays lists, objects dicts.
py::object to_python(const nlohmann::json& j);
py::array_t<double> array_of(const std::vector<double>& v);
py::object optional_int(const std::optional<int>& v);
// A range's bound as an int or a float, as the table writes it.
py::object number_object(const Number& n);

// ---- Runs (run.cpp) ----

// Solves made by this process: lets the tests see that a pickled run comes back unsolved.
extern std::atomic<long long> solves_made;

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
Run run_of(batch::SolvedRow&& solved);
// Solves the settings as the batch tool solves a row: the run and, when usable, its limits.
Run solve(const SimulationSettings& settings);
Run run_case(const std::string& system, const std::string& mode, const Numbers& numbers);
py::dict stage_table(const Run& run);
// The Run class and velmora's run().
void bind_run(py::module_& m);

// ---- Designs to a target (design.cpp) ----

// The target of a design as the package hands it: "xD"/"xB", the wanted value, and the short
// name of the setting to vary.
struct TargetInput {
  std::string key;
  double value = 0;
  std::string vary;
};

// The request, or the reason it is none.
std::optional<TargetRequest> target_request(const TargetInput& t, std::string& problem);
TargetRequest target_request_or_throw(const TargetInput& t);
// Raises what a signal handler raised (Ctrl-C: KeyboardInterrupt). Called without the GIL.
void check_signals_unlocked();
Run solve_to_target(const SimulationSettings& settings, const TargetRequest& request);
Run design_case(const std::string& system, const std::string& mode, const Numbers& numbers,
                const TargetInput& target);
// The target as the package passes it beside a case: (key, value, vary), or None.
using OptionalTargetTuple = std::optional<std::tuple<std::string, double, std::string>>;
std::optional<TargetInput> target_input_of(const OptionalTargetTuple& target);
void bind_design(py::module_& m);

// ---- Pickling (state.cpp) ----

nlohmann::json state_of(const Run& run);
const std::string& model_digest();
void bind_state(py::module_& m);

// ---- Figures (figures.cpp) ----

py::bytes figure_png(const Run& run, int width, int height);
py::dict figure_layout(const Run& run, int width, int height);
void bind_figures(py::module_& m);

// ---- Many runs and sweeps (session.cpp) ----

void bind_session(py::module_& m);

// ---- Systems, phase diagrams and the tables of names (systems.cpp) ----

void bind_systems(py::module_& m);

}  // namespace velmora::python
