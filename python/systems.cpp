// The systems the module knows, their phase diagrams, and the tables that name the settings and
// the modes. Functions for more systems join them here.
#include <pybind11/stl.h>

#include <charconv>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "column/phase_diagram.hpp"
#include "column/settings_json.hpp"
#include "python/core.hpp"

namespace velmora::python {

namespace {

// The systems: names, the short form the package accepts, and per mode the ranges and defaults.
py::list systems() {
  py::list out;
  // Each system gets one entry per mode in the mode table, holding the ranges and defaults of
  // every setting.
  for (const BinarySystem* sys : all_systems()) {
    py::dict modes;
    for (const ModeInfo& mode_info : kModeTable) {
      const std::string_view mode = mode_info.name;
      // The result is dereferenced without a check, so each listed system must have input ranges
      // for each mode in the table.
      const InputRanges r = *input_ranges(mode, sys->name);
      py::dict ranges, defaults;
      for (const SettingInfo& info : kSettingTable) {
        // The setting's table entry holds a pointer to member that picks its own Range field out
        // of InputRanges.
        const Range x = r.*info.range;
        ranges[py::str(std::string(info.key))] =
            py::make_tuple(number_object(x.minimum), number_object(x.maximum));
        const double d = setting_default(*sys, info.setting).value;
        // Whole-number settings are handed to Python as int by truncation, so a default of 12.0
        // becomes 12; the others stay float.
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
  // Point counts outside 1 to 100000 are refused before the GIL is released.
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
  // Systems without an azeotrope get None, so the key is always present.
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

}  // namespace

void bind_systems(py::module_& m) {
  m.def("systems", &systems);
  m.def("phase_diagram", &phase_diagram_of, py::arg("system"), py::arg("points"));
  // The settings and mode tables as every front end reads them (setting_row_json).
  m.attr("setting_table") = to_python(settings_table_rows_json());
  m.attr("mode_table") = to_python(mode_table_json());
  // The immediately invoked lambda gives the setting keys as a list in table order.
  m.attr("setting_columns") = [] {
    py::list names;
    for (const SettingInfo& info : kSettingTable) names.append(std::string(info.key));
    return names;
  }();
}

}  // namespace velmora::python
