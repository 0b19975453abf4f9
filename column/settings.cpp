// Lab and Design input ranges and the per-system default values, read from the system records.
#include "column/settings.hpp"

namespace velmora {

std::optional<InputRanges> input_ranges(std::string_view mode, std::string_view system) {
  const BinarySystem* sys = find_system(system);
  if (!sys) return std::nullopt;
  if (mode == kDesignMode) return kDesignRanges;
  if (mode == kLabMode) return sys->lab_ranges;
  return std::nullopt;
}

std::optional<SystemDefaults> system_defaults(std::string_view system) {
  if (const BinarySystem* sys = find_system(system)) return sys->defaults;
  return std::nullopt;
}

SimulationSettings default_settings(const BinarySystem& sys, std::string_view mode) {
  SimulationSettings s;
  s.system = sys.name;
  s.mode = mode;
  s.R = sys.defaults.R.value;
  s.reboiler_power_kW = sys.defaults.reboiler_power_kW.value;
  s.zF = sys.defaults.zF.value;
  return s;
}

}  // namespace velmora
