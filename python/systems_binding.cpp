// The systems for Python: the table of every system, names resolved as every front end does,
// and users' system files loaded by path or by text (a pickled run carries its system's text).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "thermo/systems.hpp"

namespace py = pybind11;

namespace velmora::python {

namespace {

const char* origin_word(SystemOrigin o) {
  switch (o) {
    case SystemOrigin::built_in:
      return "built-in";
    case SystemOrigin::library:
      return "library";
    case SystemOrigin::user_file:
      return "user file";
  }
  return "";
}

py::list system_rows() {
  py::list rows;
  for (const BinarySystem* s : all_systems()) {
    py::dict r;
    r["name"] = s->name;
    r["short_name"] = s->short_name;
    r["component_1"] = s->more_volatile.name;
    r["component_2"] = s->less_volatile.name;
    r["cas_1"] = s->more_volatile.cas;
    r["cas_2"] = s->less_volatile.cas;
    r["origin"] = origin_word(s->origin);
    r["file"] = s->file;
    r["settings_rule"] = s->settings_rule;  // how the ranges and defaults were chosen
    rows.append(r);
  }
  return rows;
}

template <class F>
std::string loaded(F&& load) {
  try {
    return load().name;
  } catch (const SystemFileError& e) {
    throw py::value_error(e.what());
  }
}

}  // namespace

void register_systems(py::module_& m) {
  m.def("system_rows", &system_rows);
  m.def("system_name", [](const std::string& name) -> std::optional<std::string> {
    if (const BinarySystem* s = find_system(name)) return s->name;
    return std::nullopt;
  });
  m.def("system_text", [](const std::string& name) -> std::string {
    const BinarySystem* s = find_system(name);
    return s ? s->text : std::string();
  });
  m.def("load_system", [](const std::string& path) {
    return loaded([&]() -> const BinarySystem& { return load_system_file(path); });
  });
  m.def("load_system_text", [](const std::string& text, const std::string& file) {
    return loaded([&]() -> const BinarySystem& { return load_system_text(text, file); });
  });
}

}  // namespace velmora::python
