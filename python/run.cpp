// The package's Run: one run solved as the batch tool solves a row, its stage table, and the
// Python class that shows it.
#include <pybind11/stl.h>

#include <utility>

#include "column/run_record.hpp"
#include "python/core.hpp"

namespace velmora::python {

// Counts every call to solve; it is atomic because run_case calls solve with the GIL released.
std::atomic<long long> solves_made{0};

// Moves the solved row's report, limits, diagnostics (kept as log) and target into a fresh Run,
// leaving those fields of `solved` moved-from; run_number keeps its default here.
Run run_of(batch::SolvedRow&& solved) {
  Run run;
  run.report = std::move(solved.report);
  run.limits = std::move(solved.limits);
  run.log = std::move(solved.diagnostics);
  run.target = std::move(solved.target);
  return run;
}

// Builds a row holding nothing but the settings, so its target stays empty and a run made here is
// never a design to a target; the two flags are passed to solve_row as they stand.
Run solve(const SimulationSettings& settings) {
  ++solves_made;
  batch::CaseRow row;
  row.settings = settings;
  return run_of(batch::solve_row(row, false, true));
}

// Checking happens while the GIL is still held, so a bad case raises its Python error first. Only
// the solve itself runs unlocked.
Run run_case(const std::string& system, const std::string& mode, const Numbers& numbers) {
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  // The release lasts until the function returns, so the Run is built and moved out without the
  // GIL.
  py::gil_scoped_release unlocked;
  return solve(c.settings);
}

// The stages of a run, top to bottom: number, liquid x, vapour y, temperature (degC), and the
// section and efficiency the stage model stepped it with.
py::dict stage_table(const Run& run) {
  const RunReport& r = run.report;
  // A failed run gives zero rows, so every column below is empty. Otherwise the row count follows
  // xT, and the section and the other profiles must be at least that long.
  const std::size_t n = r.failed ? 0 : r.xT.size();
  std::vector<int> stage(n);
  py::list section(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Stages are numbered from 1: with n = 3 the column is 1, 2, 3.
    stage[k] = static_cast<int>(k) + 1;
    // Any section other than rectifying is labelled "stripping".
    section[k] = r.state.section[k] == StageSection::rectifying ? "rectifying" : "stripping";
  }
  py::dict out;
  // No base object is given, so the array copies the n ints and the local vector may go out of
  // scope.
  out["stage"] = py::array_t<int>(static_cast<py::ssize_t>(n), stage.data());
  // The empty vector for a failed run keeps x, y, T and efficiency the same zero length as stage
  // and section.
  out["x"] = array_of(r.failed ? std::vector<double>{} : r.xT);
  out["y"] = array_of(r.failed ? std::vector<double>{} : r.yT);
  out["T"] = array_of(r.failed ? std::vector<double>{} : r.TT);
  out["section"] = section;
  out["efficiency"] = array_of(r.failed ? std::vector<double>{} : r.state.Eo);
  return out;
}

namespace {

// The run's settings, outcome, products and duties.
void bind_run_results(py::class_<Run>& cls) {
  cls.def_property_readonly("system", [](const Run& r) { return r.report.settings.system; })
      .def_property_readonly("mode", [](const Run& r) { return r.report.settings.mode; })
      .def_property_readonly("settings",
                             [](const Run& r) { return to_python(r.record()["settings"]); })
      .def_property_readonly("failed", [](const Run& r) { return r.report.failed; })
      // The window's sentence for a failed run; None for a run that passes.
      .def_property_readonly("failure_reason",
                             [](const Run& r) -> py::object {
                               // A passing run gets None rather than a sentence for an empty
                               // failure.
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
      .def_property_readonly("feed_stage", [](const Run& r) {
        // A failed run has no feed stage worth reporting, so None is given in place of the
        // integer.
        return r.report.failed ? py::object(py::none()) : py::object(py::int_(r.report.feed_stage));
      });
}

// The column limits of a usable run.
void bind_run_limits(py::class_<Run>& cls) {
  // R_min, pinch_x and overall_efficiency read NaN when the run carries no limits, while the
  // whole-number limits read None.
  cls.def_property_readonly("R_min",
                            [](const Run& r) { return r.limits ? r.limits->reflux.R_min : NAN; })
      .def_property_readonly("pinch_x",
                             [](const Run& r) { return r.limits ? r.limits->reflux.pinch_x : NAN; })
      .def_property_readonly(
          "pinch_kind",
          [](const Run& r) {
            // None covers both cases: a run without limits and one whose pinch kind is none.
            if (!r.limits || r.limits->reflux.kind == PinchKind::none)
              return py::object(py::none());
            return py::object(py::str(std::string(pinch_kind_name(r.limits->reflux.kind))));
          })
      .def_property_readonly("N_min",
                             [](const Run& r) {
                               // Without limits this is None; with limits, N_min goes through
                               // optional_int, as ideal_stages does below.
                               return r.limits ? optional_int(r.limits->N_min)
                                               : py::object(py::none());
                             })
      .def_property_readonly("ideal_stages",
                             [](const Run& r) {
                               return r.limits ? optional_int(r.limits->ideal_stages)
                                               : py::object(py::none());
                             })
      .def_property_readonly("overall_efficiency", [](const Run& r) {
        return r.limits ? r.limits->overall_efficiency : NAN;
      });
}

// Profiles, the target, the record and what the package's own methods read.
void bind_run_profiles_and_record(py::class_<Run>& cls) {
  // Unlike stage_table, these profile arrays are not emptied for a failed run; they show whatever
  // the report holds.
  cls.def_property_readonly("runtime", [](const Run& r) { return r.report.runtime_s; })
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
}

}  // namespace

void bind_run(py::module_& m) {
  // The class has no constructor binding, so Python code gets a Run only from the module
  // functions.
  py::class_<Run> cls(
      m, "Run",
      "One run of the column: its settings, products, duties, profiles, column limits\n"
      "and, for a design to a target, the search's outcome (run.target). Made by\n"
      "velmora.run, velmora.design and run_many; read-only. Runs compare equal when\n"
      "their records and diagnostic lines are the same, pickle and copy (the results\n"
      "travel with the run) and show as their figure in a notebook.");
  // The three binders each add their own distinct property and method names to the same class
  // object.
  bind_run_results(cls);
  bind_run_limits(cls);
  bind_run_profiles_and_record(cls);
  // run takes system, mode and numbers, checks them as one case and returns a Run; a refused case
  // raises instead of returning one.
  m.def("run", &run_case, py::arg("system"), py::arg("mode"), py::arg("numbers"));
}

}  // namespace velmora::python
