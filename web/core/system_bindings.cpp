// The browser's systems: the list the page searches and the names a link may use.
#include <emscripten/bind.h>

#include <nlohmann/json.hpp>
#include <string>

#include "thermo/systems.hpp"

namespace velmora::web {

namespace {

using nlohmann::json;

// Everything a search may find the system by, one name to a line.
std::string search_keys(const BinarySystem& sys) {
  std::string keys;
  for (std::string_view name :
       {sys.name, sys.mvc_symbol, sys.more_volatile.name, sys.less_volatile.name})
    keys += std::string(name) + "\n";
  return keys;
}

json system_entry(const BinarySystem& sys) {
  return {{"name", std::string(sys.name)},
          {"mvc", std::string(sys.mvc_symbol)},
          {"keys", search_keys(sys)}};
}

}  // namespace

std::string systems_json() {
  json out = json::array();
  for (const BinarySystem* sys : all_systems()) out.push_back(system_entry(*sys));
  return out.dump();
}

// The system's own name for any name a user may give it, or "".
std::string find_system_name(const std::string& name) {
  const BinarySystem* sys = find_system(name);
  return sys ? std::string(sys->name) : std::string();
}

}  // namespace velmora::web

EMSCRIPTEN_BINDINGS(velmora_systems) {
  using namespace velmora::web;
  emscripten::function("systems", &systems_json);
  emscripten::function("findSystem", &find_system_name);
}
