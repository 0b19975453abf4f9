// Designs to a target: the request from the package's words, and the search one forward run at
// a time so that Ctrl-C stops it.
#include <pybind11/stl.h>

#include <tuple>

#include "column/number_text.hpp"
#include "python/core.hpp"

namespace velmora::python {

std::optional<TargetRequest> target_request(const TargetInput& t, std::string& problem) {
  const auto key = target_key_from(t.key);
  const auto vary = target_vary_from(t.vary);
  if (!key)
    problem = "target \"" + echo_text(t.key) + "\": xD or xB";
  else if (!vary)
    problem = "vary \"" + echo_text(t.vary) + "\": " + target_vary_names_text();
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

std::optional<TargetInput> target_input_of(const OptionalTargetTuple& target) {
  if (!target) return std::nullopt;
  return TargetInput{std::get<0>(*target), std::get<1>(*target), std::get<2>(*target)};
}

void bind_design(py::module_& m) {
  m.def(
      "design",
      [](const std::string& system, const std::string& mode, const Numbers& numbers,
         const std::string& target, double value, const std::string& vary) {
        return design_case(system, mode, numbers, TargetInput{target, value, vary});
      },
      py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target"), py::arg("value"),
      py::arg("vary"));
}

}  // namespace velmora::python
