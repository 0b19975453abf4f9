// The compiled part of the Python package `velmora`: runs, batches of runs, sweeps and phase
// diagrams through the same column functions as the window and the batch tool. The settings
// arrive as texts (the package writes numbers with Python's shortest round-trip repr), so that
// they are read and range-checked exactly as a cases file is. Each part binds its own names.
#include "python/core.hpp"
#include "thermo/numerics.hpp"

namespace velmora::python {
void register_systems(py::module_& m);  // systems_binding.cpp: the library and users' files
}

PYBIND11_MODULE(_core, m) {
  using namespace velmora::python;
  m.doc() = "Compiled core of velmora; use the package's functions, not these.";
  // As the programs do at start-up: a failed integral or root search gives its estimate
  // instead of GSL's default of aborting the interpreter.
  velmora::quiet_integration_errors();
  bind_run(m);
  bind_design(m);
  bind_state(m);
  bind_figures(m);
  bind_session(m);
  bind_systems(m);
  register_systems(m);
}
